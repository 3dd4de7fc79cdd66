/*
 * Checks rounding to cents and the log line written when the rounded amount differs from the one
 * simply cut off, and then the rounding of doubles by way of 8 decimals. The log folder is a
 * global setting, so tests that read the log point it at a temporary folder through
 * ScopedRoundingLog. The shared CSV cases give both the expected amount and whether a line is
 * expected.
 */
#include "appcore/core/Wtool32.h"

#include "tests/support/PgTestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;

namespace
{

// Points the rounding log at a private folder for the test's lifetime.
class ScopedRoundingLog
{
public:
    ScopedRoundingLog() { SetRoundingLogFolder(m_dir.path()); }
    // An empty folder name restores the default. This runs before m_dir is destroyed, so the
    // setting does not outlive the folder it names.
    ~ScopedRoundingLog() { SetRoundingLogFolder(QString()); }
    QString path() const { return m_dir.path(); }
    // A log file that does not exist reads as empty, which is how the tests see that nothing was
    // logged.
    QByteArray contents() const
    {
        QFile f(RoundingLogFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void clear() const { QFile::remove(RoundingLogFilePath()); }

private:
    QTemporaryDir m_dir;
};

Money money(const QString &text)
{
    const auto m = Money::parse(text.toStdString());
    // A bad amount in a fixture stops the test with its text instead of passing as zero.
    if (!m)
        throw std::invalid_argument("bad amount " + text.toStdString());
    return *m;
}

} // namespace

TEST(RoundCurrency2Logged, SharedCasesRoundAndLogAsListed)
{
    ScopedRoundingLog logFile;
    QFile file(test::fixturePath(QStringLiteral("rounding/cases.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A fixture that is nearly empty would make the loop pass without testing much.
    ASSERT_GT(lines.size(), 10);
    // The header is compared word for word because the loop relies on the order and meaning of the
    // three columns.
    EXPECT_EQ(lines.first(),
              QStringLiteral("amount_4_decimals,rounded_to_cents_half_even,client_writes_log_line"));
    for (const QString &line : lines.mid(1)) {
        const QStringList cols = line.split(QLatin1Char(','));
        ASSERT_EQ(cols.size(), 3) << line.toStdString();
        // Emptied for each case, so any content found afterwards comes from this amount alone.
        logFile.clear();
        const Money rounded = RoundCurrency2Logged(money(cols[0]));
        EXPECT_EQ(QString::fromStdString(rounded.toString(2)), cols[1]) << line.toStdString();
        // raw() counts ten-thousandths, so a multiple of 100 has nothing left below the cents.
        EXPECT_EQ(rounded.raw() % 100, 0) << line.toStdString();
        const bool logged = !logFile.contents().isEmpty();
        EXPECT_EQ(logged, cols[2] == QLatin1String("yes")) << line.toStdString();
    }
}

TEST(RoundCurrency2Logged, LogLineTextAndAppending)
{
    ScopedRoundingLog logFile;
    // 1.015 rounds to 1.02 but cuts to 1.01, which gives a line. 1.005 gives 1.00 both ways.
    RoundCurrency2Logged(money(QStringLiteral("1.015")));
    RoundCurrency2Logged(money(QStringLiteral("1.005"))); // no line
    // Rounded and cut are both zero here, yet a line is expected: the cut text keeps its minus
    // sign, the rounded one has none.
    RoundCurrency2Logged(money(QStringLiteral("-0.004")));
    const QString text = QString::fromLatin1(logFile.contents());
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << text.toStdString(); // two lines and the empty rest after the last CRLF
    EXPECT_TRUE(lines[2].isEmpty());
    // Whatever stands before the dash is left open, as long as it does not start with a blank.
    const QRegularExpression first(
        QStringLiteral("^\\S.* - Erreur arrondis : String: 1\\.0100 \\| Number: 1\\.0200$"));
    const QRegularExpression second(
        QStringLiteral("^\\S.* - Erreur arrondis : String: -0\\.0000 \\| Number: 0\\.0000$"));
    EXPECT_TRUE(first.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(second.match(lines[1]).hasMatch()) << lines[1].toStdString();

    EXPECT_EQ(RoundingLogCutText(money(QStringLiteral("2.675"))), QStringLiteral("2.6700"));
    EXPECT_EQ(RoundingLogRoundedText(money(QStringLiteral("2.68"))), QStringLiteral("2.6800"));
    EXPECT_EQ(RoundingLogRoundedText(Money()), QStringLiteral("0.0000"));
}

TEST(RoundCurrency2Logged, AnUnwritableLogDoesNotStopTheRounding)
{
    QTemporaryDir dir;
    // A plain file stands where a folder would be needed, so the log path below it can be neither
    // created nor opened.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetRoundingLogFolder(blocker.fileName() + QStringLiteral("/log"));
    Money rounded;
    // 2.675 cuts to 2.67 and rounds to 2.68, so a log line is due and the write is really
    // attempted.
    EXPECT_NO_THROW(rounded = RoundCurrency2Logged(money(QStringLiteral("2.675"))));
    EXPECT_EQ(rounded.toString(2), "2.68");
    SetRoundingLogFolder(QString());
}

TEST(RoundCurrency2Logged, DefaultFolderIsThePerUserDataFolder)
{
    SetRoundingLogFolder(QString());
    EXPECT_FALSE(RoundingLogFolder().isEmpty());
    EXPECT_TRUE(RoundingLogFilePath().endsWith(QStringLiteral("/ArrondisLog.txt")));
}

TEST(RoundTo8Decimals, Cases)
{
    // Rounding to 8 decimals comes first, so digits past the eighth never
    // break a tie at the fourth (1.000050001 is the tie 1.00005000).
    const std::pair<double, const char *> cases[] = {
        {2.675, "2.6750"},        {1.00005, "1.0000"},     {1.00015, "1.0002"},
        {1.000050001, "1.0000"},  {-1.00015, "-1.0002"},   {0.1 + 0.2, "0.3000"},
        {123.456789, "123.4568"}, {-0.00004999, "0.0000"}, {1.2345499999, "1.2346"},
        {1.23455, "1.2346"},      {0, "0.0000"},           {5e11, "500000000000.0000"},
    };
    // 1.2345499999 shows the two steps: 8 decimals make it 1.23455000, now a tie, which goes to
    // the even 1.2346. The tie 1.00005 goes down to 1.0000 and 1.00015 up to 1.0002. A tiny
    // negative amount becomes a zero without a sign.
    for (const auto &[value, text] : cases)
        EXPECT_EQ(RoundTo8Decimals(value).toString(4), text) << value;
    // Values that no amount can hold, NaN included, throw and do not turn into some figure.
    EXPECT_THROW(RoundTo8Decimals(1e300), std::out_of_range);
    EXPECT_THROW(RoundTo8Decimals(std::nan("")), std::out_of_range);
}
