// Per-payee statement workbooks written from a real run of "Label Un" and
// compared cell by cell with the golden folders of
// tests/fixtures/statement-workbooks, read back by python3-openpyxl.
#include "royaltystatements/exports/ExportStatementToExcel.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Every cell of every sheet, one line each: sheet!cell, type, value (the
// formula's text and its value for a formula), number format, bold.
QString cellLines(const QString &file)
{
    QString out;
    const QJsonArray sheets = test::readWorkbookBack(file)[QStringLiteral("sheets")].toArray();
    for (const QJsonValue &sv : sheets) {
        const QJsonObject sheet = sv.toObject();
        const QString name = sheet[QStringLiteral("name")].toString();
        out += QStringLiteral("[%1]\n").arg(name);
        const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
        QStringList keys = cells.keys();
        // Row first, then column.
        std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
            // Cuts a key after its letters: "B12" gives the number 12 and the text " B". Rows then
            // compare as numbers, whereas the text order in which QJsonObject lists its keys would
            // put A10 before A2.
            const auto split = [](const QString &k) {
                int i = 0;
                while (i < k.size() && k[i].isLetter())
                    ++i;
                return std::make_pair(k.mid(i).toInt(),
                                      QString(k.left(i).size(), QLatin1Char(' ')) + k.left(i));
            };
            const auto x = split(a), y = split(b);
            return x.first != y.first ? x.first < y.first : x.second.right(4) < y.second.right(4);
        });
        for (const QString &k : keys) {
            const QJsonObject c = cells[k].toObject();
            // Twelve significant digits hide the last-bit noise of doubles: 0.1 + 0.2 prints as
            // 0.3. Numbers and booleans need branches of their own because QJsonValue::toString
            // gives an empty string for anything but a string.
            const auto text = [](const QJsonValue &v) {
                if (v.isDouble())
                    return QString::number(v.toDouble(), 'g', 12);
                if (v.isBool())
                    return QString::fromLatin1(v.toBool() ? "TRUE" : "FALSE");
                return v.toString();
            };
            QString value = text(c[QStringLiteral("v")]);
            if (c[QStringLiteral("t")].toString() == QLatin1String("f"))
                value += QStringLiteral(" -> ") + text(c[QStringLiteral("cached")]);
            // The arg overload taking several strings fills all the places in one pass, so a cell
            // text or number format that itself contains something like %1 is not filled in again,
            // as it would be with chained calls.
            out += QStringLiteral("%1\t%2\t%3\t%4%5\n")
                       .arg(k, c[QStringLiteral("t")].toString(), value, c[QStringLiteral("fmt")].toString(),
                            c[QStringLiteral("bold")].toBool() ? QStringLiteral("\tbold") : QString());
        }
        const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
        for (const QString &k : widths.keys())
            out += QStringLiteral("width %1\t%2\n").arg(k).arg(widths[k].toDouble(), 0, 'f', 0);
    }
    return out;
}

QString fixture(const QString &caseName, const QString &file)
{
    return test::fixturePath(QStringLiteral("statement-workbooks/%1/%2").arg(caseName, file));
}

