/*
 * Checks how parseCodeList turns comma-separated TYPE:code items into CodeEntry values, where it
 * stops reading and how many entries it returns.
 */
#include "appcore/services/CodeList.h"

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

QString describe(const QList<CodeEntry> &entries)
{
    QStringList parts;
    for (const CodeEntry &e : entries)
        parts << e.type + QLatin1Char('=') + e.code;
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(CodeListTest, EntriesAreReadUpToTheFirstEmptyOne)
{
    // An empty list still gives one entry, of type T+A without a code. A backslash keeps the comma
    // or colon after it in the code, and anything after a second plain colon is dropped.
    const struct {
        const char *list;
        const char *expected;
    } cases[] = {
        {"", "T+A="},
        {"ISRC:FRZ011200001", "ISRC=FRZ011200001"},
        {"ISRC:A,,UPC:B", "ISRC=A"},
        {"ISRC:A,UPC:B,", "ISRC=A UPC=B"},
        {"REF:AB\\,C", "REF=AB,C"},
        {"XID:a\\:b:ignored", "XID=a:b"},
        {"T+A", "T+A="},
        {"UPC:1:2", "UPC=1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(parseCodeList(QString::fromUtf8(c.list))), QString::fromUtf8(c.expected))
            << c.list;
}

TEST(CodeListTest, AtMostFiftyEntriesAreRead)
{
    QStringList list;
    for (int i = 1; i <= 60; ++i)
        list << QStringLiteral("REF:%1").arg(i);
    const QList<CodeEntry> entries = parseCodeList(list.join(QLatin1Char(',')));
    ASSERT_EQ(entries.size(), 50);
    // Sixty items go in, so a last code of 50 shows that the first fifty are kept.
    EXPECT_EQ(entries.last().code, QStringLiteral("50"));
}
