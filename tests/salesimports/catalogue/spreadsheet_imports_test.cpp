#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueRun.h"
#include "salesimports/catalogue/SpreadsheetImports.h"
#include "tests/salesimports/catalogue/CatalogueTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

QString fixture(const char *path)
{
    return test::fixturePath(QStringLiteral("catalogue/") + QString::fromLatin1(path));
}

} // namespace

// In update mode a known title with an empty artist gets the file's artist
// text; its ISRC and SPPF key codes are found again, not duplicated.
TEST(SpreadsheetImports, SppfUpdateCompletesKnownTitles)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    salesimports::CatalogueFeedback feedback;
    test::RecordingInteraction interaction;
    ASSERT_TRUE(salesimports::ImportTitresSppf(db.connection, fixture("sppf/sppf.xlsx"), false, feedback));
    db.connection.exec(QStringLiteral("UPDATE titres SET interprete = NULL WHERE isrc = 'FRQEL2600002'; "
                                      "DELETE FROM codes WHERE codetype = 'SPPFKEY' AND code = 'K2'"));
    const int codes = db.connection.selectValue(QStringLiteral("SELECT count(*) FROM codes")).toInt();

    ASSERT_TRUE(salesimports::ImportTitresSppf(db.connection, fixture("sppf/sppf.xlsx"), true, feedback));
    EXPECT_EQ(interaction.toasts.back().text,
              QStringLiteral("Import terminé, 0 nouveau(x) titre(s), 1 mis à jour"));
    EXPECT_EQ(
        db.connection.selectValue(QStringLiteral("SELECT interprete FROM titres WHERE isrc = 'FRQEL2600002'"))
            .toString(),
        QStringLiteral(", Martin Léa"));
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM codes")).toInt(), codes + 1);
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt(), 2);
}

// A workbook without SPPF's columns in its first ten rows is refused and
// nothing is written.
TEST(SpreadsheetImports, SppfWithoutItsColumnsIsRefused)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    salesimports::CatalogueFeedback feedback;
    test::RecordingInteraction interaction;
    EXPECT_FALSE(salesimports::ImportTitresSppf(db.connection, fixture("believe_xlsx/catalogue.xlsx"), false,
                                                feedback));
    EXPECT_EQ(
        interaction.messages,
        QStringList({QStringLiteral("Ce fichier n'est pas au bon format, colonnes non trouvées : ISRC,Clé "
                                    "interne SPPF,Titre,Nom artiste 1,Prénom artiste 1,Nom artiste 2,"
                                    "Prénom artiste 2,Durée\ncontactez le support technique")}));
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt(), 0);
}

// A row the server refuses undoes the whole run of the titles and payees
// imports, and the message says so.
TEST(SpreadsheetImports, AFailingRowUndoesTheWholeRun)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        const char *constraint;
        const char *format;
        const char *file;
    } cases[] = {
        {"ALTER TABLE titres ADD CONSTRAINT refused CHECK (nom <> 'Sans ISRC')", "Titres",
         "titres/titres.xlsx"},
        {"ALTER TABLE beneficiaires ADD CONSTRAINT refused CHECK (nom <> 'Dan')", "Beneficiaires",
         "beneficiaires/beneficiaires.xlsx"},
    };
    for (const Case &c : cases) {
        test::SchemaConnection db;
        db.connection.exec(QString::fromUtf8(c.constraint));
        salesimports::CatalogueFeedback feedback;
        test::RecordingInteraction interaction;
        EXPECT_FALSE(test::runImportCase(db.connection, QString::fromLatin1(c.format), fixture(c.file), false,
                                         feedback));
        ASSERT_EQ(interaction.messages.size(), 1) << c.format;
        EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("refused"))) << c.format;
        EXPECT_TRUE(interaction.messages[0].endsWith(salesimports::nothingWrittenNote())) << c.format;
        EXPECT_EQ(test::catalogueDump(db.connection), QStringList()) << c.format;
    }
}
