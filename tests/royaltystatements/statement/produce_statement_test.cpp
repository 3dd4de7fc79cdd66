// Statements of the "Label Un" first quarter produced as PDF files and read
// back: file names, pages, fonts, the settlement figures to the cent.
#include "royaltystatements/statement/ProduceStatement.h"
#include "royaltystatements/statement/StatementData.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/royaltystatements/support/StatementTool.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Runs statements end to end against a scratch database and checks what a reader of the PDF would
// see. SetUp fills the work tables for payees 1 and 2 and prepares one set of options; a test then
// adjusts rows or options, calls ProduceStatement, StatementData::load or the command line tool,
// and reads the result back as text, page orientations or table values. The work tables are the
// shared state: a test that changes contracts or loads another fixture must call
// processdecomptesNew again before the new figures appear. Files go to a temporary folder, and
// messages meant for the user are collected in the recording interaction.
class ProduceStatementTest : public test::LabelUnTest
{
protected:
    void SetUp() override
    {
        test::LabelUnTest::SetUp();
        // The base set-up can end without a connection, and the statements below dereference conn.
        if (!conn)
            return;
        // The false makes the setting last for the whole session instead of one transaction, so
        // later statements on this connection still see it. The 7 has to agree with
        // options.idCalculation below.
        conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '7', false)"));
        // Fills the work tables for payees 1 and 2. The closing date 2024-03-31 is the one that
        // comes back as 20240331 in the file names.
        conn->exec(
            QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
        // The options keep a pointer to the fixture's recorder, so copies of the options, such as
        // the one in the failure test, report to the same message list.
        options.interaction = &interaction;
        options.idCalculation = 7;
        options.exportFolder = dir.path();
        options.subtitle = QStringLiteral("1er trimestre 2024");
        options.subtitleEn = QStringLiteral("First quarter 2024");
        options.mode = QStringLiteral("Détaillé");
        // Both optional pages are on by default here; tests that count pages or search for a price
        // switch them off first.
        options.showSummary = true;
        options.viewPeriods = true;
    }
    // Sets just the two keys. The names in the expected file names therefore come from the
    // database and not from this row.
    StatementRow payee(int id)
    {
        StatementRow r;
        r.idsociete = 1;
        r.idbeneficiaire = id;
        return r;
    }
    // Rebuilds the expected path independently of the production template. Payee 2 gives "Label Un
    // - 20240331 - Artiste B - B [2].pdf". Any id other than 1 gets B's names, so tests on other
    // payees spell out their own path or search the folder.
    QString pdfOf(int id)
    {
        const QString artist = id == 1 ? QStringLiteral("Artiste A") : QStringLiteral("Artiste B");
        const QString name = id == 1 ? QStringLiteral("A") : QStringLiteral("B");
        // The two-argument arg() fills %1 and %2 in one pass, so a name holding a percent sign
        // could not be mistaken for a place marker; the second call then fills %3.
        return dir.filePath(
            QStringLiteral("Label Un - 20240331 - %1 - %2 [%3].pdf").arg(artist, name).arg(id));
    }

    // The folder and its PDFs are deleted with the fixture object. As googletest builds a new
    // fixture for each test, no test finds files of another.
    QTemporaryDir dir;
    StatementOptions options;
    test::RecordingInteraction interaction;
};

} // namespace

