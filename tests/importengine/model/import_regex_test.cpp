#include "importengine/regex/ImportRegex.h"
#include "importengine/regex/RememberedRegexTest.h"

#include <gtest/gtest.h>

using namespace zelmo::importengine;

TEST(ImportRegex, PrefixConventions)
{
    using P = ImportRegex::Prefixes;
    struct Case {
        const char *pattern;
        P prefixes;
        const char *subject;
        bool result;
    } cases[] = {
        {"^total", P::Exclusive, "TOTAL ventes", false},
        {"/i/^total", P::Exclusive, "TOTAL ventes", true},
        {"!^total", P::Exclusive, "ventes", true},
        {"!^total", P::Exclusive, "total", false},
        // Exclusive: after "!", "/i/" is part of the pattern and never matches here.
        {"!/i/^total", P::Exclusive, "TOTAL", true},
        {"!/i/^total", P::Exclusive, "total", true},
        // Combined (field checks): "!" then "/i/".
        {"!/i/^total", P::Combined, "TOTAL", false},
        {"!/i/^total", P::Combined, "other", true},
        // A lone "!" is the pattern "!" for a check.
        {"!", P::Combined, "a!b", true},
        {"!", P::Exclusive, "abc", false},
        // After "/i/" a "!" is a plain character.
        {"/i/!x", P::Exclusive, "A!X", true},
        // Single-line mode: "." also matches a line break.
        {"a.b", P::Exclusive, "a\nb", true},
        {"/i/a.b", P::Exclusive, "A\nB", false},
        // The empty pattern matches every text.
        {"", P::Exclusive, "", true},
    };
    for (const Case &c : cases) {
        const ImportRegex re = ImportRegex::fromDefinition(QString::fromUtf8(c.pattern), c.prefixes);
        EXPECT_EQ(re.test(QString::fromUtf8(c.subject)), c.result) << c.pattern << " on " << c.subject;
    }
}

TEST(ImportRegex, InvalidPatternMatchesNothing)
{
    const ImportRegex re = ImportRegex::fromDefinition(QStringLiteral("(abc"));
    EXPECT_FALSE(re.isValid());
    EXPECT_FALSE(re.test(QStringLiteral("abc")));
    EXPECT_EQ(re.replaceAll(QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(ImportRegex, ReplacementsExpandGroupReferences)
{
    const ImportRegex dates = ImportRegex::plain(QStringLiteral("(\\d\\d)/(\\d\\d)/(\\d{4})"));
    EXPECT_EQ(dates.replaceAll(QStringLiteral("le 03/05/2023 et 04/06/2024"), QStringLiteral("$3-$2-$1")),
              QStringLiteral("le 2023-05-03 et 2024-06-04"));
    EXPECT_EQ(dates.replaceAll(QStringLiteral("03/05/2023"), QStringLiteral("\\3\\2\\1"),
                               ImportRegex::GroupRefs::Backslash),
              QStringLiteral("20230503"));
    // "$$" is a dollar; "$0" the whole match; "${1}0" group 1 followed by 0;
    // a reference to a group that does not exist gives nothing.
    const ImportRegex one = ImportRegex::plain(QStringLiteral("(a)"));
    EXPECT_EQ(one.replaceAll(QStringLiteral("xa"), QStringLiteral("$$$0${1}0$9")), QStringLiteral("x$aa0"));
    // A backslash is literal in "$" replacements (Windows paths, regexes).
    EXPECT_EQ(one.replaceAll(QStringLiteral("a"), QStringLiteral("c:\\$1")), QStringLiteral("c:\\a"));
    // Two digits when that group exists.
    const ImportRegex many = ImportRegex::plain(QStringLiteral("(1)(2)(3)(4)(5)(6)(7)(8)(9)(x)"));
    EXPECT_EQ(many.replaceAll(QStringLiteral("123456789x"), QStringLiteral("$10$11")), QStringLiteral("x11"));
}

TEST(ImportRegex, ScriptOptions)
{
    EXPECT_TRUE(ImportRegex::withScriptOptions(QStringLiteral("^abc$"), QStringLiteral("i"))
                    .test(QStringLiteral("ABC")));
    EXPECT_FALSE(ImportRegex::withScriptOptions(QStringLiteral("^abc$"), QStringLiteral("I"))
                     .test(QStringLiteral("ABC")));
    EXPECT_TRUE(
        ImportRegex::withScriptOptions(QStringLiteral("a.c"), QString()).test(QStringLiteral("a\nc")));
}

// The remembered test answers as the pattern does, asked once or many times,
// for short and long texts, negated or not, and after its memory starts over.
TEST(ImportRegex, RememberedTestAnswersAsThePattern)
{
    const ImportRegex digits = ImportRegex::fromDefinition(QStringLiteral("^-?\\d+$"), ImportRegex::Prefixes::Combined);
    const ImportRegex notDigits = ImportRegex::fromDefinition(QStringLiteral("!^-?\\d+$"), ImportRegex::Prefixes::Combined);
    RememberedRegexTest rememberedDigits(digits);
    RememberedRegexTest rememberedNot(notDigits);
    QStringList subjects = {QStringLiteral("12"), QStringLiteral("-3"), QStringLiteral("1.5"), QString(),
                            QStringLiteral("x"), QString(200, QLatin1Char('7')), QString(200, QLatin1Char('7')) + u'a'};
    for (int i = 0; i < 5000; ++i) // more texts than it keeps: it starts over on the way
        subjects << QString::number(i) << QStringLiteral("n%1").arg(i);
    for (int round = 0; round < 2; ++round) {
        for (const QString &s : subjects) {
            ASSERT_EQ(rememberedDigits.test(s), digits.test(s)) << qPrintable(s.left(20));
            ASSERT_EQ(rememberedNot.test(s), !digits.test(s)) << qPrintable(s.left(20));
        }
    }
}
