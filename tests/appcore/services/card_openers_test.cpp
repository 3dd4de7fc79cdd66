/*
 * Checks how a field name leads to something to open or to query. Openers are registered per key
 * column in a registry that outlives the call, then OpenCardForField picks one by column name and
 * hands it the value as an int. Lookup fields are simpler: a name gives a fixed SELECT or an empty
 * string.
 */
#include "appcore/services/CardOpeners.h"
#include "appcore/services/FieldLookups.h"

#include <gtest/gtest.h>

using namespace zelmo;

TEST(CardOpenersTest, KeyColumnsOpenTheirCardWithTheIntegerKey)
{
    QStringList opened;
    for (const QString &column : cardKeyColumns())
        registerCardOpener(column, [&opened, column](int key) {
            opened << column + QLatin1Char('=') + QString::number(key);
        });

    // A null value, an unset one and a column that is no card key are ignored without an error.
    OpenCardForField(QStringLiteral("IdTitre"), Variant::null());
    OpenCardForField(QStringLiteral("idtitre"), Variant());
    OpenCardForField(QStringLiteral("nom"), 5);
    EXPECT_TRUE(opened.isEmpty());

    // Column names match whatever their case, and text or 64-bit values are converted to int: "34"
    // arrives as 34.
    OpenCardForField(QStringLiteral("IDVENTE"), 12);
    OpenCardForField(QStringLiteral("idsupport"), QStringLiteral("34"));
    OpenCardForField(QStringLiteral("idbeneficiaire"), qint64(56));
    OpenCardForField(QStringLiteral("idprojet"), 7);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("idvente=12"), QStringLiteral("idsupport=34"),
                                   QStringLiteral("idbeneficiaire=56"), QStringLiteral("idprojet=7")}));
    // Text that is no number is an error, unlike a null.
    EXPECT_THROW(OpenCardForField(QStringLiteral("idad"), QStringLiteral("abc")), CardKeyError);

    // The openers hold a reference to the local list, so they must be replaced by empty ones
    // before the test returns. An empty opener makes the call do nothing.
    for (const QString &column : cardKeyColumns())
        registerCardOpener(column, {});
    OpenCardForField(QStringLiteral("idvente"), 1);
    EXPECT_EQ(opened.size(), 4);
    EXPECT_THROW(registerCardOpener(QStringLiteral("idimport"), [](int) {}), std::invalid_argument);
}

TEST(FieldLookupsTest, OnlyTheThreeLookupFieldsHaveAStatement)
{
    EXPECT_EQ(LookupSqlForField(QStringLiteral("lu_idtitre")),
              QStringLiteral("SELECT idtitre AS id,nom FROM titres ORDER BY nom"));
    EXPECT_EQ(LookupSqlForField(QStringLiteral("lu_idsupport")),
              QStringLiteral("SELECT idsupport AS id,nom FROM supports ORDER BY nom"));
    EXPECT_EQ(LookupSqlForField(QStringLiteral("lu_idcontrat")),
              QStringLiteral("SELECT idcontrat AS id,numero AS nom FROM contrats ORDER BY nom"));
    // Unlike card columns, lookup names are case-sensitive.
    EXPECT_TRUE(LookupSqlForField(QStringLiteral("LU_IDTITRE")).isEmpty());
    EXPECT_TRUE(LookupSqlForField(QStringLiteral("lu_idprojet")).isEmpty());
}