TEST_F(ProduceStatementTest, WritesEachPayeesStatementWithItsPages)
{
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        // The last argument picks the outcome: 'P' leaves a file in the export folder, while 'M',
        // used further down, also queues a mail task.
        ProduceStatement(*conn, options, payee(id), QLatin1Char('P'));
        const QString pdf = pdfOf(id);
        // Stops here when the file is absent, since the reads below would all fail for the same
        // reason; the folder listing shows under which name it was written instead.
        ASSERT_TRUE(QFile::exists(pdf)) << QDir(dir.path()).entryList().join(QLatin1Char('|')).toStdString();
        // One letter per page in page order, P for portrait and L for landscape.
        const QString kinds = test::pdfOrientations(pdf);
        // Settlement (portrait), summary (landscape), periods (portrait), then the detail pages.
        ASSERT_GE(kinds.size(), 4);
        // Only the first four pages are fixed, because the number of detail pages depends on the
        // data.
        EXPECT_TRUE(kinds.startsWith(QLatin1String("PLPL"))) << kinds.toStdString();
        EXPECT_TRUE(test::pdfFontsNotEmbedded(pdf).isEmpty());
        const QString info = test::pdfInfo(pdf);
        EXPECT_EQ(test::pdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Royalty statement"));
        // The subtitle is looked for in the output of the -meta option, so it has to be part of
        // the file's metadata and not just of the printed text.
        EXPECT_TRUE(
            test::pdfInfo(pdf, {QStringLiteral("-meta")}).contains(QStringLiteral("1er trimestre 2024")));
        const QString text = test::pdfText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String("Royalty summary"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("Contract total")));
        EXPECT_TRUE(text.contains(QLatin1String("IncludedPeriods")));
        // C1 holds five of P1's eleven titles: its project names them.
        EXPECT_TRUE(text.contains(QLatin1String("Titles : T1, T2, T3, T4, T5"))) << text.toStdString();
        // The two charts of the summary page, as images of that page.
        const QStringList images =
            test::popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                .split(QLatin1Char('\n'));
        int onSummary = 0;
        // pdfimages -list prints two heading lines before its rows, which mid(2) skips. Rows are
        // padded to align, so simplified() brings the page number to the front, and the space
        // after the 2 keeps pages 20 to 29 out of the count.
        for (const QString &l : images.mid(2))
            if (l.simplified().startsWith(QLatin1String("2 ")))
                ++onSummary;
        EXPECT_EQ(onSummary, 2) << images.join(QLatin1Char('\n')).toStdString();
    }
    // Checked after both payees, so a successful run must not show the user a single message.
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('|')).toStdString();

    // Only the settlement and detail pages when both options are off; a second run writes over the first.
    options.showSummary = false;
    options.viewPeriods = false;
    ProduceStatement(*conn, options, payee(1), QLatin1Char('P'));
    const QString kinds = test::pdfOrientations(pdfOf(1));
    EXPECT_TRUE(kinds.startsWith(QLatin1String("PL"))) << kinds.toStdString();
    // Skips the settlement page, then requires that no portrait page follows: a periods page left
    // in would show up as a second P.
    EXPECT_FALSE(kinds.mid(1).contains(QLatin1Char('P'))) << kinds.toStdString();
    EXPECT_FALSE(test::pdfText(pdfOf(1)).contains(QLatin1String("IncludedPeriods")));
}

// Compares the loaded statement with sums taken directly from tmpbenef, so a contract row lost or
// counted twice while loading changes a total and fails the test.
TEST_F(ProduceStatementTest, SettlementFiguresMatchTheWorkTablesToTheCent)
{
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        StatementRequest q;
        q.idsociete = 1;
        q.idbeneficiaire = id;
        const StatementData d = StatementData::load(*conn, q);
        Money share, positive;
        for (const StatementContractRow &r : d.contractRows) {
            share += r.benefshare;
            // Positive balances alone make up the amount due; a negative one is not set off
            // against them. Balances of 100 and -40 give 100, not 60.
            if (r.nsolde > Money())
                positive += r.nsolde;
        }
        // The expression is pasted into the SQL text because it is a piece of query, while the
        // payee goes in as a bound value. The coalesce matters for the filtered sum, which is NULL
        // when the payee has no positive balance.
        const auto sql = [&](const char *expr) {
            return conn
                ->selectValue(
                    QStringLiteral("SELECT coalesce(%1, 0)::numeric FROM tmpbenef WHERE idbeneficiaire = :b "
                                   "AND idsoc = 1")
                        .arg(QString::fromLatin1(expr)),
                    {{QStringLiteral("b"), id}})
                .toMoney();
        };
        EXPECT_EQ(share, sql("sum(benefshare)"));
        EXPECT_EQ(positive, sql("sum(nsolde) FILTER (WHERE nsolde > 0)"));
        // This is the figure the settlement page starts from, so taxes, threshold and net total
        // all rest on it.
        EXPECT_EQ(d.settlementInput.totdu, positive);
    }
}

