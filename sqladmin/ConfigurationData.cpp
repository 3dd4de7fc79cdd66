/*
 * Builds the datasets behind the configuration pages and attaches their rules as hooks. The
 * constructor creates each editable dataset through newDataset, which records it for edited() and
 * dataset(), then adds checks before a post and signals after a write. Delete guards are attached
 * at the end, once the datasets they cover exist. Two read-only lists are built by hand and stay
 * out of the edited set. Nothing is opened here, so a page has to open what it shows.
 */
#include "sqladmin/ConfigurationData.h"

#include "appcore/data/Dataset.h"
#include "sqladmin/ReferenceDeletes.h"

#include <stdexcept>

namespace zelmo::sqladmin
{

ConfigurationData::ConfigurationData(db::Connection &connection, const QString &owner, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("ConfigurationData"));
    // The row with the lowest idconfig is the one edited; further rows of the table would be
    // ignored.
    Dataset *config = newDataset(QStringLiteral("qConfig"),
                                 QStringLiteral("SELECT * FROM config ORDER BY idconfig LIMIT 1"),
                                 QStringLiteral("config"), QStringLiteral("idconfig"));
    // Null passes as "not set", and both bounds are accepted: 1 and 100 go through, while 0.5 and
    // 100.5 raise the error. The first base out of range stops the loop, so the later ones are not
    // looked at.
    config->beforePost = [](Dataset &ds) {
        for (const char *base : {"decasscsgi", "decasscsgni", "decassrds", "decassprelsoc",
                                 "decasscapssolidarite", "decasscapsrsa"}) {
            const Variant v = ds.fieldValue(QString::fromLatin1(base));
            if (!v.isNull() && (v.toDouble() < 1 || v.toDouble() > 100))
                throw std::runtime_error("L'assiette doit être comprise entre 1 et 100");
        }
    };
    config->afterPost = [this](Dataset &) { emit configStored(); };
    Dataset *types = newDataset(
        QStringLiteral("qTypesSupports"),
        QStringLiteral("SELECT idtypesupport, nom, supportcourt, poids FROM typessupports ORDER BY nom"),
        QStringLiteral("typessupports"), QStringLiteral("idtypesupport"),
        QStringLiteral("typessupports_id_seq"));
    // The chained assignment puts the same handler in both hooks, so a deletion refreshes
    // listeners just as a post does.
    types->afterPost =
        types->afterDelete = [this](Dataset &) { emit lookupChanged(QStringLiteral("qTypesSupports")); };
    Dataset *categories = newDataset(
        QStringLiteral("qCategoriesSupports"),
        QStringLiteral("SELECT id_categoriesupport, libelle FROM categoriessupports ORDER BY libelle"),
        QStringLiteral("categoriessupports"), QStringLiteral("id_categoriesupport"));
    categories->afterPost = categories->afterDelete = [this](Dataset &) {
        emit lookupChanged(QStringLiteral("qCategoriesSupports"));
    };
    Dataset *distributors = newDataset(QStringLiteral("qDistributeurs"),
                                       QStringLiteral("SELECT * FROM distributeurs ORDER BY iddistributeur"),
                                       QStringLiteral("distributeurs"), QStringLiteral("iddistributeur"),
                                       QStringLiteral("distributeurs_iddistributeur_seq"));
    // These defaults belong to the dataset, so they apply to rows created through it and not to a
    // distributor inserted by other SQL.
    distributors->setDefaultValue(QStringLiteral("modeleprovenance"), Variant(QStringLiteral("*")));
    distributors->setDefaultValue(QStringLiteral("tauxagarder"), Variant(100.0));
    distributors->afterPost = distributors->afterDelete = [this](Dataset &) {
        emit lookupChanged(QStringLiteral("qDistributeurs"));
    };
    Dataset *groups =
        newDataset(QStringLiteral("qGroupesDePays"),
                   QStringLiteral("SELECT idgroupedepays, nom, nbpays FROM groupesdepays ORDER BY nom"),
                   QStringLiteral("groupesdepays"), QStringLiteral("idgroupedepays"));
    Dataset *groupCountries =
        newDataset(QStringLiteral("qPaysInGdp"),
                   QStringLiteral("SELECT idpaysingdp, idpays, idgroupedepays FROM paysingdp "
                                  "WHERE idgroupedepays = :idgroupedepays ORDER BY idpaysingdp"),
                   QStringLiteral("paysingdp"), QStringLiteral("idpaysingdp"));
    // The detail query's :idgroupedepays takes its value from the focused group, so the country
    // rows follow the group selected. The placeholder in the SQL and the field named here have to
    // keep the same name.
    groupCountries->setMaster(groups, QStringLiteral("idgroupedepays"), QStringLiteral("idgroupedepays"));
    Dataset *prices =
        newDataset(QStringLiteral("qCategoriesPrix"),
                   QStringLiteral("SELECT idcatprix, nom, prix FROM categoriesprix ORDER BY idcatprix"),
                   QStringLiteral("categoriesprix"), QStringLiteral("idcatprix"),
                   QStringLiteral("categoriesprix_idcatprix_seq"));
    Dataset *translations =
        newDataset(QStringLiteral("qTranslations"),
                   QStringLiteral("SELECT idtrad, language, context, token, translation FROM translations "
                                  "ORDER BY language, context, token"),
                   QStringLiteral("translations"), QStringLiteral("idtrad"));
    translations->afterPost = [this](Dataset &) { emit lookupChanged(QStringLiteral("qTranslations")); };
    Dataset *rates = newDataset(QStringLiteral("qCurrencies"),
                                QStringLiteral("SELECT * FROM currencyrates ORDER BY currency"),
                                QStringLiteral("currencyrates"), QStringLiteral("idcurrencyrate"));
    // A rate of 0 would turn every sale in that currency into 0 at its next import.
    rates->beforePost = [](Dataset &ds) {
        // A null rate is let through, while 0 and negative rates raise an error that names the
        // currency, so the user can find the row.
        const Variant rate = ds.fieldValue(QStringLiteral("rate"));
        if (!rate.isNull() && rate.toDouble() <= 0)
            throw std::runtime_error(
                QStringLiteral(
                    "Taux invalide pour la devise « %1 » : un taux de change doit être supérieur à 0")
                    .arg(ds.fieldValue(QStringLiteral("currency")).toString())
                    .toStdString());
    };
    Dataset *countries = newDataset(
        QStringLiteral("qCountries"),
        QStringLiteral("SELECT idpays, pays, code2l, highlightweight FROM pays ORDER BY priorite, idpays"),
        QStringLiteral("pays"), QStringLiteral("idpays"));
    // The announced name differs from the dataset's own: the rows are edited as "qCountries" but
    // listeners must compare with "qPays".
    countries->afterPost = [this](Dataset &) { emit lookupChanged(QStringLiteral("qPays")); };
    newDataset(QStringLiteral("qPermissions"), QStringLiteral("SELECT * FROM permissions ORDER BY username"),
               QStringLiteral("permissions"), QStringLiteral("idpermission"),
               QStringLiteral("permissions_idpermission_seq"));
    // Built without newDataset because it is a list to choose from: it gets no update table and
    // does not appear in edited(). dataset() still finds it through its object name.
    Dataset *users = new Dataset(m_connection, this);
    users->setObjectName(QStringLiteral("qUsers"));
    // Lists login roles that are direct members of the owner role; membership through an
    // intermediate role is not followed. The cast turns the catalog's internal name type into
    // ordinary text, and 63 is PostgreSQL's usual limit for an identifier.
    users->setSql(QStringLiteral("SELECT u.usename::varchar(63) AS usename FROM pg_user u "
                                 "JOIN pg_auth_members m ON m.member = u.usesysid "
                                 "JOIN pg_roles r ON r.oid = m.roleid WHERE r.rolname = :owner ORDER BY 1"));
    // The role name is bound as a value, so it is compared exactly, case included, with rolname.
    users->setParam(QStringLiteral("owner"), Variant(owner));
    Dataset *distributorTypes =
        newDataset(QStringLiteral("qTypesDistributeurs"),
                   QStringLiteral("SELECT * FROM typesdistributeurs ORDER BY libelle"),
                   QStringLiteral("typesdistributeurs"), QStringLiteral("idtypedistributeur"));
    // The announced name is the singular "qTypeDistributeur", not this dataset's
    // "qTypesDistributeurs"; aligning the two would silence listeners that wait for the first.
    distributorTypes->afterPost = [this](Dataset &) {
        emit lookupChanged(QStringLiteral("qTypeDistributeur"));
    };
    // A reference row that other rows use is never deleted from here.
    const std::pair<Dataset *, sqladmin::ReferenceTable> guarded[] = {
        {types, ReferenceTable::ReleaseTypes},
        {categories, ReferenceTable::ReleaseCategories},
        {distributors, ReferenceTable::Distributors},
        {prices, ReferenceTable::PriceCategories},
        {dataset(QStringLiteral("qCurrencies")), ReferenceTable::Currencies},
        {countries, ReferenceTable::Countries},
        {distributorTypes, ReferenceTable::DistributorTypes}};
    // Country groups, their countries, translations, permissions and the settings row are not in
    // this table, so no reference guard is attached to them. A new reference table needs its own
    // entry here. The currencies entry is fetched by name, which works because newDataset has
    // already registered it.
    for (const auto &[ds, table] : guarded)
        guardReferenceDeletes(*ds, table);
    // A second view of the countries, sorted by name and without editing, separate from
    // "qCountries", which follows the priority order. As with "qUsers", the object name is what
    // makes it reachable.
    Dataset *countryLookup = new Dataset(m_connection, this);
    countryLookup->setObjectName(QStringLiteral("qPaysLookup"));
    countryLookup->setSql(QStringLiteral("SELECT idpays, pays FROM pays ORDER BY pays"));
}

// Creates a dataset owned by this object and registers it under the given name. The order of calls
// in the constructor therefore becomes the order of edited(), which puts the settings row first.
Dataset *ConfigurationData::newDataset(const QString &name, const QString &sql, const QString &table,
                                       const QString &key, const QString &sequence)
{
    auto *ds = new Dataset(m_connection, this);
    ds->setObjectName(name);
    ds->setSql(sql);
    ds->setUpdateTable(table, key);
    // Without a sequence the dataset is told of none, as for the settings row or the country
    // groups.
    if (!sequence.isEmpty())
        ds->setKeySequence(sequence);
    // The name is kept here as well as in the object name, so dataset() can match it without going
    // through the children.
    m_edited.push_back({ds, name});
    return ds;
}

// Looks among the edited datasets first, then among the direct children by object name, which is
// how the two lists are found. An unknown name gives null, so a misspelt name shows up at the
// caller as a null pointer.
Dataset *ConfigurationData::dataset(const QString &name) const
{
    for (const Edited &e : m_edited)
        if (e.name == name)
            return e.dataset;
    return findChild<Dataset *>(name, Qt::FindDirectChildrenOnly);
}

} // namespace zelmo::sqladmin
