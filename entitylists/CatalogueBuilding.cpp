/*
 * Builds field catalogues with translated captions and swaps the name of a computed field for its
 * SQL. A catalogue callback can pass its own table of computed fields to rewriteComputedField,
 * which hands joins and common table expressions to the statement builder.
 */
#include "entitylists/CatalogueBuilding.h"

#include "appcore/translation/ResourceStrings.h"
#include "entitylists/SLStatementBuilder.h"

namespace zelmo::entitylists
{

namespace
{

// For unit "slh_titres", field "nom" and suffix "_short" it tries "@slh_titres.nom_short", then
// "@GlobalResourceStrings.nom_short", and ends with plain "nom".
QString caption(const QString &unit, const QString &field, const QString &suffix)
{
    if (auto text = findResourceString(QLatin1Char('@') + unit + QLatin1Char('.') + field + suffix))
        return *text;
    if (auto text = findResourceString(QStringLiteral("@GlobalResourceStrings.") + field + suffix))
        return *text;
    return field;
}

} // namespace

TSLTablePtr buildCatalogue(const char *unit, const char *keyField, std::initializer_list<const char *> fields)
{
    const QString unitName = QString::fromLatin1(unit);
    const QString key = QString::fromLatin1(keyField);
    auto table = std::make_shared<TSLTable>();
    for (const char *f : fields) {
        const QString name = QString::fromLatin1(f);
        addSLField(*table, TSLField::create(name, caption(unitName, name, QStringLiteral("_short")),
                                            caption(unitName, name, QStringLiteral("_long")), name == key));
    }
    return table;
}

bool rewriteComputedField(TSLStatementBuilder &Sender, QString &fieldname,
                          std::initializer_list<ComputedField> fields)
{
    for (const ComputedField &f : fields) {
        if (fieldname != QLatin1String(f.name))
            continue;
        // From here `fieldname` holds SQL and no longer a name, so the function must return
        // without comparing it to further entries.
        fieldname = QString::fromUtf8(f.select);
        if (f.join)
            Sender.AddJoin(QString::fromUtf8(f.join), false);
        if (f.with)
            Sender.AddWith(QString::fromUtf8(f.with));
        return true;
    }
    return false;
}

} // namespace zelmo::entitylists
