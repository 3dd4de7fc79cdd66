#include "appcore/maintenance/MissingReleaseCodes.h"

#include "appcore/maintenance/StatementSequence.h"

namespace zelmo
{

namespace
{

// NOT EXISTS rather than NOT IN: a code row of the release whose code is
// NULL must not hide the release from the insert.
QString insertMissing(const QString &codeType, const QString &column)
{
    return QStringLiteral("insert into codes (codetype,code,idsupport,title,artist) "
                          "select '%1'::TEXT,s.%2,s.idsupport,s.nom,s.interprete from supports s "
                          "where NULLIF(s.%2,'') IS NOT NULL and not exists (select 1 from codes c "
                          "where c.idsupport=s.idsupport AND c.codetype='%1' AND c.code=s.%2)")
        .arg(codeType, column);
}

bool addMissing(QueryHelpers &helpers, const QString &codeType, const QString &column, const QString &title)
{
    const QStringList failed =
        runEachStatement(helpers, {{QStringLiteral("codes"), insertMissing(codeType, column)}});
    toastOutcome(helpers, title, QStringLiteral("Ajout effectué"), failed);
    return failed.isEmpty();
}

} // namespace

bool AddMissingUpcCodes(QueryHelpers &helpers)
{
    return addMissing(helpers, QStringLiteral("UPC"), QStringLiteral("codeean"),
                      QStringLiteral("Ajout de codes EAN/UPC"));
}

bool AddMissingRefCodes(QueryHelpers &helpers)
{
    return addMissing(helpers, QStringLiteral("REF"), QStringLiteral("ref"),
                      QStringLiteral("Ajout de références"));
}

} // namespace zelmo
