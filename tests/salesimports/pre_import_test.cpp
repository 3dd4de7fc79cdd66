#include "SalesImportTestSupport.h"

#include "appcore/startup/RoleName.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesImportGuard.h"
#include "salesimports/SalesPreImport.h"
#include "tests/support/RecordingInteraction.h"

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

struct Host : SalesPreImportHost {
    QStringList statuses;
    int abortAtEvent = -1;
    int events = 0;
    void status(const QString &s) override { statuses << s; }
    void processEvents() override { ++events; }
    bool abortRequested() override { return abortAtEvent >= 0 && events >= abortAtEvent; }
};

QStringList column(db::Connection &c, const QString &sql)
{
    QStringList out;
    const db::ResultSet r = c.execScript(sql);
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList cells;
        for (int j = 0; j < r.columnCount(); ++j)
            cells << r.value(i, j).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// A two-sheet workbook and a text file: every line lands in tmpventes in read
// order, named by file, sheet, sub-sheet and zone; totals per file and sheet.
TEST(SalesPreImport, WorkbookAndTextInReadOrder)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    writeWorkbook(t.path("a.xlsx"),
                  {{"Ventes", {kHeader, line("FRAAA2400001", 2, 1.5), line("FRAAA2400002", 1, 0.25)}},
                   {"Bonus", {kHeader, line("FRAAA2400003", 3, 2)}}});
    writeCsv(t.path("b.csv"), {kHeader, line("FRAAA2400004", 4, 10), line("FRAAA2400005", 5, 20)});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("a.xlsx"), t.path("b.csv")});
    ASSERT_EQ(pre.RunPreImport(t.settings(), files), importengine::prsOk)
        << pre.log().join('\n').toStdString();

    EXPECT_EQ(column(t.db.connection,
                     "SELECT idvente, isrc, tmpzoneid, linenumber FROM tmpventes ORDER BY idvente"),
              QStringList({"1|FRAAA2400001|0|Ventes|0|Ventes|2", "2|FRAAA2400002|0|Ventes|0|Ventes|3",
                           "3|FRAAA2400003|0|Bonus|0|Ventes|2", "4|FRAAA2400004|1||0|Ventes|2",
                           "5|FRAAA2400005|1||0|Ventes|3"}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_DOUBLE_EQ(files[0].Montant, 3.75);
    EXPECT_DOUBLE_EQ(files[1].Montant, 30);
    EXPECT_EQ(files[0].filenumber, 0);
    EXPECT_EQ(files[1].filenumber, 1);
    EXPECT_EQ(files[0].ActiveZones, QStringLiteral("Ventes"));
    ASSERT_EQ(pre.tabs().size(), 2u);
    EXPECT_EQ(pre.tabs()[0].name, QStringLiteral("Ventes"));
    EXPECT_EQ(pre.tabs()[0].idFile, 1);
    EXPECT_DOUBLE_EQ(pre.tabs()[0].amount, 1.75);
    EXPECT_DOUBLE_EQ(pre.tabs()[1].amount, 2);
    EXPECT_TRUE(ownsTmpTable(t.db.connection, pre.tmpTableToken()));
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("Transfert au serveur")));
    EXPECT_EQ(host.statuses.last(), QStringLiteral("Import terminé"));
    EXPECT_TRUE(pre.log().contains(
        QStringLiteral("Filtre: Test ventes et retours (%1)").arg(t.settings().definitionFile)));
}

// Post rules: sale dates, title/release fallbacks, code types, original values.
TEST(SalesPreImport, RecordRules)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    std::vector<Cell> noDate = line("FRAAA2400001", 1, 1, "", "");
    std::vector<Cell> old = line("FRAAA2400002", 1, 1, "", "1949-12-31");
    std::vector<Cell> titleLess = {"FRAAA2400003", "", "Album X", "", "Groupe", "T", 1.0, 2.0, "",
                                   "2024-02-01",   "", "",        0.5};
    std::vector<Cell> release = {"FRAAA2400004", "Single", "", "Solo", "", "S", 1.0, 2.0, "",
                                 "2024-02-01",   "R-9",    "", 0.5};
    writeCsv(t.path("r.csv"), {kHeader, noDate, old, titleLess, release});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("r.csv")});
    ASSERT_EQ(pre.RunPreImport(t.settings(), files), importengine::prsOk)
        << pre.log().join('\n').toStdString();
    EXPECT_EQ(column(t.db.connection, "SELECT datevente, title, artists, releasetitle, releaseartists, "
                                      "COALESCE(rcode1,'-'), rcode1type, "
                                      "originalamount, originalppd FROM tmpventes ORDER BY idvente"),
              QStringList({"2024-03-31|Titre FRAAA2400001|Artiste|Album||-|REF|1|1",
                           "2024-03-31|Titre FRAAA2400002|Artiste|Album||-|REF|1|1",
                           "2024-02-01|Album X|Groupe|Album X|Groupe|-|REF|2|0.5",
                           "2024-02-01|Single|Solo|Single|Solo|R-9|REF|2|0.5"}));

    // Debug lines reach the log only when asked for.
    EXPECT_FALSE(pre.log().join('\n').contains(QStringLiteral("POST/sales")));
    auto settings = t.settings();
    settings.forceSalesDates = true;
    settings.debugMessages = true;
    ASSERT_EQ(pre.RunPreImport(settings, files), importengine::prsOk);
    EXPECT_TRUE(pre.log().contains(QStringLiteral("2: POST/sales : Ventes #1")));
    EXPECT_EQ(t.text("SELECT string_agg(DISTINCT datevente::TEXT, ',') FROM tmpventes"),
              QStringLiteral("2024-03-31"));
}

