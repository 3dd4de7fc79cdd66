/*
 * These tests run the maintenance actions on a real schema: removing orphan rows, adding missing
 * release codes and removing duplicate track listings. Each test inserts its own rows, calls the
 * action through the fixture's QueryHelpers, then checks the tables with plain SQL and the user's
 * side through the toasts, messages and questions that were recorded. The actions take their
 * answers from the same recorder, so answers must be queued before the call.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/maintenance/MissingReleaseCodes.h"
#include "appcore/maintenance/OrphanCleanup.h"
#include "appcore/maintenance/TrackListingDedup.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

using test::RecordingInteraction;

// Gives each test its own connection, helpers and recorder, since gtest builds a new fixture
// object per test. The helpers are built from the connection and the recorder, so SetUp has to
// create the connection first.
class MaintenanceActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        db = std::make_unique<test::SchemaConnection>();
        helpers = std::make_unique<QueryHelpers>(db->connection, interaction);
    }

    db::Connection &c() { return db->connection; }
    int count(const QString &sql) { return int(c().selectValue(sql).toInt64()); }
    // The statement must end in RETURNING with the id, as that is the single value read back here.
    int insert(const QString &sql) { return int(c().selectValue(sql).toInt64()); }

    std::unique_ptr<test::SchemaConnection> db;
    std::unique_ptr<QueryHelpers> helpers;
    RecordingInteraction interaction;
};

TEST_F(MaintenanceActions, OrphanCleanupRemovesTheRowsOfAContractDeletedByHand)
{
    const int gone =
        insert(QStringLiteral("INSERT INTO contrats (numero) VALUES ('C-GONE') RETURNING idcontrat"));
    const int kept =
        insert(QStringLiteral("INSERT INTO contrats (numero) VALUES ('C-KEPT') RETURNING idcontrat"));
    const int titre = insert(QStringLiteral("INSERT INTO titres (nom) VALUES ('T') RETURNING idtitre"));
    const int benef =
        insert(QStringLiteral("INSERT INTO beneficiaires (nom) VALUES ('B') RETURNING idbeneficiaire"));
    const int projet = insert(QStringLiteral("INSERT INTO projets (nom) VALUES ('P') RETURNING idprojet"));
    // Both contracts get one row in each of four tables, so after the cleanup the expected counts
    // are 0 for the deleted contract and 1 for the other. The kept contract shows that the cleanup
    // does not simply empty the tables.
    for (int contrat : {gone, kept}) {
        const QString k = QString::number(contrat);
        c().exec(QStringLiteral("INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (%1, %2, 100)")
                     .arg(titre)
                     .arg(k));
        c().exec(
            QStringLiteral("INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde) VALUES (%1, %2, 0)")
                .arg(benef)
                .arg(k));
        c().exec(QStringLiteral("INSERT INTO ventesprojets (idprojet, idcontrat, qte) VALUES (%1, %2, 1)")
                     .arg(projet)
                     .arg(k));
        c().exec(QStringLiteral("INSERT INTO canauxvente (idcontrat) VALUES (%1)").arg(k));
    }
    // A title's code has no release, and there is no release at all: the
    // null must not make it an orphan.
    c().exec(QStringLiteral("INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'FR0000000001', %1)")
                 .arg(titre));
    // Deleted last, once the dependent rows exist, so that they are left pointing at a contract
    // that is no longer there.
    c().exec(QStringLiteral("DELETE FROM contrats WHERE idcontrat = %1").arg(gone));

    // The returned list names the tables whose cleanup failed, so empty means that every statement
    // went through.
    EXPECT_TRUE(CleanupOrphans(*helpers).isEmpty());

    for (const QString &table : {QStringLiteral("titrecontrat"), QStringLiteral("benefcontrats"),
                                QStringLiteral("ventesprojets"), QStringLiteral("canauxvente")}) {
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE idcontrat = %2").arg(table).arg(gone)),
                  0)
            << table.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM %1 WHERE idcontrat = %2").arg(table).arg(kept)),
                  1)
            << table.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM codes")), 1);
    // One toast for the whole run, not one per table cleaned.
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(interaction.toasts[0].title, QStringLiteral("Nettoyage"));
    EXPECT_EQ(interaction.toasts[0].text, QStringLiteral("Nettoyage effectué"));
    EXPECT_TRUE(interaction.messages.isEmpty());
}

TEST_F(MaintenanceActions, OrphanCleanupGoesOnAfterAFailureAndDoesNotReportItDone)
{
    const int contrat =
        insert(QStringLiteral("INSERT INTO contrats (numero) VALUES ('C') RETURNING idcontrat"));
    c().exec(QStringLiteral("INSERT INTO canauxvente (idcontrat) VALUES (%1)").arg(contrat));
    c().exec(QStringLiteral("DELETE FROM contrats"));
    // Renaming the table makes the statement that names castings fail in PostgreSQL, while the
    // other tables stay usable.
    c().exec(QStringLiteral("ALTER TABLE castings RENAME TO castings_away"));

    const QStringList failed = CleanupOrphans(*helpers);

    EXPECT_EQ(failed, QStringList{QStringLiteral("castings")});
    // The statements after the failing one still ran.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM canauxvente")), 0);
    // The failure is told twice: once as the SQL error when it happens, and once in the closing
    // toast, which must name the table instead of announcing success.
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].startsWith(QStringLiteral("Erreur SQL")));
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_NE(interaction.toasts[0].text, QStringLiteral("Nettoyage effectué"));
    EXPECT_TRUE(interaction.toasts[0].text.contains(QStringLiteral("castings")));
}

TEST_F(MaintenanceActions, MissingCodesAreAddedOnceAndOnlyForFilledValues)
{
    const int plain = insert(QStringLiteral("INSERT INTO supports (nom, interprete, codeean, ref) VALUES "
                                            "('Album', 'Artiste', '3700000000011', 'REF-1') "
                                            "RETURNING idsupport"));
    // The EAN and the reference are the same text. A check for an existing code that ignored
    // codetype would find the UPC row just added and skip the REF one, so the count of 1 for REF
    // below would be 0.
    const int same =
        insert(QStringLiteral("INSERT INTO supports (nom, codeean, ref) VALUES ('Same', '3700000000028', "
                              "'3700000000028') RETURNING idsupport"));
    // Empty strings, not NULL: the action has to leave out both kinds of missing value, and an IS
    // NOT NULL test alone would let these through.
    const int empty = insert(QStringLiteral(
        "INSERT INTO supports (nom, codeean, ref) VALUES ('Empty', '', '') RETURNING idsupport"));
    // A code row of the release with a NULL code must not hide it.
    c().exec(
        QStringLiteral("INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC', NULL, %1)").arg(plain));

    // The second pass finds the codes of the first already there. It must still return true, and
    // the counts of 1 below show that it added nothing.
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(AddMissingUpcCodes(*helpers));
        EXPECT_TRUE(AddMissingRefCodes(*helpers));
    }

    // Leaves out NULL codes because the release `plain` also has the UPC row inserted by hand
    // above. Without that condition its UPC count would be 2.
    auto codes = [&](int idsupport, const QString &type) {
        return count(
            QStringLiteral("SELECT count(*) FROM codes WHERE idsupport = %1 AND codetype = '%2' AND code IS "
                           "NOT NULL")
                .arg(idsupport)
                .arg(type));
    };
    EXPECT_EQ(codes(plain, QStringLiteral("UPC")), 1);
    EXPECT_EQ(codes(plain, QStringLiteral("REF")), 1);
    EXPECT_EQ(codes(same, QStringLiteral("UPC")), 1);
    EXPECT_EQ(codes(same, QStringLiteral("REF")), 1);
    // Counts rows of any type, NULL codes included, so not even a blank row may have been added.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM codes WHERE idsupport = %1").arg(empty)), 0);
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this also proves that
    // title and artist were filled from nom and interprete.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT title || '/' || artist || '/' || code FROM codes WHERE "
                                             "idsupport = %1 AND codetype = 'UPC' AND code IS NOT NULL")
                                  .arg(plain))
                  .toString(),
              QStringLiteral("Album/Artiste/3700000000011"));
    // Two passes of two calls give four toasts, in the order UPC, REF, UPC, REF. The passes that
    // add nothing show one as well.
    ASSERT_EQ(interaction.toasts.size(), 4u);
    EXPECT_EQ(interaction.toasts[0].title, QStringLiteral("Ajout de codes EAN/UPC"));
    EXPECT_EQ(interaction.toasts[1].title, QStringLiteral("Ajout de références"));
    EXPECT_EQ(interaction.toasts[0].text, QStringLiteral("Ajout effectué"));
}

TEST_F(MaintenanceActions, DuplicateTrackListingKeepsTheOldestRowOnlyWhenConfirmed)
{
    const int support = insert(QStringLiteral("INSERT INTO supports (nom) VALUES ('S') RETURNING idsupport"));
    const int twice = insert(QStringLiteral("INSERT INTO titres (nom) VALUES ('Twice') RETURNING idtitre"));
    const int once = insert(QStringLiteral("INSERT INTO titres (nom) VALUES ('Once') RETURNING idtitre"));
    // The two markers stay open in this template. Each arg call fills the lowest one left, so the
    // title must be given before the release.
    const QString add =
        QStringLiteral("INSERT INTO titresupport (idtitre, idsupport) VALUES (%1, %2) RETURNING "
                       "idtitresupport");
    // Its id is kept because the row that survives matters, not just the number of rows left.
    const int oldest = insert(add.arg(twice).arg(support));
    insert(add.arg(twice).arg(support));
    insert(add.arg(once).arg(support));

    // Answers are used up in order: the first call gets Cancel and must leave all three rows, the
    // second gets Yes and does the work.
    interaction.answers = {Answer::Cancel, Answer::Yes};
    EXPECT_FALSE(DedoublonneTitreSupport(*helpers));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM titresupport")), 3);
    EXPECT_TRUE(DedoublonneTitreSupport(*helpers));

    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM titresupport WHERE idtitre = %1").arg(twice)), 1);
    // Here count() reads an id, not a number of rows: it returns whatever single value the query
    // selects. The check before it has shown that just one row is left to read.
    EXPECT_EQ(count(QStringLiteral("SELECT idtitresupport FROM titresupport WHERE idtitre = %1").arg(twice)),
              oldest);
    // A title listed once on the release is no duplicate and must keep its row.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM titresupport WHERE idtitre = %1").arg(once)), 1);
    EXPECT_EQ(interaction.questions.size(), 2);
}

} // namespace
} // namespace zelmo
