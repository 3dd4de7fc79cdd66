#include "entitylists/ReleaseIdentification.h"

#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#include "appcore/services/CodeCaches.h"

#include <QStringList>

namespace zelmo::entitylists
{

QString identificationCodeList(const ReleaseLineFacts &line)
{
    QStringList entries;
    if (!line.ean.isEmpty())
        entries << QStringLiteral("UPC:") + line.ean;
    if (!line.codeType.isEmpty() && !line.code.isEmpty())
        entries << line.codeType + QLatin1Char(':') + line.code;
    return entries.join(QLatin1Char(','));
}

void registerIdentifiedRelease(CodeCaches &codes, qint64 idsupport, const QString &signature,
                               const ReleaseLineFacts &line)
{
    codes.AddCodesForSupport(int(idsupport), -1, signature, line.title, line.artists,
                             identificationCodeList(line));
}

bool documentRelease(db::Connection &connection, qint64 idsupport, const ReleaseLineFacts &line)
{
    const QString ref = line.codeType == QLatin1String("REF") ? line.code : QString();
    // Each column takes the line's value only when empty and given; a release
    // with nothing to fill is not written at all.
    const QString takes = QStringLiteral("(coalesce(%1,'')='' AND :%2<>'')");
    const QStringList columns{QStringLiteral("ref"), QStringLiteral("codeean"), QStringLiteral("nom"),
                              QStringLiteral("interprete")};
    const QStringList params{QStringLiteral("ref"), QStringLiteral("ean"), QStringLiteral("nom"),
                             QStringLiteral("interprete")};
    QStringList sets, any;
    for (int i = 0; i < columns.size(); ++i) {
        const QString cond = takes.arg(columns[i], params[i]);
        sets << QStringLiteral("%1 = CASE WHEN %2 THEN :%3 ELSE %1 END").arg(columns[i], cond, params[i]);
        any << cond;
    }
    const db::ResultSet r = connection.exec(
        QStringLiteral("UPDATE supports SET %1 WHERE idsupport=:idsupport AND (%2) RETURNING idsupport")
            .arg(sets.join(QStringLiteral(", ")), any.join(QStringLiteral(" OR "))),
        {{QStringLiteral("ref"), Variant(ref)},
         {QStringLiteral("ean"), Variant(line.ean)},
         {QStringLiteral("nom"), Variant(line.title)},
         {QStringLiteral("interprete"), Variant(line.artists)},
         {QStringLiteral("idsupport"), Variant(idsupport)}});
    return r.rowCount() > 0;
}

} // namespace zelmo::entitylists