TEST_F(ProduceStatementTest, FailuresWriteNothingAndKeepTheOldFile)
{
    // An export folder that does not exist: shown, thrown, nothing written.
    StatementOptions missing = options;
    // A path inside the temporary folder that nothing creates, so the failure does not depend on
    // the machine running the test.
    missing.exportFolder = dir.filePath(QStringLiteral("absent"));
    EXPECT_THROW(ProduceStatement(*conn, missing, payee(1), QLatin1Char('P')), std::exception);
    // Exactly one message: the failure reaches the user once and is thrown to the caller as well.
    EXPECT_EQ(interaction.messages.size(), 1);

    // The old statement stays when the work tables hold no run.
    {
        // The inner block ends the life of this QFile, which closes it and puts "old" on disk
        // before ProduceStatement runs.
        QFile old(pdfOf(1));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Without a row in tmpcalcul there is no run to print. The call has to stop before it touches
    // the existing file, which the read below confirms.
    conn->exec(QStringLiteral("DELETE FROM tmpcalcul"));
    EXPECT_THROW(ProduceStatement(*conn, options, payee(1), QLatin1Char('P')), std::exception);
    QFile old(pdfOf(1));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // Takes the last message because the missing folder above has already left one in the same
    // list.
    EXPECT_TRUE(interaction.messages.last().contains(QStringLiteral("Aucun calcul")));
}

// Needs no database. The values are given by position, so a field added or moved in
// StatementFileNameValues shifts them; the "XXXX" value has no place in the expected name.
TEST(StatementFileNameTest, ExpandsAndSanitizes)
{
    const StatementFileNameValues v{QStringLiteral("Payee A"),   QStringLiteral("42"),
                                    QStringLiteral("Label One"), QStringLiteral("Artist B"),
                                    QStringLiteral("XXXX"),      QStringLiteral("20230630")};
    EXPECT_EQ(ExpandStatementFileName(QString::fromLatin1(kStatementFileNameTemplate), v),
              QStringLiteral("Label One - 20230630 - Artist B - Payee A [42]"));
    StatementFileNameValues w = v;
    // An empty artist leaves its separators standing, hence the two spaces between the dashes. The
    // payee without contracts further down gets a file name of the same shape.
    w.nomartiste.clear();
    EXPECT_EQ(ExpandStatementFileName(QString::fromLatin1(kStatementFileNameTemplate), w),
              QStringLiteral("Label One - 20230630 -  - Payee A [42]"));
}

using test::runStatementTool;
using ToolRun = test::StatementToolRun;

// Checks the exit codes a calling script depends on: 0 when the PDF is written, 1 when the payee
// cannot be produced, 2 when required arguments are missing.
TEST_F(ProduceStatementTest, CommandLineWritesTheStatementOrNothing)
{
    // The tool is given the scratch database by name and prints the run that SetUp left in the
    // work tables there.
    const QString db = scratch->database.name();
    const QString pdf = dir.filePath(QStringLiteral("b.pdf"));
    ToolRun run =
        runStatementTool(db, {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--payee"),
                              QStringLiteral("2"), QStringLiteral("--out"), pdf, QStringLiteral("--mode"),
                              QStringLiteral("compact"), QStringLiteral("--english")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Settlement and detail make two pages at the least.
    EXPECT_GE(test::pdfPageCount(pdf), 2);
    EXPECT_TRUE(test::pdfText(pdf).contains(QLatin1String("Royalty summary")));

    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    run = runStatementTool(db, {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--payee"),
                                QStringLiteral("99"), QStringLiteral("--out"), none});
    EXPECT_EQ(run.exitCode, 1);
    // The error text must name the payee asked for, and no file may be left at the requested path.
    EXPECT_TRUE(run.err.contains(QStringLiteral("99"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    // Neither --company nor --out is given, so the call is refused as a usage error, distinct from
    // the 1 of a payee that fails.
    EXPECT_EQ(runStatementTool(db, {QStringLiteral("--payee"), QStringLiteral("2")}).exitCode, 2);
}

// On a database where the program never started, the command line prints the
// shipped translations, and mends a row an earlier print left holding its key.
TEST_F(ProduceStatementTest, CommandLinePrintsTheShippedTranslations)
{
    const QString db = scratch->database.name();
    // Empties the table first, so whatever translation appears in the PDF must have been supplied
    // during the tool's own run.
    conn->exec(QStringLiteral("DELETE FROM translations"));
    // A row whose translation equals its token: the state to be mended. If it counted as a real
    // translation, the English words would be printed.
    conn->exec(QStringLiteral("INSERT INTO translations (language, context, token, translation)"
                              " VALUES ('lo', 'Statement', 'Royalty summary', 'Royalty summary')"));
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    // Without --english, unlike the test before, so the labels come out in French.
    const ToolRun run =
        runStatementTool(db, {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--payee"),
                              QStringLiteral("1"), QStringLiteral("--out"), pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Arrêté de compte"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Royalty summary")));
    EXPECT_FALSE(text.contains(QLatin1String("Settlement of account for")));
    // string_agg also proves there is a single row: a second one added beside the mended row would
    // give the text twice with a bar between.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(translation, '|') FROM translations"
                                   " WHERE language = 'lo' AND token = 'Royalty summary'")),
              QStringLiteral("Arrêté de compte"));
    // Counts rows that still repeat their own key for three common labels; a token with no row at
    // all does not add to the count.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM translations WHERE language = 'lo'"
                                   " AND context = 'Statement' AND translation = token"
                                   " AND token IN ('Contract', 'Balance', 'Totals')")),
              QStringLiteral("0"));
}