QString readText(const QString &path)
{
    // A file that cannot be opened reads as an empty string. useCase relies on this for a case
    // without fixture.sql, and an absent golden file compares as empty text.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs the calculation before each test and prepares a request whose folders are temporary, so
// that a listing shows just what the export wrote. Log lines, progress steps and messages are
// gathered in members for the tests to check.
class StatementWorkbook : public test::LabelUnTest
{
protected:
    void SetUp() override
    {
        test::LabelUnTest::SetUp();
        // A failed ASSERT or a skip in the base SetUp returns from that function only, so this one
        // still runs and must stop before it uses a null conn.
        if (!conn)
            return;
        // With false as its last argument, set_config keeps the value for the session and not just
        // for the transaction, so it still holds for the next statement. The number must agree
        // with request.idCalculation below.
        conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '7', false)"));
        conn->exec(
            QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
        request.formatFolder = formats.path();
        request.formatFile = QStringLiteral("format.fed");
        request.exportFolder = exports.path();
        request.startupDir = startup.path();
        request.idCalculation = 7;
        feedback.interaction = &interaction;
        feedback.log = [this](const QString &line) { log << line; };
        feedback.progress = [this](const QString &caption, int position, int maximum) {
            progress << QStringLiteral("%1 %2/%3").arg(caption).arg(position).arg(maximum);
        };
    }
    // Copies the case's format and runs its extra SQL.
    void useCase(const QString &caseName)
    {
        // QFile::copy never overwrites, so the format of the previous case has to go first. On the
        // first call there is nothing to remove, and the result is ignored.
        QFile::remove(formats.filePath(QStringLiteral("format.fed")));
        ASSERT_TRUE(QFile::copy(fixture(caseName, QStringLiteral("format.fed")),
                                formats.filePath(QStringLiteral("format.fed"))));
        // Nothing here or in the loop of GoldenCases undoes the SQL of an earlier case, so its
        // changes can reach later cases and their order may count.
        const QString sql = readText(fixture(caseName, QStringLiteral("fixture.sql")));
        if (!sql.isEmpty())
            conn->execScript(sql);
    }
    QStringList written(const QTemporaryDir &dir) const
    {
        // Sorting by name keeps the golden text stable, and hidden files are listed so that a
        // leftover dot file would be noticed.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir formats, exports, startup;
    StatementExportRequest request;
    StatementExportFeedback feedback;
    QStringList log, progress;
    test::RecordingInteraction interaction;
};

struct GoldenCase {
    const char *name;
    bool hideZeroRate;
};

} // namespace

// Each case: format.fed, an optional fixture.sql run after the calculation,
// and expected.txt, the cells of every workbook written (statement folder
// first, then the start-up folder).
TEST_F(StatementWorkbook, GoldenCases)
{
    const GoldenCase cases[] = {
        {"local-headers", false},   {"english-and-local", false},   {"sheet-per-contract", true},
        {"zero-rate-hidden", true}, {"summary-sheet-first", false}, {"separate-summary", false},
    };
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share their folders, so workbooks of the previous case would otherwise be read
        // as part of this one.
        for (const QTemporaryDir *dir : {&exports, &startup})
            for (const QString &f : written(*dir))
                QFile::remove(QDir(dir->path()).filePath(f));
        useCase(QString::fromLatin1(c.name));
        request.hideZeroRateLines = c.hideZeroRate;
        ExportStatementToExcel(*conn, request, 1, 1, feedback);
        QString actual;
        for (const QTemporaryDir *dir : {&exports, &startup})
            for (const QString &f : written(*dir))
                actual += QStringLiteral("== %1\n").arg(f) + cellLines(QDir(dir->path()).filePath(f));
        const QString expectedPath = fixture(QString::fromLatin1(c.name), QStringLiteral("expected.txt"));
        // With ZELMO_WRITE_GOLDEN set, the current result replaces the golden file and the
        // comparison below passes for whatever was produced. The file object ends with this block,
        // which flushes it before readText opens the same path.
        if (qEnvironmentVariableIsSet("ZELMO_WRITE_GOLDEN")) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
        }
        EXPECT_EQ(actual, readText(expectedPath));
        EXPECT_TRUE(interaction.messages.isEmpty())
            << interaction.messages.join(QLatin1Char(0x0a)).toStdString();
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(progress.first(), QStringLiteral("Export Excel 0/1"));
        EXPECT_EQ(progress.last(), QStringLiteral(" 0/0"));
        // The fixture lives through all the cases, so the steps must be cleared for first() to see
        // the start of the next export.
        progress.clear();
    }
}

