#include "royaltystatements/mail/MailTextRoutines.h"

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;

TEST(MailTextRoutines, EncodeMimeHeader)
{
    EXPECT_EQ(EncodeMimeHeader(QString()), QString());
    EXPECT_EQ(EncodeMimeHeader(QStringLiteral("Statement Q1")), QStringLiteral("Statement Q1"));
    EXPECT_EQ(EncodeMimeHeader(QStringLiteral("Relevé")), QStringLiteral("=?UTF-8?B?UmVsZXbDqQ==?="));
    // A line break would end the header: it is encoded like any control character.
    EXPECT_EQ(EncodeMimeHeader(QStringLiteral("a\r\nBcc: x")), QStringLiteral("=?UTF-8?B?YQ0KQmNjOiB4?="));
}

TEST(MailTextRoutines, SanitizeAttachmentName)
{
    EXPECT_EQ(SanitizeAttachmentName(QStringLiteral("Relevé 2023.pdf")), QStringLiteral("Releve 2023.pdf"));
    // The folding keeps ó as it is, so it is replaced like Ł, ź, the TAB and €.
    EXPECT_EQ(SanitizeAttachmentName(QStringLiteral("Łódź\t€.pdf")), QStringLiteral("__d___.pdf"));
}

TEST(MailTextRoutines, UnescapeJsonString)
{
    const struct {
        const char *in;
        QString out;
    } cases[] = {
        {"\"587\"", QStringLiteral("587")},
        {"587", QStringLiteral("587")},
        {"\"", QStringLiteral("\"")},
        {"\"a\\nb\\tc\\\\n\"", QStringLiteral("a\nb\tc\\n")},
        {"\"\\\"q\\\"\\/\\b\\f\\r\"", QStringLiteral("\"q\"/\b\f\r")},
        {"\"\\u00e9\\u0001\\ud83d\\ude00\"", QStringLiteral("é\x01") + QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"\"\\u00zz \\x\"", QStringLiteral("\\u00zz \\x")},
        {"\"trailing\\\"", QStringLiteral("trailing\\")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnescapeJsonString(QString::fromUtf8(c.in)), c.out) << c.in;
}