// A zone found invalid loses its lines, in a sheet as in a text file; the
// totals follow, and same-named sheets of two files keep their own totals.
TEST(SalesPreImport, InvalidZonesAndSheetTotals)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    auto withReturn = [](std::vector<Cell> l, const Cell &qty, double amount) {
        l[13] = qty;
        l[14] = amount;
        return l;
    };
    writeWorkbook(t.path("a.xlsx"), {{"Ventes",
                                      {kHeader, withReturn(line("FRAAA2400001", 2, 5), -1.0, -1),
                                       withReturn(line("FRAAA2400002", 1, 3), std::string("n/a"), -7)}}});
    writeWorkbook(t.path("b.xlsx"),
                  {{"Ventes", {kHeader, withReturn(line("FRAAA2400003", 1, 4), -2.0, -2)}}});
    writeCsv(t.path("c.csv"), {kHeader, withReturn(line("FRAAA2400004", 1, 6), std::string("?"), -3)});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("a.xlsx"), t.path("b.xlsx"), t.path("c.csv")});
    ASSERT_EQ(pre.RunPreImport(t.settings(), files), importengine::prsOk)
        << pre.log().join('\n').toStdString();

    EXPECT_EQ(pre.zonesAVirer(), QStringList({"0|Ventes|0|Retours", "2||0|Retours"}));
    EXPECT_EQ(column(t.db.connection, "SELECT tmpzoneid, montant FROM tmpventes ORDER BY idvente"),
              QStringList({"0|Ventes|0|Ventes|5", "0|Ventes|0|Ventes|3", "1|Ventes|0|Ventes|4",
                           "1|Ventes|0|Retours|-2", "2||0|Ventes|6"}));
    EXPECT_DOUBLE_EQ(files[0].Montant, 8);
    EXPECT_DOUBLE_EQ(files[1].Montant, 2);
    EXPECT_DOUBLE_EQ(files[2].Montant, 6);
    ASSERT_EQ(pre.tabs().size(), 2u);
    EXPECT_DOUBLE_EQ(pre.tabs()[0].amount, 8);
    EXPECT_DOUBLE_EQ(pre.tabs()[1].amount, 2);
    EXPECT_TRUE(pre.log().contains(QStringLiteral("  Zone à virer : 0|Ventes|0|Retours")));
    EXPECT_TRUE(pre.log().contains(QStringLiteral("Suppression de la zone \"2||0|Retours\"")));
}

// Values that cannot be read and codes too long for their column are errors
// of their line, kept with the file and line and named in the report; the
// line keeps no value there (a code is never cut). A file where no sheet
// found its headers is an error of the file, though the run succeeds.
TEST(SalesPreImport, LineAndFileErrors)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    std::vector<Cell> badAmount = line("FRAAA2400002", 1, 0);
    badAmount[7] = std::string("1.234,56");
    writeCsv(t.path("a.csv"),
             {kHeader, line("FRAAA2400001", 1, 1), badAmount, line("FRAAA24000031234", 1, 3)});
    writeWorkbook(t.path("b.xlsx"), {{"Résumé", {{"Total", 12.0}}}, {"Autre", {{"rien"}}}});
    writeWorkbook(t.path("c.xlsx"),
                  {{"Résumé", {{"Total", 12.0}}}, {"Ventes", {kHeader, line("FRAAA2400004", 1, 4)}}});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("a.csv"), t.path("b.xlsx"), t.path("c.xlsx")});
    ASSERT_EQ(pre.RunPreImport(t.settings(), files), importengine::prsOk)
        << pre.log().join('\n').toStdString();

    QStringList errors;
    for (const SalesLineError &e : pre.lineErrors())
        errors << e.text();
    EXPECT_EQ(
        errors,
        QStringList({t.path("a.csv") + ": Ligne 3, champ amount : \"1.234,56\" n'est pas une valeur valide",
                     t.path("a.csv") +
                         ": Ligne 4, champ isrc : \"FRAAA24000031234\" dépasse les 12 caractères de la "
                         "colonne isrc",
                     t.path("b.xlsx") + ": En-têtes non trouvés"}));
    EXPECT_EQ(pre.lineErrors()[1].line, 4);
    EXPECT_EQ(column(t.db.connection, "SELECT COALESCE(isrc,'-'), COALESCE(montant::TEXT,'-') FROM tmpventes "
                                      "ORDER BY idvente"),
              QStringList({"FRAAA2400001|1", "FRAAA2400002|-", "-|3", "FRAAA2400004|4"}));
    EXPECT_EQ(files[0].ErrorMessage,
              QStringLiteral("Ligne 3, champ amount : \"1.234,56\" n'est pas une valeur valide"));
    EXPECT_EQ(files[1].ErrorMessage, QStringLiteral("En-têtes non trouvés"));
    // c.xlsx found its headers on its second sheet: no error of the file.
    EXPECT_EQ(files[2].sha256.size(), 64);
    EXPECT_NE(files[2].sha256, files[1].sha256);
}

