/*
 * Checks the merging of duplicate titles and releases into one kept record: which empty columns
 * are filled, how rows pointing to the merged record move over, and that a failure undoes
 * everything. The filling rule and the key list parser are tested without a database. The merge
 * tests seed a database, call mergeTitles or mergeReleases with the selected keys and the kept
 * key, and read the tables back. The last test also rebuilds the castings, because their title
 * counts depend on the track rows a merge leaves.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/Castings.h"
#include "entitylists/RecordMerge.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;
using entitylists::MergeColumnKind;

namespace
{

// Title 1 (A, kept) has no ISRC; title 2 (B) carries FRZ031234567 and a
// duration, and every kind of row that points to a title.
const char *kTitles = R"(
INSERT INTO titres (idtitre, nom, isrc, minutage, version) VALUES
  (1, 'A', NULL, NULL, ''), (2, 'B', 'FRZ031234567', 0.003, 'Live'), (3, 'C', 'FRZ039999999', NULL, 'Edit');
INSERT INTO contrats (idcontrat, numero) VALUES (1, 'C-1'), (2, 'C-2');
INSERT INTO supports (idsupport, nom) VALUES (1, 'Album');
INSERT INTO cpubs (idcpub, libelle) VALUES (1, 'Printemps');
INSERT INTO tags (idtag, name) VALUES (1, 'rock');
INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'FRZ031234567', 2);
INSERT INTO pubstitles (idcpub, idtitre) VALUES (1, 2);
INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 1), (2, 1);
INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (1, 1, 50), (2, 1, 50), (2, 2, 100);
INSERT INTO ventes (idtitre, qte) VALUES (2, 5), (2, 7);
INSERT INTO taglinks (idtag, idtitre) VALUES (1, 1), (1, 2);
)";

// Every row of the tables a merge touches, as one text per table.
QStringList snapshot(test::CardDatabase &db)
{
    // Casting t to text takes in the whole row, so a change in any column shows. An aggregate
    // without GROUP BY returns one row even for an empty table, so each table keeps its place in
    // the list.
    QStringList out;
    for (const char *sql : {"SELECT string_agg(t::text, ';' ORDER BY 1) FROM titres t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM supports t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM codes t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM titresupport t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM titrecontrat t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM ventes t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM taglinks t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM pubstitles t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM pubssupp t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM castings t",
                            "SELECT string_agg(t::text, ';' ORDER BY 1) FROM coffrets t"})
        out << db.column(QString::fromLatin1(sql)).value(0);
    return out;
}

} // namespace

TEST(RecordMerge, TheFillingRuleByColumnKind)
{
    // "filled" is both the expected return value and the sign that the kept value becomes the
    // merged one.
    struct Case {
        const char *name;
        MergeColumnKind kind;
        Variant kept;
        Variant merged;
        bool filled;
    };
    // For text, null and "" both count as empty, on either side. For an integer only null does:
    // with 0 kept and 4 merged, the 0 stays and the result is false.
    const Case cases[] = {
        {"text into null", MergeColumnKind::Text, Variant::null(), Variant("x"), true},
        {"text into empty", MergeColumnKind::Text, Variant(""), Variant("x"), true},
        {"text kept", MergeColumnKind::Text, Variant("k"), Variant("x"), false},
        {"empty text never fills", MergeColumnKind::Text, Variant::null(), Variant(""), false},
        {"null never fills", MergeColumnKind::Text, Variant::null(), Variant::null(), false},
        {"integer into null", MergeColumnKind::Integer, Variant::null(), Variant(4), true},
        {"integer kept, even 0", MergeColumnKind::Integer, Variant(0), Variant(4), false},
        {"date into null", MergeColumnKind::Date, Variant::null(), Variant::fromDate(45000), true},
        {"date kept", MergeColumnKind::Date, Variant::fromDate(1), Variant::fromDate(45000), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The function changes its argument, so it works on a copy and c.kept remains for the
        // comparison.
        Variant kept = c.kept;
        EXPECT_EQ(entitylists::fillKeptValue(c.kind, kept, c.merged), c.filled);
        EXPECT_EQ(kept, c.filled ? c.merged : c.kept);
    }
    // The order of the text is kept, not sorted, because it decides which merged record fills a
    // value first. Blanks around a number are accepted.
    EXPECT_EQ(entitylists::parseKeyList(QStringLiteral("12,5, 40")), (QVector<qint64>{12, 5, 40}));
    // An entry that is not a plain number rejects the whole list rather than being read as 12.
    EXPECT_THROW(entitylists::parseKeyList(QStringLiteral("12;DROP")), std::invalid_argument);
}

// Every row moves onto A, A takes B's ISRC but not its duration, B is gone,
// and the links that would have doubled stay single.
TEST(RecordMerge, TitlesMoveEveryRowOntoTheKeptTitle)
{
    ZELMO_REQUIRE_PG();
    test::CardDatabase db(QString::fromUtf8(kTitles));
    // The selection contains the kept key itself; only title 2 is merged away.
    entitylists::mergeTitles(db.c(), {1, 2}, 1);
    // A's empty version takes "Live" along with the ISRC, and "-" marks the duration that stays
    // null. Title 3 was not selected and is unchanged.
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT idtitre||':'||coalesce(isrc,'-')||':'||coalesce(minutage::text,'-')||':'||"
                  "version FROM titres ORDER BY 1")),
              (QStringList{"1:FRZ031234567:-:Live", "3:FRZ039999999:-:Edit"}));
    // A row still pointing to title 2 in one of these tables would be left without its title.
    for (const char *table : {"codes", "pubstitles", "titresupport", "titrecontrat", "ventes", "taglinks"})
        EXPECT_EQ(
            db.count(QStringLiteral("SELECT count(*) FROM %1 WHERE idtitre=2").arg(QLatin1String(table))), 0)
            << table;
    // Both titles were linked to contract 1 at 50, which stays one link at 50 and is not added up.
    // Contract 2 was linked to B alone, so its link moves with its ratio of 100.
    EXPECT_EQ(db.column(QStringLiteral("SELECT idcontrat||':'||ratio FROM titrecontrat ORDER BY 1")),
              (QStringList{"1:50", "2:100"}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titresupport WHERE idtitre=1")), 1);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM taglinks WHERE idtitre=1")), 1);
    // Sales are not links: both of B's lines must survive the move, and none may be folded into
    // another.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM ventes WHERE idtitre=1")), 2);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubstitles WHERE idtitre=1")), 1);
    EXPECT_EQ(db.column(QStringLiteral("SELECT codetype||':'||code FROM codes WHERE idtitre=1")),
              QStringList{"ISRC:FRZ031234567"});
}

// The first merged record with a value fills the kept one, in the order of
// the selection.
TEST(RecordMerge, TheFirstMergedValueInSelectionOrderWins)
{
    ZELMO_REQUIRE_PG();
    test::CardDatabase db(QString::fromUtf8(kTitles));
    // Title 3 comes before title 2 here, so its values fill A first and title 2 finds the columns
    // taken. Going by ascending key would give "FRZ031234567:Live" instead.
    entitylists::mergeTitles(db.c(), {1, 3, 2}, 1);
    // With no WHERE clause, the single row also proves that titles 2 and 3 are gone.
    EXPECT_EQ(db.column(QStringLiteral("SELECT isrc||':'||version FROM titres")),
              QStringList{"FRZ039999999:Edit"});
}

// A failure anywhere (here a trigger refusing the delete) leaves every table
// as it was, for both merges.
TEST(RecordMerge, AFailingMergeChangesNothing)
{
    ZELMO_REQUIRE_PG();
    // The extra rows give release 2 a track, a campaign and a casting, and make it a box set
    // holding release 1, so the release merge has something to undo in those tables too. The
    // triggers then refuse the deletion of the merged record.
    test::CardDatabase db(QString::fromUtf8(kTitles) + QStringLiteral(R"(
INSERT INTO supports (idsupport, nom, codeean) VALUES (2, 'Album bis', '3760000000017');
INSERT INTO titresupport (idtitre, idsupport) VALUES (3, 2);
INSERT INTO pubssupp (idcpub, idsupport) VALUES (1, 2);
INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres) VALUES (1, 2, 1, 1, 1);
INSERT INTO coffrets (idcoffret, idsupport) VALUES (2, 1);
CREATE FUNCTION refuse_delete() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'suppression refusée'; END $$;
CREATE TRIGGER t1 BEFORE DELETE ON titres FOR EACH ROW EXECUTE FUNCTION refuse_delete();
CREATE TRIGGER t2 BEFORE DELETE ON supports FOR EACH ROW EXECUTE FUNCTION refuse_delete();
)"));
    const QStringList before = snapshot(db);
    EXPECT_THROW(entitylists::mergeTitles(db.c(), {1, 2}, 1), std::exception);
    EXPECT_EQ(snapshot(db), before);
    // Runs on the same database, which works as a second check only because the title merge left
    // everything in place.
    EXPECT_THROW(entitylists::mergeReleases(db.c(), {1, 2}, 1), std::exception);
    EXPECT_EQ(snapshot(db), before);
    // A failed merge must also close its transaction; otherwise later work on this connection
    // would run inside it.
    EXPECT_FALSE(db.c().inTransaction());
}

// Two releases sharing a title leave one track row, so the castings
// rebuild gives the shares of a clean catalogue; box-set, tag, category and
// campaign links stay single and a box set never holds itself.
TEST(RecordMerge, ReleasesLeaveNoDuplicateLinks)
{
    ZELMO_REQUIRE_PG();
    // Release 2 overlaps release 1 on purpose: both carry title 1, tag 1 and category 900, and
    // both are in box set 3. Release 2 is also a box set containing release 1. Its two identical
    // campaign rows are duplicates even before the merge.
    test::CardDatabase db(QStringLiteral(R"(
INSERT INTO titres (idtitre, nom) VALUES (1, 'T1'), (2, 'T2');
INSERT INTO contrats (idcontrat, numero) VALUES (1, 'C-1');
INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (1, 1, 100);
INSERT INTO supports (idsupport, nom, codeean, iscoffret, releasedate) VALUES
  (1, 'Album', NULL, false, NULL), (2, 'Album (doublon)', '3760000000017', true, '2020-01-01'), (3, 'Coffret', NULL, true, NULL);
INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 1), (2, 1), (1, 2);
INSERT INTO tags (idtag, name) VALUES (1, 'rock');
INSERT INTO taglinks (idtag, idsupport) VALUES (1, 1), (1, 2);
INSERT INTO categoriessupports (id_categoriesupport, libelle) VALUES (900, 'Catalogue test');
INSERT INTO lienssupportscategories (idsupport, idcategoriesupport) VALUES (1, 900), (2, 900);
INSERT INTO cpubs (idcpub, libelle) VALUES (1, 'Printemps');
INSERT INTO pubssupp (idcpub, idsupport) VALUES (1, 2), (1, 2);
INSERT INTO coffrets (idcoffret, idsupport) VALUES (3, 1), (3, 2), (2, 1);
INSERT INTO ventes (idsupport, qte) VALUES (2, 3);
INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC', '3760000000017', 2);
)"));
    entitylists::mergeReleases(db.c(), {1, 2}, 1);
    // Moving release 2's track row without a check would give title 1 twice on release 1.
    EXPECT_EQ(
        db.column(QStringLiteral("SELECT idtitre::text FROM titresupport WHERE idsupport=1 ORDER BY 1")),
        (QStringList{"1", "2"}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM taglinks WHERE idsupport=1")), 1);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM lienssupportscategories WHERE idsupport=1")), 1);
    // Two rows of the merged release for one campaign become one.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM pubssupp WHERE idsupport=1")), 1);
    // Replacing 2 by 1 turns (3,1), (3,2), (2,1) into (3,1), (3,1), (1,1). The double is reduced
    // to one row and the box set holding itself is dropped, leaving "3>1".
    EXPECT_EQ(db.column(QStringLiteral("SELECT idcoffret||'>'||idsupport FROM coffrets ORDER BY 1")),
              QStringList{"3>1"});
    // The missing code and date are filled from release 2. The box-set flag stays false although
    // release 2 has true, since false is a value and not a gap.
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT coalesce(codeean,'-')||':'||iscoffret||':'||releasedate FROM supports "
                  "WHERE idsupport=1")),
              QStringList{"3760000000017:false:2020-01-01"});
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM supports WHERE idsupport=2")), 0);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM ventes WHERE idsupport=1")), 1);
    // The seed has no castings, so the row read below comes from this rebuild. Only title 1 has a
    // contract, hence one title for release 1 and contract 1; a doubled track row could distort
    // that count.
    RecalculCastings(db.helpers);
    EXPECT_EQ(db.column(QStringLiteral("SELECT idsupport||':'||idcontrat||':'||nbtitres FROM castings")),
              QStringList{"1:1:1"});
}
