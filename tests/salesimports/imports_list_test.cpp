/*
 * Checks the imports list query and the actions on its rows against PostgreSQL: locking, rescaling
 * amounts to a new total, changing dates and un-importing. The simpler tests insert lines straight
 * into `ventes` through a fixture, call an action, then read the tables back as one string, so
 * that a single comparison covers several rows and columns. The test of an exact restore goes
 * through pre-import and validation instead, since it compares the state those steps leave behind.
 */
#include "SalesImportTestSupport.h"

#include "salesimports/ImportsList.h"
#include "salesimports/SalesImportValidation.h"
#include "salesimports/SalesMatching.h"
#include "tests/salesimports/MatchingTestSupport.h"
#include "tests/support/RecordingInteraction.h"

using namespace zelmo;
using namespace zelmo::salesimports;
namespace st = zelmo::salesimports::test;

namespace
{

// The list's row of an import: status, amounts, lock.
QString listRow(db::Connection &connection, int idImport)
{
    // Wraps the list's own query as a subselect and joins the columns into one string. concat()
    // skips a NULL where || would make the whole result NULL, so missing amounts show as adjacent
    // separators, as in "0/0/0|||t|VENTES". The casts are needed because PostgreSQL's round() with
    // a number of decimals takes numeric.
    return connection
        .selectValue(QStringLiteral(
                         "SELECT concat(status, '|', round(mnt::numeric, 2), '|', round(orimnt::numeric, 2), "
                         "'|', islocked, '|', type) FROM (") +
                         importsListSql() + QStringLiteral(") l WHERE idimport = :i"),
                     {{QStringLiteral("i"), Variant(idImport)}})
        .toString();
}

} // namespace

// The three counts: distinct unmatched country texts, distinct release keys,
// distinct title keys; locked imports show neither counts nor amounts.
TEST(ImportsList, StatusCountsDistinctUnmatchedKeysOfUnlockedImports)
{
    ZELMO_REQUIRE_PG();
    st::MatchingFixture f;
    // Which country it is does not matter: a line with `idpays` set is not counted as an unmatched
    // territory.
    const int pays = f.number("SELECT idpays FROM pays LIMIT 1");
    const int support = f.release(QStringLiteral("Album"));
    // Two country texts without a territory, each on many lines.
    for (int i = 0; i < 6; ++i)
        f.line("S", {{"country_text", i % 2 ? "Frankreich" : "Belgien"},
                     {"idsupport", support},
                     {"montant", 10.0},
                     {"originalamount", 5.0}});
    // Six lines but two texts, hence 2, while the amounts add up over the lines: 6 x 10 and 6 x 5.
    EXPECT_EQ(listRow(f.db.connection, f.import), "2/0/0|60.00|30.00|f|VENTES");

    // Two release lines of one tuple count once; a title line without a title, once.
    const int second = f.newImport();
    for (int i = 0; i < 2; ++i)
        f.line("S", {{"upc", "123"}, {"rcode1", "R1"}, {"title", "T"}, {"artists", "A"}, {"idpays", pays}},
               second);
    f.line("S", {{"upc", "124"}, {"idpays", pays}}, second);
    f.line("T", {{"isrc", "FRX"}, {"idpays", pays}, {"idsupport", support}}, second);
    // The release keys are the UPC 123 pair and the 124 line. The title line already has its
    // release, so it adds to the third count alone. No line carries an amount, and the totals stay
    // empty instead of showing 0.00.
    EXPECT_EQ(listRow(f.db.connection, second), "0/2/1|||f|VENTES");

    const int complete = f.newImport();
    f.line("S", {{"idpays", pays}, {"idsupport", support}, {"montant", 1.5}, {"originalamount", 1.5}},
           complete);
    EXPECT_EQ(listRow(f.db.connection, complete), "0/0/0|1.50|1.50|f|VENTES");

    // The last argument is the state the row is in, not the one wanted: false locks the import,
    // true unlocks it. Unlocking brings back the same counts and amounts, so the lock hides them
    // without altering the lines.
    ToggleLockRow(f.db.connection, f.import, false);
    EXPECT_EQ(listRow(f.db.connection, f.import), "0/0/0|||t|VENTES");
    ToggleLockRow(f.db.connection, f.import, true);
    EXPECT_EQ(listRow(f.db.connection, f.import), "2/0/0|60.00|30.00|f|VENTES");

    // Newest first.
    const db::ResultSet all = f.db.connection.exec(importsListSql());
    // Three imports: the fixture's own and the two added here. Column 0 holds the import's id.
    ASSERT_EQ(all.rowCount(), 3);
    EXPECT_EQ(all.value(0, 0).toInt(), complete);
    EXPECT_EQ(all.value(2, 0).toInt(), f.import);
}