// A run that does not succeed loads nothing and leaves the table unowned;
// a stop asked by the window ends the run as a user abort.
TEST(SalesPreImport, FailedAndInterruptedRuns)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    writeCsv(t.path("x.csv"), {{"Autre", "chose"}, {"1", "2"}});
    writeCsv(t.path("ok.csv"), {kHeader, line("FRAAA2400001", 1, 1), line("FRAAA2400002", 1, 1)});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("x.csv")});
    EXPECT_EQ(pre.RunPreImport(t.settings(), files), importengine::prsHeadersNotFound);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM tmpventes"), 0);
    EXPECT_FALSE(ownsTmpTable(t.db.connection, pre.tmpTableToken()));

    host.abortAtEvent = 3;
    auto okFiles = SalesImportFixture::files({t.path("ok.csv")});
    EXPECT_EQ(pre.RunPreImport(t.settings(), okFiles), importengine::prsUserAbort);

    // A faulty definition is an error; the log keeps what was written.
    auto settings = t.settings();
    settings.definitionFile = t.path("missing.zelmosalesfilter");
    host.abortAtEvent = -1;
    EXPECT_ANY_THROW(pre.RunPreImport(settings, okFiles));
    EXPECT_FALSE(SalesImportRunLock::isHeld());
}

// tmpventes is made under the owner role; a role that cannot be taken ends
// the run with its message instead of going on with a stale table.
TEST(SalesPreImport, PrepareTmpDbFailureEndsTheRun)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    writeCsv(t.path("ok.csv"), {kHeader, line("FRAAA2400001", 1, 1)});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("ok.csv")});
    auto settings = t.settings();
    settings.ownerRole = QStringLiteral("\"no such role\"");
    try {
        pre.RunPreImport(settings, files);
        FAIL() << "no error";
    } catch (const SalesImportError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erreur sur SET ROLE \"no such role\" : ")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(t.db.connection.inTransaction());
    settings.ownerRole = quotedRoleName(zelmo::test::pgServer().user);
    EXPECT_EQ(pre.RunPreImport(settings, files), importengine::prsOk);
}

// A definition that loads its records back at the end of the file and saves
// them again reaches the lines kept for the load: the shares land in tmpventes.
TEST(SalesPreImport, ScriptsReloadAndResaveLines)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files(
        {zelmo::test::fixturePath(QStringLiteral("import/script_reload_share/statement.csv"))});
    auto settings = t.settings();
    settings.definitionFile =
        zelmo::test::fixturePath(QStringLiteral("import/script_reload_share/definition.xml"));
    ASSERT_EQ(pre.RunPreImport(settings, files), importengine::prsOk) << pre.log().join('\n').toStdString();
    EXPECT_EQ(column(t.db.connection,
                     "SELECT isrc, qte, montant, originalamount, issynchro FROM tmpventes ORDER BY idvente"),
              QStringList(
                  {"FRXYZ2400001|3|75|75|True", "FRXYZ2400002|1|25|25|True", "FRXYZ2400003|4|100|100|True"}));
    EXPECT_DOUBLE_EQ(files[0].Montant, 200);
}

// A "|" or a "%" in a sheet's name changes neither the lines' identifiers nor
// which sheet a total goes to.
TEST(SalesPreImport, SheetNamesWithSeparators)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    writeWorkbook(t.path("a.xlsx"), {{"Promo|1", {kHeader, line("FRAAA2400001", 1, 2)}},
                                     {"50%2", {kHeader, line("FRAAA2400002", 1, 3)}}});
    Host host;
    SalesPreImport pre(t.db.connection, host);
    auto files = SalesImportFixture::files({t.path("a.xlsx")});
    ASSERT_EQ(pre.RunPreImport(t.settings(), files), importengine::prsOk)
        << pre.log().join('\n').toStdString();
    EXPECT_EQ(column(t.db.connection, "SELECT tmpzoneid FROM tmpventes ORDER BY idvente"),
              QStringList({"0|Promo|1|0|Ventes", "0|50%2|0|Ventes"}));
    ASSERT_EQ(pre.tabs().size(), 2u);
    EXPECT_DOUBLE_EQ(pre.tabs()[0].amount, 2);
    EXPECT_DOUBLE_EQ(pre.tabs()[1].amount, 3);
    EXPECT_DOUBLE_EQ(files[0].Montant, 5);
}
