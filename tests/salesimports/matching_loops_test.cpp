/*
 * Runs the loops that match releases and titles and create the missing ones, with a scripted host
 * standing in for the identification dialogs. Each test inserts sales lines, runs a loop through
 * `Loops` and reads back what was linked, created and registered in `ventes`, `supports`, `titres`
 * and `codes`. In manual mode the loop asks the host about one group at a time, and the host hands
 * out its answers in order, so a script has to follow the order in which groups are presented.
 * Without manual mode the loop creates entries by itself.
 */
#include "MatchingTestSupport.h"

#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "salesimports/SalesMatchingLoops.h"

#include <deque>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

// Answers the identification dialogs from a script and records what they were shown.
struct ScriptedHost : MatchLoopHost {
    // Consumed from the front, one answer per dialog; a test refills it before a further manual
    // run.
    std::deque<IdentifyAnswer> answers;
    QStringList shown;
    // -1 tells a loop that never reported progress from one that reported 0.
    int lastHandled = -1, lastCount = -1;
    void progress(int handled, int count) override
    {
        lastHandled = handled;
        lastCount = count;
    }
    // An exhausted script answers Skip, so an unexpected dialog links and creates nothing; it
    // still appears in `shown`, where a comparison reveals it.
    IdentifyAnswer next()
    {
        if (answers.empty())
            return {IdentifyResult::Skip};
        const IdentifyAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    IdentifyAnswer identifyRelease(const ReleaseGroup &g, int number, int count) override
    {
        // The title goes in last, so a percent sign in it cannot be taken for a placeholder by a
        // later arg().
        shown << QStringLiteral("%1/%2 %3").arg(number).arg(count).arg(g.releasetitle);
        return next();
    }
    IdentifyAnswer identifyTitle(const TitleGroup &g, int number, int count) override
    {
        // Both texts are passed to one arg() call, which replaces them in a single pass: a "%4"
        // inside the title would stay as it is.
        shown << QStringLiteral("%1/%2 %3 [%4]").arg(number).arg(count).arg(g.title, g.releasetitle);
        return next();
    }
};

// Binds the two loops to one database, one set of caches and one host, so that successive runs in
// a test see each other's results. The inherited constructor takes the distributor's settings, the
// first being whether its ISRCs are unique.
struct Loops : MatchingFixture {
    using MatchingFixture::MatchingFixture;
    // Must precede `caches`, which is constructed from it.
    QueryHelpers helpers{db.connection};
    CodeCaches caches{db.connection, helpers};
    ScriptedHost host;