// Follows the mail path: the PDF is written to the export folder, then one task carries the same
// bytes, the bare file name and a subject in the payee's language.
TEST_F(ProduceStatementTest, MailQueuesTheWrittenPdfWithTheEnglishSubject)
{
    // Language and address are set both in the table and in the row passed to ProduceStatement, so
    // the two sources agree whichever is read.
    conn->exec(QStringLiteral("UPDATE beneficiaires SET enanglais = true, email = 'b@artist.example' "
                              "WHERE idbeneficiaire = 2"));
    StatementRow row = payee(2);
    row.nom = QStringLiteral("B");
    row.email = QStringLiteral("b@artist.example");
    row.enanglais = true;
    ProduceStatement(*conn, options, row, QLatin1Char('M'));
    QFile pdf(pdfOf(2));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Established first, because the queries below read a single value and would be ambiguous with
    // more than one task.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tasks")), QStringLiteral("1"));
    // Compares the stored attachment with the file on disk byte for byte, through hex so that
    // binary data can be compared as text.
    EXPECT_EQ(value(QStringLiteral("SELECT encode(attachment2, 'hex') FROM tasks")),
              QString::fromLatin1(pdf.readAll().toHex()));
    EXPECT_EQ(value(QStringLiteral("SELECT attachment2filename FROM tasks")), QFileInfo(pdfOf(2)).fileName());
    // The subject joins the title with subtitleEn, not with the French subtitle, because enanglais
    // is set.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tasks WHERE attributes LIKE "
                                   "'%Royalty statement - First quarter 2024%'")),
              QStringLiteral("1"));

    // A preparation that fails queues nothing.
    EXPECT_THROW(ProduceStatement(*conn, options, payee(99), QLatin1Char('M')), std::exception);
    // Still the one task from the successful call: the failure for payee 99 comes before anything
    // is queued.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tasks")), QStringLiteral("1"));
}

