/*
 * Tests the automatic matching of sales lines with catalogue codes, the counts of what is left,
 * the reading of an import's settings and the undoing of a match. The main test builds one
 * catalogue and one statement and runs them under both distributor settings, comparing the entry
 * each line reached with a table of expected names. The other tests insert a few lines and check
 * counts or links directly. Rules on transactions are tested with a trigger that makes a later
 * statement fail.
 */
#include "MatchingTestSupport.h"

#include "salesimports/SalesMatching.h"

#include <QHash>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

// Expected result of one statement line, by entry name. The table and the list of inserted lines
// are paired by position, so a case added to one needs its line at the same place in the other.
struct AutoCase {
    const char *line;
    const char *plain;     // entry found without unique ISRC nor universal UPC ("" = none)
    const char *universal; // with both
};

// Each line names the entry it should reach; both distributor settings run
// over the same catalogue and statement.
const AutoCase kCases[] = {
    {"upc of another provider", "", "S-other-upc"},
    {"upc kept against ref", "S-dis-upc", "S-dis-upc"},
    {"blank upc, first code REF", "S-ref", "S-ref"},
    {"ref column", "S-ref", "S-ref"},
    {"second code", "S-own", "S-own"},
    {"release title and artist", "S-ta", "S-ta"},
    {"title and artist but a code", "", ""},
    {"lowest idcode", "S-low", "S-low"},
    {"title line with a release upc", "", ""},
    {"isrc alone", "T-isrc", "T-isrc"},
    {"isrc with unknown upc", "", "T-isrc"},
    {"isrc only inside upc+isrc", "", "T-upcisrc"},
    {"upc+isrc", "T-upcisrc", "T-upcisrc"},
    {"title code", "T-own", "T-own"},
    {"title and artist, blank isrc", "T-ta", "T-ta"},
};

// The parameter switches unique ISRC and universal UPC together.
class AutoMatching : public ::testing::TestWithParam<bool>
{
};

