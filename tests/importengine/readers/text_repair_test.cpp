#include "importengine/readers/CsvDelimiter.h"
#include "importengine/readers/CsvFieldCutter.h"
#include "importengine/readers/TextRepair.h"

#include "appcore/core/FieldExtraction.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace zelmo::readers;

TEST(CsvDelimiter, PicksTheMostFrequentCandidateFirstOnATie)
{
    struct Case {
        const char *line;
        const char *candidates;
        QChar expected;
    };
    const Case cases[] = {
        {"a;b;c", "", u';'},
        {"a,b;c", "", u','},      // as many commas as semicolons: the comma comes first
        {"a\tb\tc;d", "", u'\t'}, // TAB wins on count
        {"a|b|c", "", u'|'},
        {"abc", "", QChar(0)},        // nothing found
        {"a\tb|c|d", "tab|", u'|'},   // "tab" is a candidate TAB
        {"a\tb\tc|d", "TAB|", u'\t'}, // in any case
        {"a\tb\tc|d", "$09|", u'\t'}, // "$09" too
        {"a;b;c", ",", QChar(0)},     // only the given candidates count
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetectCsvDelimiter(QString::fromUtf8(c.line), QString::fromUtf8(c.candidates)), c.expected)
            << c.line << " / " << c.candidates;
}

TEST(ReconcileCsvLines, JoinsAQuotedValueSpanningLines)
{
    EXPECT_EQ(ReconcileCsvLines(QStringLiteral("1;\"a\r\nb\";2\r\n3;x;4")),
              QStringLiteral("1;\"a\001b\";2\r\n3;x;4"));
    EXPECT_EQ(ReconcileCsvLines(QStringLiteral("\"a\n\rb\"")), QStringLiteral("\"a\001b\""));
    // Two breaks of the same kind are two breaks.
    EXPECT_EQ(ReconcileCsvLines(QStringLiteral("\"a\n\nb\"")), QStringLiteral("\"a\001\001b\""));
    // A doubled quote stays inside the value.
    EXPECT_EQ(ReconcileCsvLines(QStringLiteral("\"say \"\"hi\r\n\"\"\"\r\nnext")),
              QStringLiteral("\"say \"\"hi\001\"\"\"\r\nnext"));
}

TEST(ReconcileFixedLines, JoinsALineCutShort)
{
    const QString text =
        QStringLiteral("AAAA1111BBBB2222CCCC\r\nDDDD3333\r\nEEEE4444FFF\r\n\r\nGGGG5555HHHH6666IIII");
    const QStringList lines = splitTextLines(ReconcileFixedLines(text));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("AAAA1111BBBB2222CCCC"));
    EXPECT_EQ(lines[1], QStringLiteral("DDDD3333 EEEE4444FFF"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("GGGG5555HHHH6666IIII"));
}

TEST(TextRepair, NullsQuotesAndLines)
{
    EXPECT_EQ(StripNulls(QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0)),
              QStringLiteral("ab"));
    EXPECT_EQ(UnquoteValue(QStringLiteral("\"x\""), true), QStringLiteral("x"));
    EXPECT_EQ(UnquoteValue(QStringLiteral("\"\""), true), QString());
    EXPECT_EQ(UnquoteValue(QStringLiteral("\""), true), QStringLiteral("\""));
    EXPECT_EQ(UnquoteValue(QStringLiteral("\"x\""), false), QStringLiteral("\"x\""));
    EXPECT_EQ(splitTextLines(QStringLiteral("a\rb\nc\r\nd\r\n")), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(splitTextLines(QString()), QStringList());
}

TEST(CsvFieldCutter, CutsLikeIcwq)
{
    struct Case {
        const char *line;
        QStringList fields;
    };
    const Case cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;c;", {"a", "", "c", ""}},
        {"\"x;y\";z", {"x;y", "z"}},
        {"\"say \"\"hi\"\"\";2", {"say \"hi\"", "2"}},
        {"ab\"c;d", {"ab\"c", "d"}}, // a quote inside an unquoted value is kept
        {"\"\";e", {"", "e"}},
        {"\"open;never closed", {"open;never closed"}},
        {"", {""}},
        {";", {"", ""}},
        {"\"a\"b\";c", {"a\"b", "c"}},
    };
    CsvFieldCutter cutter;
    for (const Case &c : cases) {
        cutter.cut(QString::fromUtf8(c.line), u';', u'"');
        QStringList got;
        for (qsizetype i = 0; i < cutter.count(); ++i)
            got << cutter.field(i).toString();
        EXPECT_EQ(got, c.fields) << c.line;
        EXPECT_TRUE(cutter.field(cutter.count()).isEmpty());
    }
    // Without a quote character quotes are ordinary text.
    cutter.cut(u"\"a;b\"", u';', QChar(0));
    EXPECT_EQ(cutter.count(), 2);
    EXPECT_EQ(cutter.field(0).toString(), QStringLiteral("\"a"));
}

// Cutting a line once gives the fields icwq gives one by one, on every small
// line made of letters, separators and quotes (icwq's rule that a
// one-character line is every field is not the cutter's: see its header).
TEST(CsvFieldCutter, AgreesWithIcwq)
{
    const QString alphabet = QStringLiteral("a;\"b");
    QRandomGenerator random(20261217);
    CsvFieldCutter cutter;
    for (int round = 0; round < 20000; ++round) {
        QString line;
        const int length = 2 + int(random.bounded(11));
        for (int k = 0; k < length; ++k)
            line += alphabet[int(random.bounded(int(alphabet.size())))];
        cutter.cut(line, u';', u'"');
        for (int n = 1; n <= cutter.count() + 1; ++n)
            ASSERT_EQ(cutter.field(n - 1).toString(), zelmo::icwq(line, n, u';', u'"'))
                << qPrintable(line) << " field " << n;
    }
}

TEST(CsvFieldCutter, CountsColumnsOutsideQuotes)
{
    EXPECT_EQ(countDelimitedColumns(u"", u';'), 1);
    EXPECT_EQ(countDelimitedColumns(u"a;b;c", u';'), 3);
    EXPECT_EQ(countDelimitedColumns(u"\"a;b\";c", u';'), 2);
    EXPECT_EQ(countDelimitedColumns(u"\"a\"\"x;b\";c", u';'), 2);
    EXPECT_EQ(countDelimitedColumns(u"a,b;c", u','), 2);
}
