/*
 * Refuses the delete of a reference row while rows of other tables still hold its value.
 * kReferences tells, for each ReferenceTable, where the row lives and which columns may point at
 * it. referenceDeleteRefusal builds one counting statement from that entry and turns the counts
 * above zero into a message. guardReferenceDeletes puts this check in a dataset's beforeDelete,
 * where a message becomes a DeleteRefused. A new ReferenceTable value needs its entry in
 * kReferences, or the lookup throws.
 */
#include "sqladmin/ReferenceDeletes.h"

#include "appcore/data/Dataset.h"
#include "appcore/db/Connection.h"

#include <QStringList>

#include <initializer_list>

namespace zelmo::sqladmin
{

namespace
{

// A kind of row that points at a reference row: its table, its column and
// the words of the message for it.
struct Use {
    const char *table;
    const char *column;
    const char *noun;
};

// `name` and `key` find the row, `target` is the column whose value the uses store. The two
// columns differ only for currencies, where the sales lines hold the code and not the row's
// identifier.
struct Reference {
    ReferenceTable table;
    const char *name;
    const char *key;
    // The column the uses hold: the key, or the currency's code.
    const char *target;
    const char *what; // "cette société"
    // The list does not own its elements: their array lives as long as the entry initialised in
    // place in kReferences. A Reference built inside a function and returned would be left
    // pointing at a dead array.
    std::initializer_list<Use> uses;
};

// Every table and column here is a constant of this file: they are written
// into the statements, the key is bound.
const Reference kReferences[] = {
    {ReferenceTable::Companies,
     "societes",
     "idsociete",
     "idsociete",
     "cette société",
     {{"contrats", "idsociete", "contrat(s)"}}},
    {ReferenceTable::Distributors,
     "distributeurs",
     "iddistributeur",
     "iddistributeur",
     "ce distributeur",
     {{"ventes", "iddistributeur", "vente(s)"},
      {"imports", "iddistributeur", "import(s)"},
      {"canauxvente", "iddistributeur", "canal(aux) de vente"},
      {"rules", "iddistributeur", "règle(s)"}}},
    {ReferenceTable::DistributorTypes,
     "typesdistributeurs",
     "idtypedistributeur",
     "idtypedistributeur",
     "ce type de distributeur",
     {{"distributeurs", "idtypedistributeur", "distributeur(s)"},
      {"ventes", "idtypedistributeur", "vente(s)"},
      {"canauxvente", "idtypedistributeur", "canal(aux) de vente"},
      {"coffrets", "idtypedistributeur", "coffret(s)"},
      {"lienscontratscategories", "idtypedistributeur", "abattement(s) par catégorie"},
      {"rules", "idtypedistributeur", "règle(s)"}}},
    {ReferenceTable::Countries,
     "pays",
     "idpays",
     "idpays",
     "ce pays",
     {{"ventes", "idpays", "vente(s)"},
      {"canauxvente", "idpays", "canal(aux) de vente"},
      {"corresppays", "idpays", "correspondance(s) de pays"},
      {"paysingdp", "idpays", "groupe(s) de pays"}}},
    {ReferenceTable::Currencies,
     "currencyrates",
     "idcurrencyrate",
     "currency",
     "cette devise",
     {{"ventes", "currency", "vente(s)"}}},
    {ReferenceTable::PriceCategories,
     "categoriesprix",
     "idcatprix",
     "idcatprix",
     "cette catégorie de prix",
     {{"supports", "idcatprix", "support(s)"}}},
    {ReferenceTable::ReleaseTypes,
     "typessupports",
     "idtypesupport",
     "idtypesupport",
     "ce type de support",
     {{"supports", "idtypesupport", "support(s)"}, {"equivalences", "idtypesupport", "équivalence(s)"}}},
    {ReferenceTable::ReleaseCategories,
     "categoriessupports",
     "id_categoriesupport",
     "id_categoriesupport",
     "cette catégorie de supports",
     {{"supports", "categoriesupport", "support(s)"},
      {"contrats", "categoriesupport", "contrat(s)"},
      {"lienscontratscategories", "idcategoriesupport", "abattement(s) par catégorie"},
      {"lienssupportscategories", "idcategoriesupport", "support(s) classé(s)"}}},
    {ReferenceTable::Tags, "tags", "idtag", "idtag", "ce tag", {{"taglinks", "idtag", "lien(s)"}}},
};

// The reference returned points into the constant table, so it stays valid. The throw is reached
// only by a value that has no entry.
const Reference &referenceOf(ReferenceTable table)
{
    for (const Reference &r : kReferences)
        if (r.table == table)
            return r;
    throw std::logic_error("unknown reference table");
}

} // namespace

// toStdString() encodes as UTF-8, so what() has to be decoded as UTF-8 to keep the accents.
DeleteRefused::DeleteRefused(const QString &message) : std::runtime_error(message.toStdString())
{
}

QString referenceDeleteRefusal(db::Connection &connection, ReferenceTable table, const Variant &key)
{
    // Without a key there is no stored row to look up, so nothing is refused and no statement
    // runs.
    if (key.isEmptyOrNull())
        return QString();
    const Reference &ref = referenceOf(table);
    // One statement counts every use, so that the counts are of one moment.
    QStringList counts;
    // For Companies this gives (SELECT count(*) FROM contrats u WHERE u.idsociete = r.idsociete).
    for (const Use &use : ref.uses)
        counts << QStringLiteral("(SELECT count(*) FROM %1 u WHERE u.%2 = r.%3)")
                      .arg(QLatin1String(use.table), QLatin1String(use.column), QLatin1String(ref.target));
    // The counts become the columns of the single reference row, in the order of ref.uses; the
    // loop that reads them relies on that order.
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 r WHERE r.%3 = :key")
            .arg(counts.join(QStringLiteral(", ")), QLatin1String(ref.name), QLatin1String(ref.key));
    // A currency may have several rate rows: while another one holds the
    // code, the sales lines still find a rate.
    if (qstrcmp(ref.key, ref.target) != 0)
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 o WHERE o.%2 = r.%2 AND o.%3 <> r.%3)")
                   .arg(QLatin1String(ref.name), QLatin1String(ref.target), QLatin1String(ref.key));
    // With two currency rows 4 and 9 holding the same code, deleting 4 finds 9 and gets no row
    // back, so the delete is allowed; deleting 9 afterwards gets the row and its count of sales
    // lines.
    const db::ResultSet row = connection.exec(sql, {{QStringLiteral("key"), key}});
    if (row.rowCount() == 0)
        return QString();
    QStringList used;
    int column = 0;
    for (const Use &use : ref.uses) {
        const qint64 n = row.value(0, column++).toInt64();
        // Uses with no row are left out: counts of 12, 0, 3 and 0 for a distributor give "12
        // vente(s), 3 canal(aux) de vente".
        if (n > 0)
            used << QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(use.noun));
    }
    if (used.isEmpty())
        return QString();
    return QStringLiteral("Suppression impossible : %1 utilisent %2.")
        .arg(used.join(QStringLiteral(", ")), QString::fromUtf8(ref.what));
}

void guardReferenceDeletes(Dataset &dataset, ReferenceTable table)
{
    // Only the table is captured. The connection and the key are read from the dataset when a
    // delete happens, so the check bears on the row then focused. The exception leaves the hook
    // before the row is deleted.
    dataset.beforeDelete = [table](Dataset &ds) {
        const QString refusal = referenceDeleteRefusal(ds.connection(), table, ds.fieldValue(ds.keyField()));
        if (!refusal.isEmpty())
            throw DeleteRefused(refusal);
    };
}

} // namespace zelmo::sqladmin