TEST_F(ProduceStatementTest, DraftModeNamesTheFileAndPrintsItsExtras)
{
    options.mode = QStringLiteral("Brouillon");
    ProduceStatement(*conn, options, payee(1), QLatin1Char('P'));
    // Draft mode puts "[br] " before the usual name, so a draft does not overwrite the final
    // statement in the same folder.
    const QString pdf = dir.filePath(QStringLiteral("[br] ") + QFileInfo(pdfOf(1)).fileName());
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = test::pdfText(pdf);
    // This marker is among the extras that draft mode prints.
    EXPECT_TRUE(text.contains(QLatin1String("CumulEQ="))) << text.toStdString();

    // Reserved characters of the names become "_", "..." goes.
    conn->exec(QStringLiteral("UPDATE beneficiaires SET nom = 'A/B: C...D' WHERE idbeneficiaire = 1"));
    // Leaves draft mode, so the expected name has no prefix. The renamed payee is picked up
    // without a new run. In 'A/B: C...D' the slash and the colon each turn into an underscore, the
    // space stays and the three dots vanish, which gives "A_B_ CD".
    options.mode = QStringLiteral("Compact");
    ProduceStatement(*conn, options, payee(1), QLatin1Char('P'));
    EXPECT_TRUE(
        QFile::exists(dir.filePath(QStringLiteral("Label Un - 20240331 - Artiste A - A_B_ CD [1].pdf"))))
        << QDir(dir.path()).entryList().join(QLatin1Char('|')).toStdString();
}

