/*
 * Checks CompaniesData on a scratch schema: pictures go in and out by column name for the current
 * company, and a referenced company resists deletion. Results are read back by SQL on the same
 * connection, so that the stored row is checked and not just the dataset.
 */
#include "appcore/data/Dataset.h"
#include "sqladmin/CompaniesData.h"
#include "sqladmin/ReferenceDeletes.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;
using sqladmin::CompaniesData;

// A company's pictures are written and read apart from its row, only
// through their two columns; a company in use is not deleted.
TEST(CompaniesData, PicturesApartAndGuardedDeletes)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection scratch;
    db::Connection &c = scratch.connection;
    c.execScript(QStringLiteral("INSERT INTO societes (idsociete, nom) VALUES (901, 'Utilisée');"
                          "INSERT INTO contrats (idsociete, numero) VALUES (901, 'A');"));
    CompaniesData data(c);
    // Without an open dataset there is no current company; the answer is empty, not an exception.
    EXPECT_TRUE(data.picture(QStringLiteral("imgtop")).isEmpty()) << "nothing open";
    data.companies()->open();
    data.companies()->setCurrentRow(data.companies()->rowOfKey(901));
    // The length is explicit because the eighth byte is followed by a NUL, where a plain C string
    // would end.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\x01", 10);
    ASSERT_TRUE(data.storePicture(QStringLiteral("imgbottom"), bytes));
    EXPECT_EQ(data.picture(QStringLiteral("imgbottom")), bytes);
    EXPECT_TRUE(data.picture(QStringLiteral("imgtop")).isEmpty());
    EXPECT_THROW(data.picture(QStringLiteral("nom")), std::invalid_argument);
    // Pasted into an UPDATE, this name would also clear nom; the select below shows the name
    // untouched.
    EXPECT_THROW(data.storePicture(QStringLiteral("nom = NULL, imgtop"), bytes), std::invalid_argument);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT nom FROM societes WHERE idsociete = 901")).toString(),
              QStringLiteral("Utilisée"));

    // A new company not stored yet takes no picture.
    data.companies()->insert();
    data.companies()->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Nouvelle")));
    // No post() comes before this: storePicture writes the pending company itself, then its ten
    // bytes.
    EXPECT_TRUE(data.storePicture(QStringLiteral("imgtop"), bytes)) << "stored first";
    EXPECT_EQ(
        c.selectValue(QStringLiteral("SELECT length(imgtop) FROM societes WHERE nom = 'Nouvelle'")).toInt(),
        10);

    data.companies()->setCurrentRow(data.companies()->rowOfKey(901));
    // The contract inserted at the start is what refuses this delete.
    EXPECT_THROW(data.companies()->remove(), sqladmin::DeleteRefused);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM societes WHERE idsociete = 901")).toInt(),
              1);
}
