/*
 * Runs country matching and the correspondence tables against a real PostgreSQL database. Sales
 * lines are inserted through the fixture, loaded as one row per distinct country text, given a
 * country by guess, force or hand, then applied, which writes both the lines and the learned texts
 * in corresppays. The checks read the tables back with SQL, so they cover what was stored and not
 * just what the rows in memory say. The last test searches and deletes learned codes and countries
 * directly.
 */
#include "MatchingTestSupport.h"

#include "salesimports/CorrespondenceTables.h"
#include "salesimports/TerritoryMatching.h"

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

const QString kEmpty = QStringLiteral("Pays non renseigné");

// Finds a row by its exact text, accents and spaces included. The pointer goes straight into the
// vector, so it holds until the vector is reloaded or resized. An absent text gives nullptr, which
// the callers dereference unchecked.
TerritoryRow *rowOf(QVector<TerritoryRow> &rows, const QString &text)
{
    for (TerritoryRow &r : rows)
        if (r.country_text == text)
            return &r;
    return nullptr;
}

TEST(TerritoryMatching, GuessFromNamesAndCodes)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    for (const char *text : {"fr", "FRA", "France", " France", "Frànce", "deu"})
        t.line("T", {{"country_text", text}});
    // A line without a country loads as the empty text, the seventh row.
    t.line("T", {});
    QVector<TerritoryRow> rows = LoadTerritories(t.db.connection, t.import, kEmpty);
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rowOf(rows, "")->country_text_displayed, "<--Pays non renseigné-->");
    rowOf(rows, "deu")->new_idpays = 4; // a choice already made stays
    // The result counts rows newly filled: "fr", "FRA" and "France". "deu" already had a choice
    // and is not counted.
    EXPECT_EQ(GuessTerritories(t.db.connection, rows), 3);
    for (const char *text : {"fr", "FRA", "France"})
        EXPECT_EQ(rowOf(rows, text)->new_idpays.toInt(), 250) << text;
    // The guess neither trims nor folds accents, so the leading space and the "à" leave these rows
    // open.
    for (const char *text : {" France", "Frànce", ""})
        EXPECT_TRUE(rowOf(rows, text)->new_idpays.isEmptyOrNull()) << text;
    EXPECT_EQ(rowOf(rows, "deu")->new_idpays.toInt(), 4);

    // Forcing fills just the rows still open, here " France", "Frànce" and the empty text.
    EXPECT_EQ(ForceTerritories(rows, 276), 3);
    EXPECT_EQ(rowOf(rows, "")->new_idpays.toInt(), 276);
}

TEST(TerritoryMatching, ApplyFoldsLearnsAndKeeps)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    t.line("T", {{"country_text", "ALLEMAGNE"}});
    t.line("T", {{"country_text", "Allemagné"}});
    t.line("T", {{"country_text", "Inconnu"}, {"idpays", 250}});
    t.line("T", {});
    // Learned texts are stored folded, in lower case without accents. The row with a NULL text
    // gives way to one with an empty text once that row is applied below.
    t.db.connection.exec("INSERT INTO corresppays (pays, idpays) VALUES ('allemagne', 4), (NULL, 8)");

    QVector<TerritoryRow> rows = LoadTerritories(t.db.connection, t.import, kEmpty);
    ASSERT_EQ(rows.size(), 4);
    // What was learned is proposed, for every spelling that folds alike.
    EXPECT_EQ(rowOf(rows, "ALLEMAGNE")->new_idpays.toInt(), 4);
    EXPECT_EQ(rowOf(rows, "Allemagné")->new_idpays.toInt(), 4);
    EXPECT_EQ(rowOf(rows, "Inconnu")->saved_idpays.toInt(), 250);

    // No proposal at all: nothing is written.
    QVector<TerritoryRow> none = rows;
    for (TerritoryRow &r : none)
        r.new_idpays = Variant::null();
    EXPECT_FALSE(ApplyTerritories(t.db.connection, t.import, none));

    // The first row of the folded text decides for both spellings.
    rowOf(rows, "ALLEMAGNE")->new_idpays = 276;
    // This 8 is overruled: both spellings fold to "allemagne", and the row set to 276 comes first.
    rowOf(rows, "Allemagné")->new_idpays = 8;
    rowOf(rows, "")->new_idpays = 250;
    ASSERT_TRUE(ApplyTerritories(t.db.connection, t.import, rows));
    EXPECT_EQ(
        t.text("SELECT string_agg(COALESCE(country_text,'-')||'='||COALESCE(idpays::text,'-'), ' ' ORDER BY "
               "idvente) FROM ventes"),
        "ALLEMAGNE=276 Allemagné=276 Inconnu=250 -=250");
    // "inconnu" is learned from the country its line already carried, without a choice made in
    // this test.
    EXPECT_EQ(
        t.text("SELECT string_agg(COALESCE(pays,'NULL')||'='||COALESCE(idpays::text,'-'), ' ' ORDER BY pays) "
               "FROM corresppays"),
        "=250 allemagne=276 inconnu=250");
    // A second apply replaces the learned rows instead of adding some.
    rows = LoadTerritories(t.db.connection, t.import, kEmpty);
    EXPECT_EQ(rowOf(rows, "ALLEMAGNE")->saved_idpays.toInt(), 276);
    EXPECT_EQ(rowOf(rows, "ALLEMAGNE")->new_idpays.toInt(), 276);
    ASSERT_TRUE(ApplyTerritories(t.db.connection, t.import, rows));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM corresppays"), 3);
    EXPECT_EQ(CountTerritoriesLeft(t.db.connection, t.import), 0);
}

