#include "appcore/data/Dataset.h"
#include "sqladmin/ReferenceDeletes.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using sqladmin::ReferenceTable;

namespace
{

// Each reference table holds a used row (key 901) and a free one (902).
const char kFixture[] =
    "INSERT INTO societes (idsociete, nom) VALUES (901, 'Utilisée'), (902, 'Libre');"
    "INSERT INTO contrats (idcontrat, idsociete, numero) VALUES (901, 901, 'A'), (902, 901, 'B'), (903, 901, "
    "'C'),"
    " (904, NULL, 'D');"
    "INSERT INTO typesdistributeurs (idtypedistributeur, libelle) VALUES (901, 'Utilisé'), (902, 'Libre');"
    "INSERT INTO distributeurs (iddistributeur, nom, idtypedistributeur) VALUES (901, 'Utilisé', 901),"
    " (902, 'Libre', 1);"
    "INSERT INTO imports (idimport, iddistributeur) VALUES (901, 901);"
    "INSERT INTO pays (idpays, pays) VALUES (901, 'Utilisé'), (902, 'Libre');"
    "INSERT INTO currencyrates (idcurrencyrate, currency, rate) VALUES (901, 'USD', 1.1), (902, 'JPY', 160);"
    "INSERT INTO ventes (idvente, iddistributeur, idpays, currency, idimport, qte, montant, datevente) VALUES"
    " (901, 901, 901, 'USD', 901, 1, 1, '2024-03-31'), (902, 901, 901, 'USD', 901, 1, 1, '2024-03-31');"
    "INSERT INTO canauxvente (idcanalvente, idcontrat, idpays, libelle) VALUES (901, 901, 901, 'France');"
    "INSERT INTO categoriesprix (idcatprix, nom, prix) VALUES (901, 'Plein', 9.99), (902, 'Libre', 1);"
    "INSERT INTO typessupports (idtypesupport, nom) VALUES (901, 'Utilisé'), (902, 'Libre');"
    "INSERT INTO categoriessupports (id_categoriesupport, libelle) VALUES (901, 'Utilisée'), (902, 'Libre');"
    "INSERT INTO supports (idsupport, nom, idcatprix, idtypesupport, categoriesupport) VALUES"
    " (901, 'Album', 901, 901, 901);"
    "INSERT INTO equivalences (idequivalence, idcontrat, idtypesupport, coeff) VALUES (901, 901, 901, 1);"
    "INSERT INTO tags (idtag, name) VALUES (901, 'Utilisé'), (902, 'Libre');"
    "INSERT INTO taglinks (idtag, idsupport) VALUES (901, 901);"
    "INSERT INTO taglinks (idtag, idtitre) VALUES (901, NULL);";

struct Case {
    ReferenceTable table;
    const char *name;
    const char *key;
    const char *refusal;
};

const Case kCases[] = {
    {ReferenceTable::Companies, "societes", "idsociete",
     "Suppression impossible : 3 contrat(s) utilisent cette société."},
    {ReferenceTable::Distributors, "distributeurs", "iddistributeur",
     "Suppression impossible : 2 vente(s), 1 import(s) utilisent ce distributeur."},
    {ReferenceTable::DistributorTypes, "typesdistributeurs", "idtypedistributeur",
     "Suppression impossible : 1 distributeur(s) utilisent ce type de distributeur."},
    {ReferenceTable::Countries, "pays", "idpays",
     "Suppression impossible : 2 vente(s), 1 canal(aux) de vente utilisent ce pays."},
    {ReferenceTable::Currencies, "currencyrates", "idcurrencyrate",
     "Suppression impossible : 2 vente(s) utilisent cette devise."},
    {ReferenceTable::PriceCategories, "categoriesprix", "idcatprix",
     "Suppression impossible : 1 support(s) utilisent cette catégorie de prix."},
    {ReferenceTable::ReleaseTypes, "typessupports", "idtypesupport",
     "Suppression impossible : 1 support(s), 1 équivalence(s) utilisent ce type de support."},
    {ReferenceTable::ReleaseCategories, "categoriessupports", "id_categoriesupport",
     "Suppression impossible : 1 support(s) utilisent cette catégorie de supports."},
    {ReferenceTable::Tags, "tags", "idtag", "Suppression impossible : 2 lien(s) utilisent ce tag."},
};

} // namespace

TEST(ReferenceDeletes, AUsedRowIsRefusedWithItsCountsAndAFreeOneGoes)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    db::Connection &c = db.connection;
    c.execScript(QString::fromUtf8(kFixture));
    for (const Case &k : kCases) {
        SCOPED_TRACE(k.name);
        const QString table = QString::fromLatin1(k.name), key = QString::fromLatin1(k.key);
        EXPECT_EQ(sqladmin::referenceDeleteRefusal(c, k.table, Variant(qint64(901))),
                  QString::fromUtf8(k.refusal));
        EXPECT_EQ(sqladmin::referenceDeleteRefusal(c, k.table, Variant(qint64(902))), QString());
        EXPECT_EQ(sqladmin::referenceDeleteRefusal(c, k.table, Variant(qint64(99999))), QString());

        // Through a dataset as the configuration shows it: the used row stays.
        Dataset ds(c);
        ds.setSql(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
        ds.setUpdateTable(table, key);
        sqladmin::guardReferenceDeletes(ds, k.table);
        ds.open();
        const int rows = ds.rowCount();
        ds.setCurrentRow(ds.rowOfKey(901));
        try {
            ds.remove();
            ADD_FAILURE() << "a used row was deleted";
        } catch (const sqladmin::DeleteRefused &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(k.refusal));
        }
        EXPECT_EQ(ds.rowCount(), rows);
        const QString exists = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :k").arg(table, key);
        EXPECT_EQ(c.selectValue(exists, {{QStringLiteral("k"), Variant(901)}}).toInt(), 1);
        ds.setCurrentRow(ds.rowOfKey(902));
        ds.remove();
        EXPECT_EQ(ds.rowCount(), rows - 1);
        EXPECT_EQ(c.selectValue(exists, {{QStringLiteral("k"), Variant(902)}}).toInt(), 0);
    }
    // A second rate row of a used currency may go: the first still serves.
    c.execScript(QStringLiteral(
        "INSERT INTO currencyrates (idcurrencyrate, currency, rate) VALUES (903, 'USD', 1.2)"));
    EXPECT_EQ(sqladmin::referenceDeleteRefusal(c, ReferenceTable::Currencies, Variant(qint64(903))),
              QString());
    EXPECT_EQ(sqladmin::referenceDeleteRefusal(c, ReferenceTable::Currencies, Variant(qint64(901))),
              QString());
    c.execScript(QStringLiteral("DELETE FROM currencyrates WHERE idcurrencyrate = 903"));
    EXPECT_EQ(sqladmin::referenceDeleteRefusal(c, ReferenceTable::Currencies, Variant(qint64(901))),
              QStringLiteral("Suppression impossible : 2 vente(s) utilisent cette devise."));
}