// The factor is the new total over the sum of `originalamount`, here 1500 / (600 + 400) = 1.5,
// with dollars and euros added as plain numbers. It gives `montant` from `originalamount` (600 to
// 900) and `ppd` from `originalppd` (2 to 3); the earlier `montant` of 1 plays no part.
TEST(ImportsList, CounterValueScalesEveryLineWhateverItsCurrency)
{
    ZELMO_REQUIRE_PG();
    st::MatchingFixture f;
    f.line("S", {{"originalamount", 600.0}, {"originalppd", 2.0}, {"montant", 1.0}, {"currency", "USD"}});
    f.line("S", {{"originalamount", 400.0}, {"originalppd", 4.0}, {"montant", 1.0}, {"currency", "EUR"}});
    ASSERT_TRUE(changeCounterValue(f.db.connection, f.import, *Money::parse("1500")));
    EXPECT_EQ(f.text("SELECT string_agg(concat(montant, '/', ppd), ' ' ORDER BY idvente) FROM ventes"),
              "900/3 600/6");

    // A zero total is refused and changes nothing.
    const int empty = f.newImport();
    // With original amounts adding up to 0 there is no factor to compute. The 7 is unrelated to
    // the original amount, so any rewrite of the line would show.
    f.line("S", {{"originalamount", 0.0}, {"montant", 7.0}}, empty);
    EXPECT_FALSE(changeCounterValue(f.db.connection, empty, *Money::parse("10")));
    EXPECT_EQ(f.number("SELECT montant FROM ventes WHERE idimport = :i", {{"i", empty}}), 7);
    // The refusal must not leave a transaction open on the connection, which later calls share.
    EXPECT_FALSE(f.db.connection.inTransaction());
}

// The two selections overlap on the second import, so the three imports show a sales date change
// alone, both changes, and an origin date change alone.
TEST(ImportsList, DateChangesTouchOnlyTheSelectedImports)
{
    ZELMO_REQUIRE_PG();
    st::MatchingFixture f;
    const int second = f.newImport();
    const int third = f.newImport();
    for (int id : {f.import, second, third})
        f.line("S",
               {{"datevente", QStringLiteral("2024-01-31")}, {"dateorigin", QStringLiteral("2023-12-31")}},
               id);

    changeSalesDate(f.db.connection, {f.import, second}, QDate(2024, 6, 30));
    changeOriginDate(f.db.connection, {second, third}, QDate(2022, 1, 1));
    // The sales date is written to the import and to its lines, the origin date to the lines.
    // concat_ws() drops NULLs: the third import never received a date of its own, so its group has
    // two parts instead of three.
    EXPECT_EQ(f.text("SELECT string_agg(concat_ws('/', i.datevente, v.datevente, v.dateorigin), ' ' "
                     "ORDER BY i.idimport) FROM imports i JOIN ventes v USING (idimport)"),
              "2024-06-30/2024-06-30/2023-12-31 2024-06-30/2024-06-30/2022-01-01 2024-01-31/2022-01-01");
}

namespace
{

// Carries a CSV file through pre-import and validation to a stored import. `host` must stay
// declared before `pre`, which is built with it, as members are initialised in order of
// declaration.
struct UnimportFixture : st::SalesImportFixture {
    SalesPreImportHost host;
    SalesPreImport pre{db.connection, host};
    std::vector<SalesImportFile> files;