    MatchLoopResult releases(bool manual)
    {
        return ReleasesMatchAndCreate(db.connection, caches, matching(), manual, host);
    }
    MatchLoopResult titles(bool manual)
    {
        return TitlesMatchAndCreate(db.connection, caches, matching(), manual, host);
    }
    // Lists the codes of releases or of titles in order of creation, as type:code@provider#import,
    // with 0 for a code without import. The column name is put into the SQL text because a bound
    // parameter cannot stand for a column; pass a column of `codes`. A NULL in type, code or
    // provider would make the row's string NULL, and string_agg() would leave that row out.
    QString codes(const char *keyColumn)
    {
        return text(
            QStringLiteral(
                "SELECT string_agg(codetype||':'||code||'@'||provider||'#'||COALESCE(idimport,0), ' ' "
                "ORDER BY idcode) FROM codes WHERE %1 IS NOT NULL")
                .arg(QLatin1String(keyColumn))
                .toUtf8()
                .constData());
    }
};

// Four lines make three groups, as the first two are identical. Every group gets a release, even
// the last one, which has no code at all.
TEST(MatchingLoops, CreateReleases)
{
    ZELMO_REQUIRE_PG();
    Loops t;
    t.line("S", {{"releasetitle", "Album A"},
                 {"releaseartists", "Art"},
                 {"upc", "111"},
                 {"rcode1type", "REF"},
                 {"rcode1", "CAT1"},
                 {"label", "Lab"}});
    t.line("S", {{"releasetitle", "Album A"},
                 {"releaseartists", "Art"},
                 {"upc", "111"},
                 {"rcode1type", "REF"},
                 {"rcode1", "CAT1"},
                 {"label", "Lab"}});
    // The code sits in the second slot: it is registered as REF:CAT2, but the new release's `ref`
    // stays empty.
    t.line("S", {{"releasetitle", "Album B"}, {"rcode2type", "REF"}, {"rcode2", "CAT2"}});
    t.line("S", {{"releasetitle", "Sans code"}, {"releaseartists", "Quelqu'un"}});
    const MatchLoopResult r = t.releases(false);
    EXPECT_EQ(r.created, 3);
    EXPECT_EQ(t.host.lastHandled, 3);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idsupport IS NULL OR idcode IS NULL"), 0);
    EXPECT_EQ(t.text("SELECT string_agg(nom||'|'||COALESCE(interprete,'-')||'|'||COALESCE(label,'-')||'|'||"
                     "COALESCE(codeean,'-')||'|'||COALESCE(ref,'-')||'|'||(idimport=:i), ' / ' ORDER BY nom) "
                     "FROM supports",
                     {{"i", t.import}}),
              "Album A|Art|Lab|111|CAT1|true / Album B|-|-|-|-|true / Sans code|Quelqu'un|-|-|-|true");
    // A release gets a code for each one its lines carry, UPC before REF. Without any, it gets a
    // T+A code whose text is empty and which is recognised by its title and artist.
    EXPECT_EQ(
        t.text("SELECT string_agg(c.codetype||':'||c.code||'@'||c.provider||'#'||c.idimport, ' ' ORDER BY "
               "c.idcode) FROM codes c JOIN supports s USING (idsupport)"),
        "UPC:111@DIS#" + QString::number(t.import) + " REF:CAT1@DIS#" + QString::number(t.import) +
            " REF:CAT2@DIS#" + QString::number(t.import) + " T+A:@DIS#" + QString::number(t.import));
    // The lines take their first code: the UPC for Album A.
    EXPECT_EQ(t.text("SELECT DISTINCT c.codetype FROM ventes v JOIN codes c USING (idcode) WHERE "
                     "v.releasetitle='Album A'"),
              "UPC");
    EXPECT_EQ(t.text("SELECT artist FROM codes WHERE codetype='T+A'"), "Quelqu'un");

    // Everything matched: nothing more is created.
    EXPECT_EQ(t.releases(false).created, 0);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM supports"), 3);
}

// Distributor with unique ISRCs. Six lines end as four titles: the two "Chanson" lines share one,
// and so do the two lines without a title.
TEST(MatchingLoops, CreateTitles)
{
    ZELMO_REQUIRE_PG();
    Loops t(true);
    // One title under two release titles: one title, every line linked.
    t.line("T",
           {{"title", "Chanson"}, {"artists", "Art"}, {"isrc", "FRAAA2400001"}, {"releasetitle", "Album"}});
    t.line("T",
           {{"title", "Chanson"}, {"artists", "Art"}, {"isrc", "FRAAA2400001"}, {"releasetitle", "Best of"}});
    t.line("T", {{"title", "Avec UPC"},
                 {"isrc", "FRAAA2400002"},
                 {"upc", "123"},
                 {"tcode1type", "SCLOUDID"},
                 {"tcode1", "s1"}});
    t.line("T", {{"title", "Rien"}});
    t.line("T", {{"artists", "Sans titre"}});
    t.line("T", {{"artists", "Sans titre"}});
    const MatchLoopResult r = t.titles(false);
    EXPECT_EQ(r.created, 4);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idtitre IS NULL OR idcode IS NULL"), 0);
    EXPECT_EQ(t.number("SELECT COUNT(DISTINCT idtitre) FROM ventes WHERE artists='Sans titre'"), 1);
    // The title without a name comes last because PostgreSQL sorts NULLs after other values in
    // ascending order.
    EXPECT_EQ(
        t.text("SELECT string_agg(COALESCE(nom,'-')||'|'||COALESCE(upc,'-')||'|'||COALESCE(isrc,'-'), ' / ' "
               "ORDER BY nom) FROM titres"),
        "Avec UPC|123|FRAAA2400002 / Chanson|-|FRAAA2400001 / Rien|-|- / -|-|-");
    // The composite code is UPC, plus sign, ISRC; with no UPC it starts with the sign, as in
    // "+FRAAA2400001". Titles without codes get an empty T+A code. "Avec UPC" comes before
    // "Chanson" although its line was inserted later, so creation does not follow the order of the
    // lines.
    EXPECT_EQ(t.text("SELECT string_agg(codetype||':'||code, ' ' ORDER BY idcode) FROM codes"),
              "UPC+ISRC:123+FRAAA2400002 SCLOUDID:s1 UPC+ISRC:+FRAAA2400001 T+A: T+A:");
    EXPECT_EQ(t.titles(false).created, 0);

    // A later statement of the same title without UPC finds it through the "+ISRC" code.
    const int next = t.newImport();
    t.line("T", {{"title", "Chanson"}, {"isrc", "FRAAA2400001"}}, next);
    // Keeps the distributor's settings and changes the import alone, since matching() describes
    // the fixture's own import.
    MatchingImport m = t.matching();
    m.idImport = next;
    EXPECT_EQ(MatchTitlesAuto(t.db.connection, m), 1);
}

TEST(MatchingLoops, ManualDecisions)
{
    ZELMO_REQUIRE_PG();
    Loops t(true);
    const int existing = t.title("Existant");
    t.line("T", {{"title", "A"}, {"isrc", "FRAAA2400001"}, {"releasetitle", "X"}});
    t.line("T", {{"title", "A"}, {"isrc", "FRAAA2400001"}, {"releasetitle", "Y"}});
    t.line("T", {{"title", "B"}, {"isrc", "FRAAA2400002"}});
    t.line("T", {{"title", "C"}});
    t.line("T", {{"title", "D"}});
    // One answer for each dialog expected, in order: A is linked, B created, C skipped, and D
    // stops the loop. The second group of A must not use one up, or the later answers would shift.
    t.host.answers = {{IdentifyResult::Link, existing},
                      {IdentifyResult::Create},
                      {IdentifyResult::Skip},
                      {IdentifyResult::Abort}};
    MatchLoopResult r = t.titles(true);
    // The second group of "A" is skipped: its lines went with the first.
    EXPECT_EQ(t.host.shown, QStringList({"1/5 A [X]", "3/5 B []", "4/5 C []", "5/5 D []"}));
    // Linking to an existing title does not count as a creation. The abort keeps what was decided
    // before it.
    EXPECT_EQ(r.created, 1);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(t.host.lastHandled, 5);
    // Linked under unique ISRCs: "ISRC" is registered, no "UPC+ISRC" without UPC.
    EXPECT_EQ(t.codes("idtitre"), "ISRC:FRAAA2400001@DIS#" + QString::number(t.import) +
                                      " UPC+ISRC:+FRAAA2400002@DIS#" + QString::number(t.import));
    // One answer linked both lines of A, though they were in separate groups.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idtitre=:e", {{"e", existing}}), 2);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idtitre IS NULL"), 2);

    // Abort on the first group links nothing.
    t.host.shown.clear();
    // C and D are still unmatched, so this run starts with C and ends there, after a single
    // dialog.
    t.host.answers = {{IdentifyResult::Abort}};
    r = t.titles(true);
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(t.host.shown.size(), 1);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idtitre IS NULL"), 2);
}

// Linking registers the line's codes on the existing release, and creating registers them on the
// new one; `created` counts the second case alone.
TEST(MatchingLoops, ManualReleases)
{
    ZELMO_REQUIRE_PG();
    Loops t;
    const int existing = t.release("Existant");
    t.line("S", {{"releasetitle", "A"}, {"upc", "111"}, {"rcode1type", "BELIEVEID"}, {"rcode1", "b:1,2"}});
    t.line("S", {{"releasetitle", "B"}, {"rcode1type", "REF"}, {"rcode1", "R"}});
    t.host.answers = {{IdentifyResult::Link, existing}, {IdentifyResult::Create}};
    const MatchLoopResult r = t.releases(true);
    EXPECT_EQ(r.created, 1);
    const QString imp = QString::number(t.import);
    // A code holding ',' or ':' is registered whole.
    EXPECT_EQ(t.codes("idsupport"),
              "UPC:111@DIS#" + imp + " BELIEVEID:b:1,2@DIS#" + imp + " REF:R@DIS#" + imp);
    // A REF in the first slot also fills the new release's `ref`.
    EXPECT_EQ(t.text("SELECT ref FROM supports WHERE nom='B'"), "R");
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idsupport IS NULL"), 0);
}

} // namespace