// Each line is built to be decided by one matching rule. A name in both columns means that the
// rule holds whatever the settings; an empty one means that the line must stay unmatched.
TEST_P(AutoMatching, StepsOrderAndProviders)
{
    ZELMO_REQUIRE_PG();
    const bool universal = GetParam();
    MatchingFixture t(universal, universal);
    QHash<int, QString> names; // entry keys (release or title) by name
    auto release = [&](const char *name) {
        const int id = t.release(name);
        names.insert(id, name);
        return id;
    };
    // Titles are stored under their id plus 100000, so that releases and titles, numbered
    // separately, can share one map. This holds while release ids stay below 100000.
    auto title = [&](const char *name) {
        const int id = t.title(name);
        names.insert(id + 100000, name);
        return id;
    };
    // A UPC from another provider is reached only when UPCs are universal.
    t.code("idsupport", release("S-other-upc"), "UPC", "111", "OTHER");
    t.code("idsupport", release("S-dis-upc"), "UPC", "222", "DIS");
    // Unlike the UPC above, this REF belongs to another provider and is still expected under both
    // settings.
    t.code("idsupport", release("S-ref"), "REF", "R1", "OTHER");
    t.code("idsupport", release("S-own"), "BELIEVEID", "X1", "DIS");
    // No artist here and none on the line: the two missing values must count as equal for "Rel5"
    // to match.
    t.code("idsupport", release("S-ta"), "T+A", "", "DIS", "Rel5", Variant::null());
    const int low = release("S-low");
    const int high = release("S-high");
    // The same UPC on two releases: the code with the lowest id wins, so `low` has to be
    // registered first.
    t.code("idsupport", low, "UPC", "333", "DIS");
    t.code("idsupport", high, "UPC", "333", "DIS");
    t.code("idtitre", title("T-isrc"), "ISRC", "FRAAA2400001", "OTHER");
    // Holds its ISRC inside a composite code. With unique ISRCs a line giving FRZ011200001 alone
    // reaches it; otherwise the line must also give UPC 123456.
    t.code("idtitre", title("T-upcisrc"), "UPC+ISRC", "123456+FRZ011200001", "OTHER");
    t.code("idtitre", title("T-own"), "SCLOUDID", "sc1", "DIS");
    // Its type is UPC but its code is empty: the line finds it by title and artist, so that step
    // does not depend on a T+A type.
    t.code("idtitre", title("T-ta"), "UPC", "", "DIS", "Song4", "Art4");
    // A title code that the unique-ISRC step must not take: 13 characters after extraction fails.
    t.code("idtitre", title("T-long"), "UPC+ISRC", "99+FRZ0112000011", "OTHER");

    QList<int> lines = {
        t.line("S", {{"upc", "111"}}),
        t.line("S", {{"upc", "222"}, {"ref", "R1"}}),
        t.line("S", {{"upc", "  "}, {"rcode1type", "REF"}, {"rcode1", "R1"}}),
        t.line("S", {{"ref", "R1"}}),
        t.line("S",
               {{"rcode1type", "X"}, {"rcode1", "nothing"}, {"rcode2type", "BELIEVEID"}, {"rcode2", "X1"}}),
        t.line("S", {{"releasetitle", "Rel5"}, {"rcode1", " "}}),
        t.line("S", {{"releasetitle", "Rel5"}, {"rcode1type", "X"}, {"rcode1", "zzz"}}),
        t.line("S", {{"upc", "333"}}),
        t.line("T", {{"upc", "222"}}),
        t.line("T", {{"isrc", "FRAAA2400001"}}),
        t.line("T", {{"isrc", "FRAAA2400001"}, {"upc", "999"}}),
        t.line("T", {{"isrc", "FRZ011200001"}}),
        t.line("T", {{"isrc", "FRZ011200001"}, {"upc", "123456"}}),
        t.line("T", {{"tcode1type", "SCLOUDID"}, {"tcode1", "sc1"}}),
        t.line("T", {{"title", "Song4"}, {"artists", "Art4"}, {"isrc", " "}}),
    };
    // Catches a missing or extra line, not two in the wrong order.
    ASSERT_EQ(size_t(lines.size()), std::size(kCases));
    const MatchingImport m = t.matching();
    EXPECT_GT(MatchReleasesAuto(t.db.connection, m), 0);
    EXPECT_GT(MatchTitlesAuto(t.db.connection, m), 0);

    for (int i = 0; i < lines.size(); ++i) {
        // Reads the entry on the line and the entry that owns the line's code, the latter with the
        // same 100000 offset for titles, so that the two can be compared.
        const db::ResultSet r = t.db.connection.exec(
            "SELECT v.idsupport, v.idtitre, v.idcode, COALESCE(c.idsupport, c.idtitre + 100000) AS codekey "
            "FROM ventes v LEFT JOIN codes c ON c.idcode=v.idcode WHERE idvente=:id",
            {{"id", lines[i]}});
        const Variant s = r.value(0, "idsupport"), ti = r.value(0, "idtitre");
        // 0 means no entry. names.value(0) then returns a null string, which Qt treats as equal to
        // the empty name in the table.
        const int key = !s.isNull() ? s.toInt() : !ti.isNull() ? ti.toInt() + 100000 : 0;
        EXPECT_EQ(names.value(key), QString::fromUtf8(universal ? kCases[i].universal : kCases[i].plain))
            << kCases[i].line;
        // Guards against a line linked to the right entry through a code that belongs to another
        // one.
        if (key) {
            EXPECT_EQ(r.value(0, "codekey").toInt(), key) << kCases[i].line << ": the code is the entry's";
        }
    }
    // Lines matched once are not taken again, and those left over still find nothing.
    EXPECT_EQ(MatchReleasesAuto(t.db.connection, m), 0) << "a second run changes nothing";
    EXPECT_EQ(MatchTitlesAuto(t.db.connection, m), 0);
}

INSTANTIATE_TEST_SUITE_P(Distributor, AutoMatching, ::testing::Values(false, true));