    // Hashes whole rows cast to text, so a change in any column of either table shows. Ordering by
    // key keeps the result independent of the physical order of rows, which updates can change.
    QString checksum()
    {
        return text(QStringLiteral(
            "SELECT md5(concat((SELECT string_agg(v::text, ',' ORDER BY idvente) FROM ventes v), '#', "
            "(SELECT string_agg(i::text, ',' ORDER BY idimport) FROM imports i)))"));
    }
    // Returns the id of the import made from one file, or -1 when the pre-import fails or the
    // validation creates nothing. Callers assert that the id is above 0 before using it.
    int validate(const QString &name)
    {
        files = SalesImportFixture::files({path(name)});
        if (pre.RunPreImport(settings(), files) != importengine::prsOk)
            return -1;
        SalesValidationSettings v;
        v.iddistributeur = distributor;
        v.definitionName = QStringLiteral("Test ventes et retours");
        v.saleDate = QDate(2024, 3, 31);
        // Token and starting state belong to the run just made, so they are read after
        // RunPreImport; values from an earlier run would not describe the current temporary table.
        v.tmpTableToken = pre.tmpTableToken();
        v.importsAtStart = pre.importsAtStart();
        const auto created = ValidateImport(db.connection, v, files);
        return created.empty() ? -1 : created.front().idimport;
    }
};

} // namespace

// An import validated, matched and un-imported leaves `ventes` and `imports`
// as they were before; what matching registered stays.
TEST(ImportsList, UnimportRestoresSalesAndImportsExactly)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::RecordingInteraction interaction;
    UnimportFixture t;
    st::writeCsv(t.path(QStringLiteral("a.csv")), {st::kHeader, st::line("FRAAA2400001", 1, 10)});
    st::writeCsv(t.path(QStringLiteral("b.csv")), {st::kHeader, st::line("FRAAA2400002", 2, 20)});
    const int first = t.validate(QStringLiteral("a.csv"));
    ASSERT_GT(first, 0);
    // Taken with the first import in place, so the comparison also shows that un-importing the
    // second leaves another import's rows alone.
    const QString before = t.checksum();

    const int second = t.validate(QStringLiteral("b.csv"));
    ASSERT_GT(second, 0);
    // The title and its ISRC code are inserted by hand to give the line of b.csv something to
    // match; neither table is part of the checksum.
    const int titre =
        t.db.connection.selectValue(QStringLiteral("INSERT INTO titres (nom) VALUES ('T') RETURNING idtitre"))
            .toInt();
    t.db.connection.exec(QStringLiteral("INSERT INTO codes (idtitre, codetype, code, provider) "
                                        "VALUES (:t, 'ISRC', 'FRAAA2400002', 'DIS')"),
                         {{QStringLiteral("t"), Variant(titre)}});
    MatchTitlesAuto(t.db.connection, readMatchingImport(t.db.connection, second));
    ASSERT_NE(t.checksum(), before);

    unimportSales(t.db.connection, second);
    EXPECT_EQ(t.checksum(), before);
    EXPECT_EQ(t.number(QStringLiteral("SELECT count(*) FROM codes WHERE code = 'FRAAA2400002'")), 1);
}

// A failure of the second delete leaves the lines and the import in place.
TEST(ImportsList, UnimportIsOneTransaction)
{
    ZELMO_REQUIRE_PG();
    st::MatchingFixture f;
    f.line("S", {{"montant", 1.0}});
    // Lets the lines be deleted but raises an error when the row of `imports` follows. The lines
    // can then survive only if their deletion is rolled back with it.
    f.db.connection.execScript(
        QStringLiteral("CREATE FUNCTION refuse_import_delete() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$BEGIN RAISE EXCEPTION 'refused'; END$$; "
                       "CREATE TRIGGER refuse_import_delete BEFORE DELETE ON imports FOR EACH ROW "
                       "EXECUTE FUNCTION refuse_import_delete();"));
    EXPECT_ANY_THROW(unimportSales(f.db.connection, f.import));
    EXPECT_EQ(f.number("SELECT count(*) FROM ventes WHERE idimport = :i", {{"i", f.import}}), 1);
    EXPECT_EQ(f.number("SELECT count(*) FROM imports WHERE idimport = :i", {{"i", f.import}}), 1);
    EXPECT_FALSE(f.db.connection.inTransaction());
}
