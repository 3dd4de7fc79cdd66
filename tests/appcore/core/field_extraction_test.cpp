/*
 * Pins down how single fields are cut out of delimited text: with backslash escapes, with a set of
 * separators, with quotes, or as the whole rest after the nth separator. Fields are numbered from
 * 1. In the escaped and rest-of-text forms, a number below 1 or past the end gives an empty text,
 * not an error.
 */
#include "appcore/core/Wtool32.h"

#include <gtest/gtest.h>

using namespace zelmo;

TEST(ExtractEscapedField, CodeListsWithEscapedSeparators)
{
    const QString codes = QStringLiteral("D:A\\,B,T:x\\y,Z:last\\");
    const std::pair<int, const char *> cases[] = {
        {1, "D:A,B"}, {2, "T:x\\y"}, {3, "Z:last"}, {4, ""}, {0, ""}, {-1, ""},
    };
    for (const auto &[n, field] : cases)
        EXPECT_EQ(ExtractEscapedField(codes, n, QLatin1Char(',')), QLatin1String(field)) << n;

    // QString compares null and empty as equal, so these checks accept either.
    EXPECT_EQ(ExtractEscapedField(QString(), 1, QLatin1Char(',')), QString());
    EXPECT_EQ(ExtractEscapedField(QStringLiteral(",b"), 1, QLatin1Char(',')), QString());
    EXPECT_EQ(ExtractEscapedField(QStringLiteral("7.035\t2024-01-02\tnotes"), 2, QLatin1Char('\t')),
              QStringLiteral("2024-01-02"));
    // characters outside the ANSI code page come back unchanged
    EXPECT_EQ(ExtractEscapedField(QString::fromUtf16(u"Łódź,東京"), 2, QLatin1Char(',')),
              QString::fromUtf16(u"東京"));
}

TEST(ExtractEscapedField, MultiSeparatorsAndTheDollarForm)
{
    const QString line = QStringLiteral("a;b|c\\;d");
    EXPECT_EQ(ExtractEscapedFieldMulti(line, 2, QStringLiteral(";|")), QStringLiteral("b"));
    // Both ; and | separate here, and the escaped ; stays in the third field without its
    // backslash.
    EXPECT_EQ(ExtractEscapedFieldMulti(line, 3, QStringLiteral(";|")), QStringLiteral("c;d"));
    // "$09" stands for TAB; "$" and two hex digits worth 0 is a plain set
    EXPECT_EQ(ExtractEscapedFieldMulti(QStringLiteral("x\ty$z"), 2, QStringLiteral("$09")),
              QStringLiteral("y$z"));
    // With "$00" the separators are the characters $ and 0 themselves, so x0y$z splits into x, y
    // and z.
    EXPECT_EQ(ExtractEscapedFieldMulti(QStringLiteral("x0y$z"), 2, QStringLiteral("$00")),
              QStringLiteral("y"));
    EXPECT_EQ(ExtractEscapedFieldMulti(QStringLiteral("x,y"), 2, QStringLiteral("$2C")), QStringLiteral("y"));
}

TEST(Icwq, QuotedFields)
{
    const QChar tab = QLatin1Char('\t');
    const QChar dq = QLatin1Char('"');
    struct Case {
        const char *line;
        int n;
        const char *field;
    } cases[] = {
        {"a\t\"b\tc\"\td", 2, "b\tc"},
        {"a\t\"b\tc\"\td", 3, "d"},
        {"a\t\"\"\td", 2, ""},
        {"\"\"\"\"", 1, "\""},
        {"\"say \"\"hi\"\"\"\tx", 1, "say \"hi\""},
        {"ab\"\"c\tx", 1, "ab\"c"},
        {"ab\"c\tx", 1, "ab\"c"},
        {"a\t\"open\tto the end", 2, "open\tto the end"},
        {"a\tb", 3, ""},
        {"a\tb\t", 3, ""},
        {"\tb", 1, ""},
    };
    // Inside quotes a tab is plain text and a doubled quote stands for one. An opening quote that
    // is never closed takes everything to the end of the line.
    for (const auto &c : cases)
        EXPECT_EQ(icwq(QLatin1String(c.line), c.n, tab, dq), QLatin1String(c.field)) << c.line << " #" << c.n;

    // a one-character text is returned whole, whatever the field number
    for (int n : {0, 1, 2, 5})
        EXPECT_EQ(icwq(QStringLiteral("\t"), n, tab, dq), QStringLiteral("\t")) << n;
    EXPECT_EQ(icwq(QString(), 1, tab, dq), QString());
}

TEST(TextAfterNthChar, Cases)
{
    const QString path = QStringLiteral("a|b|c");
    const std::pair<int, const char *> cases[] = {{1, "b|c"}, {2, "c"}, {3, ""}, {0, ""}, {-2, ""}};
    for (const auto &[n, rest] : cases)
        EXPECT_EQ(TextAfterNthChar(path, n, QLatin1Char('|')), QLatin1String(rest)) << n;
    // A separator at the very end leaves an empty rest.
    EXPECT_EQ(TextAfterNthChar(QStringLiteral("a|"), 1, QLatin1Char('|')), QString());
}