TEST_F(StatementWorkbook, PayeeWithoutLinesIsLoggedAndWritesNothing)
{
    useCase(QStringLiteral("local-headers"));
    ExportStatementToExcel(*conn, request, 2, 99, feedback);
    EXPECT_EQ(log, QStringList{QStringLiteral("Pas de droits pour cet ayant droit : B")});
    EXPECT_TRUE(written(exports).isEmpty());
    EXPECT_EQ(progress.last(), QStringLiteral(" 0/0"));

    // A file without its format element names no workbook: an error, no file.
    QFile bare(formats.filePath(QStringLiteral("bare.fed")));
    ASSERT_TRUE(bare.open(QIODevice::WriteOnly));
    bare.write("<?xml version=\"1.0\"?><export/>");
    bare.close();
    request.formatFile = QStringLiteral("bare.fed");
    EXPECT_THROW(ExportStatementToExcel(*conn, request, 1, 1, feedback), std::runtime_error);
    EXPECT_TRUE(written(exports).isEmpty());

    // An empty format name is reported as a message and the call returns normally, unlike the
    // unusable format above, which throws.
    request.formatFile.clear();
    ExportStatementToExcel(*conn, request, 1, 1, feedback);
    EXPECT_EQ(interaction.messages, QStringList{QStringLiteral("Vous devez choisir un format d'export")});
    EXPECT_TRUE(written(exports).isEmpty());
}

// A cell no sheet can hold stops the export half-way: no workbook is saved,
// the one already there stays as it was, and the bar is reset.
TEST_F(StatementWorkbook, FailureMidExportLeavesTheOldFile)
{
    QFile format(formats.filePath(QStringLiteral("format.fed")));
    ASSERT_TRUE(format.open(QIODevice::WriteOnly));
    // An xlsx sheet has 16384 columns, so position 20000 cannot be written, while the field at
    // position 1 can.
    format.write(R"(<?xml version="1.0"?>
<export><format type="xls"/><statement filename="lines" tabname="Lines">
<field name="idtmpven" pos="1"/><field name="brutad" pos="20000"/></statement></export>)");
    format.close();
    QFile old(exports.filePath(QStringLiteral("lines.xlsx")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_THROW(ExportStatementToExcel(*conn, request, 1, 1, feedback), std::runtime_error);
    // The whole listing is compared, so a temporary file left beside the old workbook would fail
    // the test too.
    EXPECT_EQ(written(exports), QStringList{QStringLiteral("lines.xlsx")});
    EXPECT_EQ(readText(exports.filePath(QStringLiteral("lines.xlsx"))), QStringLiteral("old"));
    EXPECT_EQ(progress.last(), QStringLiteral(" 0/0"));
}

TEST(ExportNames, PlaceholdersAndSheetNames)
{
    ExportNameValues v{QStringLiteral("Nom"), QStringLiteral("12"),   QStringLiteral("Soc"),     QString(),
                       QStringLiteral("Ctr"), QStringLiteral("XXXX"), QStringLiteral("20240331")};
    // nomsoc gives Soc, nombenef Nom and idbenef 12; the empty nomartiste leaves nothing between ]
    // and Ctr. Names match in lower case only, so %NOMSOC% stays as written.
    EXPECT_EQ(ExpandExportName(QStringLiteral("%nomsoc%-%nombenef%[%idbenef%]%nomartiste%%nomcontrat% "
                                              "%datedebut%_%datefin% %NOMSOC%"),
                               v),
              QStringLiteral("Soc-Nom[12]Ctr XXXX_20240331 %NOMSOC%"));
    // Names handed out are remembered in taken, so the order of the calls below matters:
    // "Statement" makes "STATEMENT" a clash, as case is ignored.
    QStringList taken;
    EXPECT_EQ(UniqueSheetName(QStringLiteral("a[b]:c*d?e/f\\g"), taken), QStringLiteral("a_b__c_d_e_f_g"));
    EXPECT_EQ(UniqueSheetName(QString(), taken), QStringLiteral("Statement"));
    EXPECT_EQ(UniqueSheetName(QStringLiteral("STATEMENT"), taken), QStringLiteral("STATEMENT (2)"));
    const QString longName(40, QLatin1Char('x'));
    // Excel allows 31 characters in a sheet name. Forty x are cut to 31, and the second time to
    // 27, since " (2)" needs the other 4.
    EXPECT_EQ(UniqueSheetName(longName, taken), QString(31, QLatin1Char('x')));
    EXPECT_EQ(UniqueSheetName(longName, taken), QString(27, QLatin1Char('x')) + QStringLiteral(" (2)"));
}
