/*
 * Checks that saving a release keeps its UPC row in the codes table in step with the "codeean"
 * column, and that both changes succeed or fail together. A helper struct sets up a seeded
 * database and reads a release's codes back, and another helper performs one insert or edit
 * through the card. The first test runs a table of single saves, the second chains two saves on
 * one card object, and the third makes the code insert fail.
 */
#include "appcore/data/Dataset.h"
#include "entitylists/ReleaseCardData.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using entitylists::ReleaseCardData;

namespace
{

// Release 1 carries a UPC, release 2 none.
const char *kReleases = R"(
INSERT INTO supports (idsupport, nom, codeean) VALUES (1, 'Album', '3760000000001'), (2, 'Single', NULL);
SELECT setval('supports_id_seq', 100);
)";

// Built anew for each case, so codes written by one case cannot reach the next.
struct ReleaseDatabase {
    test::SchemaConnection scratch;

    // The extra SQL runs after the releases are stored, so it can refer to keys 1 and 2 and can
    // add triggers that spare the seeded rows.
    explicit ReleaseDatabase(const QString &extra)
    {
        scratch.connection.execScript(QString::fromUtf8(kReleases) + extra);
    }
    // The type prefix keeps codes of different types apart, and the sort fixes the order:
    // "ISRC:X1" comes before "UPC:...".
    QStringList codes(qint64 idsupport)
    {
        const db::ResultSet r = scratch.connection.exec(
            QStringLiteral("SELECT codetype||':'||code FROM codes WHERE idsupport=:k ORDER BY 1"),
            {{QStringLiteral("k"), Variant(idsupport)}});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toString();
        return out;
    }
};

// Sets `field` of release `key` (-1: a new one) and writes it.
void writeRelease(ReleaseCardData &data, qint64 key, const QString &field, const Variant &value)
{
    // The key only chooses between insert and edit. It does not look the release up, so the caller
    // must already have the card on that release.
    if (key == -1)
        data.qSUP->insert();
    else
        data.qSUP->edit();
    data.qSUP->setFieldValue(field, value);
    // An exception from the save passes through to the caller.
    data.postEdits();
}

} // namespace

// The UPC code row follows the release's "codeean" in the release's own
// save, with no window.
TEST(ReleaseCardData, TheUpcCodeRowFollowsTheRelease)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        const char *name;
        qint64 key;
        const char *extraCodes;
        const char *field;
        Variant value;
        QStringList expected;
    };
    // Equal to release 1's seeded codeean, so these cases start with column and code row in
    // agreement.
    const char *albumCode = "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','3760000000001',1);";
    // Each expected list holds all the codes of the release, so a leftover row fails the case. In
    // "equal code row already there", release 2 has no codeean but already has UPC 123; saving 123
    // must give one row, not two.
    const Case cases[] = {
        {"new release with a code",
         -1,
         "",
         "codeean",
         Variant(QStringLiteral("3760000000099")),
         {"UPC:3760000000099"}},
        {"new release without a code", -1, "", "nom", Variant(QStringLiteral("Sans code")), {}},
        {"code changed",
         1,
         albumCode,
         "codeean",
         Variant(QStringLiteral("3760000000002")),
         {"UPC:3760000000002"}},
        {"code cleared", 1, albumCode, "codeean", Variant::null(), {}},
        {"other column only",
         1,
         albumCode,
         "nom",
         Variant(QStringLiteral("Album bis")),
         {"UPC:3760000000001"}},
        {"equal code row already there",
         2,
         "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','123',2);",
         "codeean",
         Variant(QStringLiteral("123")),
         {"UPC:123"}},
        // Other code types of the release are left alone.
        {"other code type kept",
         1,
         "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','3760000000001',1), ('ISRC','X1',1);",
         "codeean",
         Variant(QStringLiteral("3760000000003")),
         {"ISRC:X1", "UPC:3760000000003"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseDatabase db(QString::fromUtf8(c.extraCodes));
        ReleaseCardData data(db.scratch.connection);
        data.open(c.key);
        writeRelease(data, c.key, QString::fromLatin1(c.field), c.value);
        // The key is read after the save because a new release gets its key only then; c.key would
        // still be -1.
        EXPECT_EQ(db.codes(data.releaseKey()), c.expected);
    }
}

// Two saves in a row: the second starts from the code the first wrote, so
// the code row follows twice and no stale row is left.
TEST(ReleaseCardData, TheCodeRowFollowsTwoSavesInARow)
{
    ZELMO_REQUIRE_PG();
    ReleaseDatabase db(
        QStringLiteral("INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','3760000000001',1);"));
    ReleaseCardData data(db.scratch.connection);
    QSignalSpy stored(&data, &ReleaseCardData::releaseStored);
    data.open(-1);
    writeRelease(data, -1, QStringLiteral("codeean"), Variant(QStringLiteral("111")));
    const qint64 key = data.releaseKey();
    // The sequence was set to 100, so a generated key lies above it.
    ASSERT_GT(key, 100);
    // The card is not reopened between the saves. If it still took the old code to be empty,
    // UPC:111 would stay beside UPC:222.
    writeRelease(data, key, QStringLiteral("codeean"), Variant(QStringLiteral("222")));
    EXPECT_EQ(db.codes(key), QStringList({"UPC:222"}));
    EXPECT_EQ(stored.count(), 2);
    // Release 1 was never opened, so its code must be as seeded.
    EXPECT_EQ(db.codes(1), QStringList({"UPC:3760000000001"}));
}

// A refused code row takes the release row's change with it.
TEST(ReleaseCardData, ARefusedCodeRowLeavesTheReleaseUnchanged)
{
    ZELMO_REQUIRE_PG();
    // The script stores the seeded code before creating the trigger, so only the save's own insert
    // is refused.
    ReleaseDatabase db(QStringLiteral(
        "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC','3760000000001',1);"
        "CREATE FUNCTION refuse_code() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN RAISE EXCEPTION 'code refusé'; END $$;"
        "CREATE TRIGGER refuse_code BEFORE INSERT ON codes FOR EACH ROW EXECUTE FUNCTION refuse_code();"));
    ReleaseCardData data(db.scratch.connection);
    data.open(1);
    EXPECT_ANY_THROW(
        writeRelease(data, 1, QStringLiteral("codeean"), Variant(QStringLiteral("3760000000009"))));
    EXPECT_EQ(
        db.scratch.connection.selectValue(QStringLiteral("SELECT codeean FROM supports WHERE idsupport=1"))
            .toString(),
        QStringLiteral("3760000000001"));
    // The old code row must still be there too, even if the save had already touched it before the
    // insert failed.
    EXPECT_EQ(db.codes(1), QStringList({"UPC:3760000000001"}));
    data.qSUP->cancel();
}
