/*
 * Exercises the text helpers of Wtool32.h on literal strings: accent folding, padding, joining,
 * escaping for JSON and XML, and spreadsheet column names. The helpers share no state, so the
 * tests can run in any order. The JSON test also feeds the escaped text to Qt's own parser, which
 * checks the escaping independently of the expected literals.
 */
#include "appcore/core/Wtool32.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zelmo;

TEST(StripAccents, FoldsTheTableAndKeepsTheRest)
{
    // UTF-16 literals keep the accented and Asian letters independent of the narrow string
    // encoding.
    struct Case {
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {u"Œuvre", u"OEuvre"},
        {u"cœur", u"coeur"},
        {u"Ærøskøbing", u"AEroskobing"},
        {u"Éloïse Müller", u"Eloise Muller"},
        {u"Ça été déjà", u"Ca ete deja"},
        {u"ŠŽšž ŸŶŷÿý Ðð Ññ", u"SZsz YYyyy Dd Nn"},
        // acute-accented letters other than É/é are not in the table
        {u"ÁÍÓÚáíóú", u"ÁÍÓÚáíóú"},
        {u"Łódź 東京 ß", u"Łódź 東京 ß"},
        {u"", u""},
    };
    for (const auto &c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(StripAccents(in), QString::fromUtf16(c.out)) << in.toStdString();
    }
}

TEST(TextRoutines, PaddingCutsToTheFirstCharacters)
{
    // Too long a text is cut at its end by both functions: padding "abcdef" on the left to 3 gives
    // "abc", not "def".
    EXPECT_EQ(PadLeftTo(QStringLiteral("abcdef"), QLatin1Char('0'), 3), QStringLiteral("abc"));
    EXPECT_EQ(PadRightTo(QStringLiteral("abcdef"), QLatin1Char('0'), 3), QStringLiteral("abc"));
    EXPECT_EQ(PadLeftTo(QStringLiteral("42"), QLatin1Char('0'), 5), QStringLiteral("00042"));
    EXPECT_EQ(PadRightTo(QStringLiteral("42"), QLatin1Char(' '), 4), QStringLiteral("42  "));
    EXPECT_EQ(PadLeftTo(QStringLiteral("42"), QLatin1Char('0'), 0), QString());
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), 3), QStringLiteral("---"));
    // A negative count is treated as zero.
    EXPECT_EQ(RepeatChar(QLatin1Char('-'), -2), QString());
}

TEST(TextRoutines, StartsWithCaseAndAppendWithSeparator)
{
    EXPECT_TRUE(StartsWithCase(QStringLiteral("Zelmo"), QString()));
    EXPECT_TRUE(StartsWithCase(QStringLiteral("Zelmo"), QStringLiteral("Zel")));
    EXPECT_FALSE(StartsWithCase(QStringLiteral("Zelmo"), QStringLiteral("zel")));
    EXPECT_FALSE(StartsWithCase(QStringLiteral("Ze"), QStringLiteral("Zelmo")));

    QString s;
    AppendWithSeparator(s, QStringLiteral(", "), QStringLiteral("a"));
    // The separator depends on whether the target is empty, not the added piece: "a" plus an empty
    // piece gives "a, ", and "b" then makes "a, , b".
    AppendWithSeparator(s, QStringLiteral(", "), QString());
    AppendWithSeparator(s, QStringLiteral(", "), QStringLiteral("b"));
    EXPECT_EQ(s, QStringLiteral("a, , b"));
}

TEST(TextRoutines, JsonAndXmlEscaping)
{
    const QString raw = QString::fromUtf16(u"a\"b\\c/d\b\t\n\f\r\x01é<&>'");
    EXPECT_EQ(EscapeJsonString(raw), QString::fromUtf16(u"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001é<&>'"));
    EXPECT_EQ(EscapeJsonString(QString::fromUtf16(u"\x1f\x7f")), QString::fromUtf16(u"\\u001f\x7f"));
    // a JSON reader gets the text back
    QString every;
    // Covers all 128 ASCII characters, including NUL, the quote and the backslash.
    for (char16_t c = 0; c < 0x80; ++c)
        every += QChar(c);
    every += QString::fromUtf16(u"é東京");
    // The string is wrapped in an array because QJsonDocument holds only an array or an object at
    // its root.
    const QJsonDocument doc = QJsonDocument::fromJson(
        (QStringLiteral("[\"") + EscapeJsonString(every) + QStringLiteral("\"]")).toUtf8());
    ASSERT_TRUE(doc.isArray());
    EXPECT_EQ(doc.array().at(0).toString(), every);
    EXPECT_EQ(EscapeXmlText(raw), QString::fromUtf16(u"a&quot;b\\c/d\b\t\n\f\r\x01é&lt;&amp;&gt;&apos;"));
    // one pass: an entity's own "&" is not escaped again
    EXPECT_EQ(EscapeXmlText(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;"));
}

TEST(TextRoutines, SpreadsheetColumnNames)
{
    // Names have no zero digit: 0 to 25 take one letter, 26 to 701 two, and 702 starts three. For
    // 16383, the remainder 15681 is 23 * 676 + 5 * 26 + 3, which gives X, F, D.
    const std::pair<int, const char *> cases[] = {
        {-1, "?"},  {0, "A"},    {25, "Z"},    {26, "AA"},     {51, "AZ"},
        {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"},
    };
    for (const auto &[index, name] : cases)
        EXPECT_EQ(SpreadsheetColumnName(index), QLatin1String(name)) << index;
}