TEST(MatchingCounters, CountWhatIsLeft)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    const int empty = t.newImport();
    EXPECT_EQ(CountTerritoriesLeft(t.db.connection, empty), 0);
    EXPECT_EQ(CountReleasesLeft(t.db.connection, empty), 0);
    EXPECT_EQ(CountTitlesLeft(t.db.connection, empty), 0);
    // The fixture's settings pointed at an import without lines, where matching must return 0.
    MatchingImport none = t.matching();
    none.idImport = empty;
    EXPECT_EQ(MatchReleasesAuto(t.db.connection, none) + MatchTitlesAuto(t.db.connection, none), 0);

    t.line("S", {{"upc", "1"}, {"title", "a"}, {"country_text", "France"}});
    t.line("S", {{"upc", "1"}, {"title", "a"}, {"country_text", "france"}, {"releasetitle", "other"}});
    t.line("S", {{"upc", "2"}, {"title", "a"}});
    t.line("T", {{"isrc", "X"}, {"title", "a"}});
    t.line("T", {{"isrc", "X"}, {"title", "a"}, {"idpays", 250}});
    // Texts differ by case, and a missing text counts as one more value, shared by two lines. The
    // last line has its country and is not counted.
    EXPECT_EQ(CountTerritoriesLeft(t.db.connection, t.import), 3); // "France", "france", ""
    // The two lines with UPC 1 count once although one of them has a release title. Title lines do
    // not count here.
    EXPECT_EQ(CountReleasesLeft(t.db.connection, t.import), 2);
    // Both title lines have the same ISRC and title, so they form one key; the titles on release
    // lines are ignored.
    EXPECT_EQ(CountTitlesLeft(t.db.connection, t.import), 1);
}

TEST(MatchingDistributor, ReadsTheImport)
{
    ZELMO_REQUIRE_PG();
    // The settings differ on purpose, so that reading one in place of the other would show.
    MatchingFixture t(true, false);
    MatchingImport m = t.matching();
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.idDistributeur, t.distributor);
    EXPECT_EQ(m.Signature, "DIS");
    EXPECT_EQ(m.distributorName, "Distrib");
    EXPECT_EQ(m.filename, "ventes.csv");
    EXPECT_TRUE(m.ISRCIsUnique);
    EXPECT_FALSE(m.UPCIsUniversal);
    m = readMatchingImport(t.db.connection, 999999);
    EXPECT_FALSE(m.found);
    EXPECT_EQ(m.idDistributeur, -1);
    // An import without a distributor also gives -1, so `found` is what tells it from an import
    // that does not exist.
    const int orphan = t.number("INSERT INTO imports (filename) VALUES ('x') RETURNING idimport");
    m = readMatchingImport(t.db.connection, orphan);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.idDistributeur, -1);
}

// Undo unlinks the code's lines in every import, and nothing when it fails.
TEST(MatchingUndo, UnlinksEveryImportInOneTransaction)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    const int s = t.release("R");
    const int code = t.code("idsupport", s, "UPC", "1", "DIS");
    const int other = t.newImport();
    // Locks the other import: the undo is expected to unlink its lines all the same, which is why
    // the use outside the current import is counted beforehand.
    t.db.connection.exec("UPDATE imports SET lockeddate=now() WHERE idimport=:i", {{"i", other}});
    t.line("S", {{"idsupport", s}, {"idcode", code}});
    t.line("S", {{"idsupport", s}, {"idcode", code}}, other);
    t.line("S", {{"idsupport", s}, {"idcode", code}}, other);
    const CodeUse use = codeUseOutsideImport(t.db.connection, code, t.import);
    // Both figures count lines, not imports: the one other import, which is locked, has two lines
    // with this code.
    EXPECT_EQ(use.otherImports, 2);
    EXPECT_EQ(use.lockedImports, 2);

    // A failure in the second statement leaves the lines linked.
    t.db.connection.exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                         "$$BEGIN RAISE EXCEPTION 'refusé'; END$$");
    t.db.connection.exec(
        "CREATE TRIGGER refuse BEFORE DELETE ON codes FOR EACH ROW EXECUTE FUNCTION refuse()");
    EXPECT_THROW(UndoCodeMatch(t.db.connection, code), db::DbError);
    // The unlinking had already run when the deletion of the code failed, so three linked lines
    // mean that it was rolled back.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idcode IS NOT NULL"), 3);
    t.db.connection.exec("DROP TRIGGER refuse ON codes");

    UndoCodeMatch(t.db.connection, code);
    // Undoing clears the release along with the code, which returns the lines to the unmatched
    // state.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idcode IS NOT NULL OR idsupport IS NOT NULL"), 0);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM codes"), 0);
}

} // namespace
