// Statements of the "Label Un" first quarter produced as PDF files and read
// back: file names, pages, fonts, the settlement figures to the cent.
#include "royaltystatements/statement/ProduceStatement.h"
#include "royaltystatements/statement/StatementData.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

class ProduceStatementTest : public test::LabelUnTest
{
protected:
    void SetUp() override
    {
        test::LabelUnTest::SetUp();
        if (!conn)
            return;
        conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '7', false)"));
        conn->exec(
            QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
        options.exportFolder = dir.path();
        options.subtitle = QStringLiteral("1er trimestre 2024");
        options.subtitleEn = QStringLiteral("First quarter 2024");
        options.mode = QStringLiteral("Détaillé");
        options.showSummary = true;
        options.viewPeriods = true;
    }
    StatementRow payee(int id)
    {
        StatementRow r;
        r.idsociete = 1;
        r.idbeneficiaire = id;
        return r;
    }
    QString pdfOf(int id)
    {
        const QString artist = id == 1 ? QStringLiteral("Artiste A") : QStringLiteral("Artiste B");
        const QString name = id == 1 ? QStringLiteral("A") : QStringLiteral("B");
        return dir.filePath(
            QStringLiteral("Label Un - 20240331 - %1 - %2 [%3].pdf").arg(artist, name).arg(id));
    }

    QTemporaryDir dir;
    StatementOptions options;
    test::RecordingInteraction interaction;
};

} // namespace

TEST_F(ProduceStatementTest, WritesEachPayeesStatementWithItsPages)
{
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        ProduceStatement(*conn, options, payee(id), QLatin1Char('P'));
        const QString pdf = pdfOf(id);
        ASSERT_TRUE(QFile::exists(pdf)) << QDir(dir.path()).entryList().join(QLatin1Char('|')).toStdString();
        const QString kinds = test::pdfOrientations(pdf);
        // Settlement (portrait), summary (landscape), periods (portrait), then the detail pages.
        ASSERT_GE(kinds.size(), 4);
        EXPECT_TRUE(kinds.startsWith(QLatin1String("PLPL"))) << kinds.toStdString();
        EXPECT_TRUE(test::pdfFontsNotEmbedded(pdf).isEmpty());
        const QString info = test::pdfInfo(pdf);
        EXPECT_EQ(test::pdfInfoField(info, QStringLiteral("Title")), QStringLiteral("Royalty statement"));
        EXPECT_TRUE(
            test::pdfInfo(pdf, {QStringLiteral("-meta")}).contains(QStringLiteral("1er trimestre 2024")));
        const QString text = test::pdfText(pdf);
        EXPECT_TRUE(text.contains(QLatin1String("Royalty summary"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("Contract total")));
        EXPECT_TRUE(text.contains(QLatin1String("IncludedPeriods")));
    }
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('|')).toStdString();

    // Only the settlement and detail pages when both options are off; a second run writes over the first.
    options.showSummary = false;
    options.viewPeriods = false;
    ProduceStatement(*conn, options, payee(1), QLatin1Char('P'));
    const QString kinds = test::pdfOrientations(pdfOf(1));
    EXPECT_TRUE(kinds.startsWith(QLatin1String("PL"))) << kinds.toStdString();
    EXPECT_FALSE(kinds.mid(1).contains(QLatin1Char('P'))) << kinds.toStdString();
    EXPECT_FALSE(test::pdfText(pdfOf(1)).contains(QLatin1String("IncludedPeriods")));
}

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
            if (r.nsolde > Money())
                positive += r.nsolde;
        }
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
        EXPECT_EQ(d.settlementInput.totdu, positive);
    }
}

TEST_F(ProduceStatementTest, FailuresWriteNothingAndKeepTheOldFile)
{
    // An export folder that does not exist: shown, thrown, nothing written.
    StatementOptions missing = options;
    missing.exportFolder = dir.filePath(QStringLiteral("absent"));
    EXPECT_THROW(ProduceStatement(*conn, missing, payee(1), QLatin1Char('P')), std::exception);
    EXPECT_EQ(interaction.messages.size(), 1);

    // The old statement stays when the work tables hold no run.
    {
        QFile old(pdfOf(1));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    conn->exec(QStringLiteral("DELETE FROM tmpcalcul"));
    EXPECT_THROW(ProduceStatement(*conn, options, payee(1), QLatin1Char('P')), std::exception);
    QFile old(pdfOf(1));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_TRUE(interaction.messages.last().contains(QStringLiteral("Aucun calcul")));
}

TEST(StatementFileNameTest, ExpandsAndSanitizes)
{
    const StatementFileNameValues v{QStringLiteral("Payee A"),   QStringLiteral("42"),
                                    QStringLiteral("Label One"), QStringLiteral("Artist B"),
                                    QStringLiteral("XXXX"),      QStringLiteral("20230630")};
    EXPECT_EQ(ExpandStatementFileName(QString::fromLatin1(kStatementFileNameTemplate), v),
              QStringLiteral("Label One - 20230630 - Artist B - Payee A [42]"));
    StatementFileNameValues w = v;
    w.nomartiste.clear();
    EXPECT_EQ(ExpandStatementFileName(QString::fromLatin1(kStatementFileNameTemplate), w),
              QStringLiteral("Label One - 20230630 -  - Payee A [42]"));
}

namespace
{

struct ToolRun {
    int exitCode = -1;
    QString err;
};

ToolRun runStatementTool(const QString &database, const QStringList &args)
{
    QProcess p;
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/zelmo-statement-pdf"));
    p.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), test::pgServer().host);
    env.insert(QStringLiteral("PGPORT"), QString::number(test::pgServer().port));
    env.insert(QStringLiteral("PGUSER"), test::pgServer().user);
    env.insert(QStringLiteral("PGDATABASE"), database);
    p.setProcessEnvironment(env);
    p.start();
    p.waitForFinished(60000);
    return ToolRun{p.exitCode(), QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

} // namespace

TEST_F(ProduceStatementTest, CommandLineWritesTheStatementOrNothing)
{
    const QString db = scratch->database.name();
    const QString pdf = dir.filePath(QStringLiteral("b.pdf"));
    ToolRun run =
        runStatementTool(db, {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--payee"),
                              QStringLiteral("2"), QStringLiteral("--out"), pdf, QStringLiteral("--mode"),
                              QStringLiteral("compact"), QStringLiteral("--english")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_GE(test::pdfPageCount(pdf), 2);
    EXPECT_TRUE(test::pdfText(pdf).contains(QLatin1String("Royalty summary")));

    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    run = runStatementTool(db, {QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--payee"),
                                QStringLiteral("99"), QStringLiteral("--out"), none});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("99"))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(runStatementTool(db, {QStringLiteral("--payee"), QStringLiteral("2")}).exitCode, 2);
}