// Produces, changes a rate, recalculates and produces again to the same path, so figures kept from
// the first run would show in the second PDF.
TEST_F(ProduceStatementTest, ASecondRunsFiguresAreTheOnesPrinted)
{
    ProduceStatement(*conn, options, payee(2), QLatin1Char('P'));
    const QString first = test::pdfText(pdfOf(2));
    // The line must be present at first; otherwise its absence at the end would prove nothing.
    EXPECT_TRUE(first.contains(QLatin1String("Cotisation SDRM France"))) << first.toStdString();
    // Changing the contracts is not enough by itself: the work tables keep the old figures until
    // the next statement recalculates them.
    conn->exec(QStringLiteral("UPDATE contrats SET tauxcotisationsdrmfr = 0"));
    conn->exec(
        QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
    ProduceStatement(*conn, options, payee(2), QLatin1Char('P'));
    EXPECT_FALSE(test::pdfText(pdfOf(2)).contains(QLatin1String("Cotisation SDRM France")));
}

// The payee is listed for the run but has no contract, which tests empty input: the tables keep
// their headings and totals, while the net total is left out because nothing is due.
TEST_F(ProduceStatementTest, APayeeWithoutContractRowsGetsAnEmptyContractsTable)
{
    conn->execScript(QStringLiteral("INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (9, 'Sans contrat');"
                              " INSERT INTO tmplistebenefs (idbeneficiaire) VALUES (9)"));
    options.showSummary = false;
    options.viewPeriods = false;
    ProduceStatement(*conn, options, payee(9), QLatin1Char('P'));
    // No contract means no artist either, so that part of the name is empty and two spaces remain.
    const QString pdf = dir.filePath(QStringLiteral("Label Un - 20240331 -  - Sans contrat [9].pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << QDir(dir.path()).entryList().join(QLatin1Char('|')).toStdString();
    // An exact match: one settlement page and one detail page, even with nothing to detail.
    EXPECT_EQ(test::pdfOrientations(pdf), QStringLiteral("PL"));
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QLatin1String("Contracts"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Totals")));
    EXPECT_FALSE(text.contains(QLatin1String("Total net")));
}

// Folding a child contract into its master must not lose money. Both halves therefore check which
// rows remain and that their sums still equal those of tmpbenef.
TEST_F(ProduceStatementTest, ChildrenFoldIntoTheirLinkedMasterOnly)
{
    // Label Un: C2 is a child of C1 and both payees are linked to C1, so C2 folds into C1.
    StatementRequest q;
    q.idsociete = 1;
    q.idbeneficiaire = 2;
    StatementData d = StatementData::load(*conn, q);
    // Must hold before the first row is read by index.
    ASSERT_EQ(d.contractRows.size(), 1u);
    EXPECT_EQ(d.contractRows[0].numctr, QStringLiteral("C1"));
    // The sum covers all of payee 2's rows in tmpbenef, so C1's row has to include what came from
    // C2.
    EXPECT_EQ(d.contractRows[0].droits,
              conn->selectValue(
                      QStringLiteral("SELECT sum(droits)::numeric FROM tmpbenef WHERE idbeneficiaire = 2"))
                  .toMoney());

    // Payee 4 is not linked to K35, the master of K34: K34 keeps its own row and its balance.
    conn->execScript(test::readFixtureText(QStringLiteral("tier-cases/fixture.sql")));
    conn->exec(QStringLiteral("SELECT processdecomptesNew('{4}', '{}', false, '1900-01-01', '2024-03-31')"));
    q.idbeneficiaire = 4;
    d = StatementData::load(*conn, q);
    QStringList numbers;
    Money nsolde;
    for (const StatementContractRow &r : d.contractRows) {
        numbers << r.numctr;
        nsolde += r.nsolde;
    }
    // Folding K34 into a master the payee has no row for would make its balance disappear from the
    // statement.
    EXPECT_TRUE(numbers.contains(QStringLiteral("K34"))) << numbers.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(numbers.contains(QStringLiteral("K35")));
    // The sum catches a balance that was dropped or doubled even when the contract numbers look
    // right.
    EXPECT_EQ(nsolde,
              conn->selectValue(
                      QStringLiteral("SELECT sum(nsolde)::numeric FROM tmpbenef WHERE idbeneficiaire = 4"))
                  .toMoney());
}

TEST_F(ProduceStatementTest, CompactLinesMergeCountriesButNeverSynchroLines)
{
    // Three lines of one new release on C1: France and Belgium alike but for the country, and a synchro line.
    conn->execScript(QStringLiteral(
        "INSERT INTO tmpven (id, idcontrat, idprojet, iddistributeur, idtypedistributeur, baseprix, qte, "
        "taux,"
        " montant, brutad, prixu, uniqueobjectid, provenance, typedistrib, refsupport, nomsupport, pays,"
        " libellecanal, issynchro)"
        " SELECT v.id, 1, v.idprojet, v.iddistributeur, v.idtypedistributeur, 0, x.q, 10, 10, x.b, 5, "
        "'SZZ-C1',"
        "  'own source', 'Physique', 'REF-Z', 'Z', x.p, 'merge test', x.s"
        " FROM (SELECT * FROM tmpven WHERE idcontrat = 1 ORDER BY idtmpven LIMIT 1) v,"
        " (VALUES (3, 1.5, 'FR', false), (4, 2.0, 'BE', false), (1, 7.0, 'FR', true)) x(q, b, p, s)"));
    StatementRequest q;
    q.idsociete = 1;
    q.idbeneficiaire = 1;
    q.mode = QStringLiteral("Compact");
    const StatementData d = StatementData::load(*conn, q);
    // The borrowed line decides the distributor, so its name is looked up instead of written into
    // the test.
    const QString distributor =
        conn
            ->selectValue(QStringLiteral(
                "SELECT d.nom FROM distributeurs d JOIN tmpven v ON"
                " v.iddistributeur = d.iddistributeur WHERE v.uniqueobjectid = 'SZZ-C1' LIMIT 1"))
            .toString();
    // Gathers the lines from all contracts and projects, so a copy that landed in a second place
    // would raise the count above two.
    std::vector<StatementSalesLine> merged;
    for (const StatementContract &k : d.contracts)
        for (const StatementProject &p : k.projects)
            for (const StatementSalesLine &l : p.lines)
                if (l.uniqueobjectid == QLatin1String("SZZ-C1"))
                    merged.push_back(l);
    ASSERT_EQ(merged.size(), 2u);
    // The order of the two lines is not part of the rule, so they are told apart by their flag.
    const StatementSalesLine &sales = merged[0].issynchro ? merged[1] : merged[0];
    const StatementSalesLine &synchro = merged[0].issynchro ? merged[0] : merged[1];
    // A merged line shows the distributor followed by its countries in alphabetical order,
    // although France was inserted first.
    EXPECT_EQ(sales.provenance, distributor + QStringLiteral(" - BE,FR"));
    EXPECT_EQ(sales.qte, 7);
    // 1.5 + 2.0 = 3.5, and the raw value counts ten-thousandths: 35000. The 7.0 of the synchro
    // line must not be in it.
    EXPECT_EQ(sales.brutad, Money::fromRaw(35000));
    EXPECT_EQ(synchro.provenance, QStringLiteral("own source"));
}

// The months expected are those of payee 2's contracts, but the statement loaded is payee 1's: the
// periods table covers the run and not just the payee being printed.
TEST_F(ProduceStatementTest, PeriodsListEveryPayeesMonthsOfTheRun)
{
    // Gives the lines an origin date to list, taken from their sale date.
    conn->exec(QStringLiteral("UPDATE tmpven SET dateorigin = datevente"));
    // FM drops the leading zero, so March 2024 reads 3-2024, the form the statement uses.
    const QString expected =
        conn->selectValue(QStringLiteral("SELECT string_agg(DISTINCT to_char(dateorigin, 'FMMM-YYYY'), ', ')"
                                         " FROM tmpven WHERE idcontrat IN (SELECT idcontrat FROM tmpbenef"
                                         " WHERE idbeneficiaire = 2)"))
            .toString();
    // An empty list would leave the loop below with no real month to check.
    ASSERT_FALSE(expected.isEmpty());
    StatementRequest q;
    q.idsociete = 1;
    q.idbeneficiaire = 1;
    q.viewPeriods = true;
    const StatementData d = StatementData::load(*conn, q);
    ASSERT_FALSE(d.periods.empty());
    QStringList months;
    // One row can hold several months joined by commas, so they are split before looking for
    // single ones.
    for (const StatementPeriodRow &p : d.periods)
        months << p.periodes.split(QStringLiteral(", "));
    for (const QString &m : expected.split(QStringLiteral(", ")))
        EXPECT_TRUE(months.contains(m)) << m.toStdString();
}

// Works out three cases by hand: 100 + 150 + 50 = 300 for slices of one sale, 300 - 120 + 10 = 190
// with a negative slice, and 40, not 80, for a sale that two contracts share.
TEST_F(ProduceStatementTest, ProjectDistributionAddsTierSlicesAndCountsASharedSaleOnce)
{
    // Three sales, each in a project of its own: one of 300 units across
    // three tiers, one whose slices are 300, -120 and 10, and one that C1 and C3 of payee A share.
    conn->execScript(QStringLiteral(
        "INSERT INTO projets (idprojet, nom) VALUES (91, 'Trois paliers'), (92, 'Retours'), (93, 'Partagé');"
        "CREATE TEMP TABLE slices AS SELECT * FROM (VALUES"
        "  (1, 1, 91, 1, 100), (1, 1, 91, 2, 150), (1, 1, 91, 3, 50),"
        "  (2, 1, 92, 1, 300), (2, 1, 92, 2, -120), (2, 1, 92, 3, 10),"
        "  (3, 1, 93, 1, 40), (3, 3, 93, 1, 40)) x(sale, idcontrat, idprojet, numpalier, q);"
        // Three sales of the run, whose own lines give way to these.
        "CREATE TEMP TABLE picked AS SELECT idvente, row_number() OVER (ORDER BY idvente) AS n"
        " FROM (SELECT DISTINCT id AS idvente FROM tmpven ORDER BY id LIMIT 3) x;"
        "INSERT INTO tmpven (id, idcontrat, idprojet, iddistributeur, idtypedistributeur, baseprix, qte, "
        "taux,"
        " montant, brutad, prixu, uniqueobjectid, numpalier)"
        " SELECT s.idvente, x.idcontrat, x.idprojet, v.iddistributeur, v.idtypedistributeur, 0, x.q, 10,"
        "  x.q, x.q, 1, 'SLICES-' || x.sale, x.numpalier"
        " FROM slices x"
        " JOIN picked s ON s.n = x.sale,"
        " (SELECT * FROM tmpven WHERE idcontrat = 1 AND coalesce(qteiszero, false) = false"
        "  ORDER BY idtmpven LIMIT 1) v;"
        "DELETE FROM tmpven WHERE id IN (SELECT idvente FROM picked) AND uniqueobjectid NOT LIKE "
        "'SLICES-%'"));
    // Six tier slices and two lines of the shared sale. A lower count would mean the run had too
    // few sales to borrow from, and the sums below would mislead.
    ASSERT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpven WHERE uniqueobjectid LIKE 'SLICES-%'")),
              QStringLiteral("8"));
    StatementRequest q;
    q.idsociete = 1;
    q.idbeneficiaire = 1;
    const StatementData d = StatementData::load(*conn, q);
    QMap<QString, qint64> units;
    // Adds up all the columns of a row and all rows of a project, so the result does not depend on
    // how units are spread over the categories. A new key starts at 0.
    for (const StatementCategoryRow &row : d.categories)
        for (qint64 n : row.qte)
            units[row.projet] += n;
    EXPECT_EQ(units.value(QStringLiteral("Trois paliers")), 300);
    EXPECT_EQ(units.value(QStringLiteral("Retours")), 190);
    EXPECT_EQ(units.value(QStringLiteral("Partagé")), 40);
}

// A net-amount sale split across tiers: each slice's unit price is its own
// amount over its own units, the sale's price, never the slice's amount over
// the whole sale's units.
TEST_F(ProduceStatementTest, EachTierSliceOfANetSalePrintsItsOwnUnitPrice)
{
    conn->execScript(test::readFixtureText(QStringLiteral("net-tier-split/fixture.sql")));
    conn->exec(QStringLiteral("SELECT processdecomptesNew('{5}', '{}', false, '1900-01-01', '2024-03-31')"));
    // Pins the split the prices rest on, as units of the slice, units of the sale and amount:
    // 22.3712 / 4 and 27.964 / 5 both give 5.5928.
    ASSERT_EQ(value(QStringLiteral("SELECT string_agg(qte || '/' || qteinitiale || '/' || montant, ' '"
                                   " ORDER BY numpalier) FROM tmpven WHERE id = 151")),
              QStringLiteral("4/9/22.3712 5/9/27.964"));
    // With the optional pages off, the price is counted in the settlement and detail pages alone.
    options.showSummary = false;
    options.viewPeriods = false;
    ProduceStatement(*conn, options, payee(5), QLatin1Char('P'));
    // In a file pattern a plain [5] would mean the character 5, so the opening bracket is written
    // as [[] to match the literal "[5]" at the end of the name.
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*[[]5].pdf")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << QDir(dir.path()).entryList().join(QLatin1Char('|')).toStdString();
    const QString text = test::pdfText(dir.filePath(files[0]));
    // One occurrence per slice. The two values ruled out below are the amounts divided by all nine
    // units: 27.964 / 9 = 3.1071 and 22.3712 / 9 = 2.4857.
    EXPECT_EQ(text.count(QStringLiteral("5,5928 €")), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("3,1071"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2,4857"))) << text.toStdString();
}
