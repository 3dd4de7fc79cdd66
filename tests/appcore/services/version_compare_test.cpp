/*
 * Checks version texts in two steps, first how ParseVersion cuts them into parts or refuses them,
 * then how IsNewerVersion orders two of them. Both work from tables of cases, with a new
 * RecordingInteraction per row so that messages cannot carry over.
 */
#include "appcore/services/VersionCompare.h"
#include "tests/support/RecordingInteraction.h"

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;

TEST(VersionCompareTest, ParseVersionSplitsOrRefuses)
{
    const struct {
        const char *text;
        bool ok;
        const char *major, *minor, *patch, *suffix;
    } cases[] = {
        {"7.035", true, "7", "035", "", ""},
        {"7.36.1-beta", true, "7", "36", "1", "-beta"},
        {"7.035.12b", true, "7", "035", "12", "b"},
        {"7.035b", true, "7", "035", "", "b"},
        {"7.035z.3836", false, "", "", "", ""},
        {"7", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {"v7.1", false, "", "", "", ""},
    };
    for (const auto &c : cases) {
        RecordingInteraction interaction;
        VersionParts parts;
        ASSERT_EQ(ParseVersion(QString::fromUtf8(c.text), parts, interaction), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(parts.major, QString::fromUtf8(c.major)) << c.text;
            EXPECT_EQ(parts.minor, QString::fromUtf8(c.minor)) << c.text;
            EXPECT_EQ(parts.patch, QString::fromUtf8(c.patch)) << c.text;
            EXPECT_EQ(parts.suffix, QString::fromUtf8(c.suffix)) << c.text;
            EXPECT_TRUE(interaction.messages.isEmpty());
        } else {
            EXPECT_EQ(interaction.messages,
                      QStringList{QStringLiteral("Bad version format : ") + QString::fromUtf8(c.text)});
        }
    }
}

TEST(VersionCompareTest, IsNewerVersionComparesNumbersThenTheSuffix)
{
    const struct {
        const char *a, *b;
        bool newer;
    } cases[] = {
        {"7.36", "7.035", true},     {"7.035b", "7.035a", true}, {"7.035", "7.035", false},
        {"7.035a", "7.035b", false}, {"8.0", "7.99", true},      {"7.35.2", "7.35.10", false},
        {"7.35.1", "7.35", true},    {"7.35B", "7.35a", false},  {"7.035z.3836", "7.0", false},
    };
    for (const auto &c : cases) {
        RecordingInteraction interaction;
        EXPECT_EQ(IsNewerVersion(QString::fromUtf8(c.a), QString::fromUtf8(c.b), interaction), c.newer)
            << c.a << " vs " << c.b;
    }
}
