/*
 * Checks the rebuilding of the castings table and the repair of key sequences against a real
 * PostgreSQL schema. Each castings test loads a few releases, titles and contracts, runs
 * RecalculCastings, then reads the table back as short strings to compare. The failure tests add a
 * constraint that the new rows break, and look at what is left: the stored rows, the caller's
 * transaction and the session setting that suspends the audit.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/Castings.h"
#include "appcore/services/SequenceRepair.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;
using zelmo::test::SchemaConnection;

namespace
{

// The helpers use the inherited connection and the interaction, so interaction has to be declared
// before them.
struct CastingsFixture : SchemaConnection {
    RecordingInteraction interaction;
    QueryHelpers helpers{connection, interaction};

    QStringList castings()
    {
        // Sorted by release first, then contract, which is why 200/1 comes before 100/2 in the
        // expected lists.
        const db::ResultSet rows = connection.exec(QStringLiteral(
            "SELECT idcontrat, idsupport, proratan, proratad, coalesce(nbtitres,0) FROM castings "
            "ORDER BY idsupport, idcontrat"));
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QStringLiteral("%1/%2 %3/%4 n=%5")
                       .arg(rows.text(r, 0), rows.text(r, 1), rows.text(r, 2), rows.text(r, 3),
                            rows.text(r, 4));
        return out;
    }
    QString skipAudit()
    {
        // The second argument makes PostgreSQL return NULL instead of raising an error when the
        // setting was not set in this session.
        return connection.selectValue(QStringLiteral("SELECT current_setting('myvars.skipaudit', true)"))
            .toString();
    }
};

// Release 1 holds titles 10 and 11; contract 100 covers title 10 at 100 %
// and title 11 at 50 %; release 2 is forced to 4 titles and holds title 10.
const char kFixture[] =
    "INSERT INTO supports (idsupport, forcenbtitrescontrolled) VALUES (1, NULL), (2, 4);"
    "INSERT INTO titresupport (idsupport, idtitre) VALUES (1, 10), (1, 11), (2, 10);"
    "INSERT INTO titrecontrat (idcontrat, idtitre, ratio) VALUES (100, 10, 100), (100, 11, 50);"
    "INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres) VALUES "
    "(200, 1, 1, 3, 0), (100, 1, 9, 9, 7);";

} // namespace

TEST(CastingsTest, ComputedRowsAreRebuiltAndHandMadeOnesStay)
{
    ZELMO_REQUIRE_PG();
    CastingsFixture f;
    f.connection.execScript(QLatin1String(kFixture));
    RecalculCastings(f.helpers);
    // Release 1 has two titles, covered at 100 and 50: (100 + 50) / 2 = 75, with n=2. Release 2
    // counts as 4 titles with one covered: 100 / 4 = 25, n=1. The old 100/1 row (9/9, n=7) is
    // replaced, while 200/1 with nbtitres 0 is taken as hand-made and kept.
    EXPECT_EQ(f.castings(), (QStringList{QStringLiteral("100/1 75/100 n=2"), QStringLiteral("200/1 1/3 n=0"),
                                         QStringLiteral("100/2 25/100 n=1")}));
    EXPECT_EQ(f.skipAudit(), QStringLiteral("FALSE"));
}

// A ratio left empty or 0 pays the title in full, as the calculation reads it.
TEST(CastingsTest, AnEmptyRatioCountsInFull)
{
    ZELMO_REQUIRE_PG();
    CastingsFixture f;
    f.connection.execScript(
        QStringLiteral("INSERT INTO supports (idsupport) VALUES (1);"
                       "INSERT INTO titresupport (idsupport, idtitre) VALUES (1, 10), (1, 11), (1, 12);"
                       "INSERT INTO titrecontrat (idcontrat, idtitre, ratio) VALUES "
                       "(300, 10, NULL), (300, 11, 0), (300, 12, 40);"));
    RecalculCastings(f.helpers);
    // NULL and 0 both count as 100, so (100 + 100 + 40) / 3 = 80.
    EXPECT_EQ(f.castings(), QStringList{QStringLiteral("300/1 80/100 n=3")});
}

TEST(CastingsTest, RunsInTheCallersTransactionAndTurnsTheAuditBackOnAfterAnError)
{
    ZELMO_REQUIRE_PG();
    CastingsFixture f;
    f.connection.execScript(QLatin1String(kFixture));
    {
        db::TransactionGuard guard(f.connection);
        RecalculCastings(f.helpers);
        guard.rollback();
    }
    // The two rows of the fixture are back. Had the rebuild committed by itself, the three rebuilt
    // rows would remain.
    EXPECT_EQ(f.castings().size(), 2);

    f.connection.exec(QStringLiteral("ALTER TABLE castings ADD CONSTRAINT small CHECK (proratan < 50)"));
    EXPECT_THROW(RecalculCastings(f.helpers), db::DbError);
    // The setting belongs to the session, so leaving it on after an error would also suspend the
    // audit for later work on this connection.
    EXPECT_EQ(f.skipAudit(), QStringLiteral("FALSE"));
}

TEST(CastingsTest, AFailedRebuildKeepsTheComputedRows)
{
    ZELMO_REQUIRE_PG();
    CastingsFixture f;
    f.connection.execScript(QLatin1String(kFixture));
    const QStringList before = f.castings();
    // The rebuilt prorata of release 1 (75) breaks this; the stored rows do not.
    f.connection.exec(QStringLiteral("ALTER TABLE castings ADD CONSTRAINT small CHECK (proratan < 50)"));

    EXPECT_THROW(RecalculCastings(f.helpers), db::DbError);
    // The removal of the old computed rows is undone together with the failed insert, so the table
    // is not left with hand-made rows alone.
    EXPECT_EQ(f.castings(), before);

    // Inside a transaction of the caller the failure leaves that transaction usable.
    db::TransactionGuard guard(f.connection);
    EXPECT_THROW(RecalculCastings(f.helpers), db::DbError);
    // PostgreSQL refuses further statements in a transaction after an error until it is rolled
    // back, at least to a savepoint. That this SELECT runs at all shows that the failure was
    // contained within the rebuild.
    EXPECT_EQ(f.castings(), before);
    EXPECT_EQ(f.skipAudit(), QStringLiteral("FALSE"));
    guard.commit();
    EXPECT_EQ(f.castings(), before);
}

TEST(SequenceRepairTest, EverySequenceMovesPastItsTablesKeys)
{
    ZELMO_REQUIRE_PG();
    CastingsFixture f;
    // Keys given explicitly do not advance a sequence, so it would still hand out low numbers and
    // in time collide with 500 and 70.
    f.connection.execScript(QStringLiteral("INSERT INTO codes (idcode, code) VALUES (500, 'x');"
                                     "INSERT INTO castings (idcasting) VALUES (70);"));
    fixsequences(f.helpers);
    // The check asks for a key above the highest one, not for exactly 501, as sequences may leave
    // gaps.
    EXPECT_GT(
        f.connection.selectValue(QStringLiteral("INSERT INTO codes (code) VALUES ('y') RETURNING idcode"))
            .toInt(),
        500);
    EXPECT_GT(
        f.connection.selectValue(QStringLiteral("INSERT INTO castings DEFAULT VALUES RETURNING idcasting"))
            .toInt(),
        70);
}