TEST(TerritoryMatching, ApplyFailureRollsBack)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    t.line("T", {{"country_text", "France"}});
    QVector<TerritoryRow> rows = LoadTerritories(t.db.connection, t.import, kEmpty);
    rows[0].new_idpays = 250;
    // With the table out of reach, learning the text fails and the whole apply must fail with it.
    // The checks below want no country left on the line and no transaction left open on the
    // connection.
    t.db.connection.exec("ALTER TABLE corresppays RENAME TO corresppays_away");
    EXPECT_THROW(ApplyTerritories(t.db.connection, t.import, rows), db::DbError);
    t.db.connection.exec("ALTER TABLE corresppays_away RENAME TO corresppays");
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idpays IS NOT NULL"), 0);
    EXPECT_FALSE(t.db.connection.inTransaction());
}

TEST(CorrespondenceTables, SearchAndDelete)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    const int s = t.release("Album");
    const int ti = t.title("Chanson");
    const int a = t.code("idsupport", s, "UPC", "1", "DIS");
    // The provider differs from the first code's by case alone, which is enough to keep it out of
    // the "DIS" search. An empty provider finds both.
    t.code("idsupport", s, "REF", "2", "dis");
    t.code("idtitre", ti, "ISRC", "3", "DIS");
    t.line("S", {{"idsupport", s}, {"idcode", a}});
    EXPECT_EQ(readCorrespondenceCodes(t.db.connection, CorrespondenceKind::Releases, "").rowCount(), 2);
    const db::ResultSet r = readCorrespondenceCodes(t.db.connection, CorrespondenceKind::Releases, "DIS");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, "nom").toString(), "Album");
    EXPECT_EQ(readCorrespondenceCodes(t.db.connection, CorrespondenceKind::Titles, "DIS").rowCount(), 1);

    deleteCorrespondenceCode(t.db.connection, a);
    // Deleting a code empties the line's reference to it, but the line stays matched to its
    // release.
    EXPECT_EQ(t.text("SELECT idsupport||'/'||COALESCE(idcode::text,'-') FROM ventes"),
              QString::number(s) + "/-");

    t.db.connection.exec("INSERT INTO corresppays (pays, idpays) VALUES ('france', 250), ('x', NULL)");
    const db::ResultSet c = readCountryCorrespondences(t.db.connection);
    ASSERT_EQ(c.rowCount(), 2);
    // The row without a country comes first although it was inserted last.
    EXPECT_EQ(c.value(0, "cor_pays").toString(), "x");
    // "pays" is the name of the linked country, not the learned text, which is "france" in lower
    // case.
    EXPECT_EQ(c.value(1, "pays").toString(), "France");
    deleteCountryCorrespondence(t.db.connection, c.value(1, "id_corresppays").toInt());
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM corresppays"), 1);
}

} // namespace
