/*
 * Writes small XML rule files to a temporary directory, loads them with loadRuleFile and checks
 * the tests and actions that come back. One shared document, kRules, is read once in French and
 * once in English, so both runs see the same queries and differ only in the attributes chosen. A
 * table of malformed documents and a path that does not exist cover the cases that must end in a
 * RuleFileError.
 */
#include "appcore/rules/RuleFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

struct RuleFileFixture : ::testing::Test {
    QTemporaryDir dir;
    // Every call writes the same rules.xml, and WriteOnly truncates it, so a later document
    // replaces the earlier one. The QFile closes when the function returns, which flushes the
    // content before the caller loads the path.
    QString write(const QByteArray &content)
    {
        const QString path = dir.filePath(QStringLiteral("rules.xml"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
};

const QByteArray kRules = R"(<?xml version="1.0" encoding="UTF-8"?>
<queries>
  <query>
    <search name="Premier" name_en="First" hint="Aide" hint_en="Help">SELECT 1 AS cnt</search>
    <action caption="Lister" caption_en="List" type="cte" param="list">SELECT 1</action>
    <action caption="Réparer" type="exec" hint="Répare">UPDATE t SET a = 1</action>
  </query>
  <query>
    <action caption="Perdue" type="exec">DELETE FROM t</action>
  </query>
  <query>
    <search name="   ">SELECT 0 AS cnt</search>
    <action caption="Perdue aussi" type="exec">DELETE FROM t</action>
  </query>
  <query>
    <search name="Ancien">SELECT 5 AS cnt</search>
    <other>ignored</other>
    <search name="Deuxième « essai » ✓">SELECT <!-- x -->2 AS cnt</search>
    <action caption="Voir" type="cte">SELECT 2</action>
  </query>
</queries>
)";

TEST_F(RuleFileFixture, TestsAndActionsAreNumberedOverTheWholeFile)
{
    const QVector<RuleTest> tests = loadRuleFile(write(kRules), QStringLiteral("fr"));
    ASSERT_EQ(tests.size(), 2);

    EXPECT_EQ(tests[0].testId, 1);
    EXPECT_EQ(tests[0].name, QStringLiteral("Premier"));
    EXPECT_EQ(tests[0].hint, QStringLiteral("Aide"));
    EXPECT_EQ(tests[0].sql, QStringLiteral("SELECT 1 AS cnt"));
    ASSERT_EQ(tests[0].actions.size(), 2);
    EXPECT_EQ(tests[0].actions[0].id, 1);
    EXPECT_EQ(tests[0].actions[0].caption, QStringLiteral("Lister"));
    EXPECT_EQ(tests[0].actions[0].type, QStringLiteral("cte"));
    EXPECT_EQ(tests[0].actions[0].param, QStringLiteral("list"));
    EXPECT_EQ(tests[0].actions[1].id, 2);
    // An absent param attribute gives an empty string; QString compares null and empty as equal.
    EXPECT_EQ(tests[0].actions[1].param, QString());
    EXPECT_EQ(tests[0].actions[1].hint, QStringLiteral("Répare"));

    // The dropped queries (no search, blank name) still count for both numberings.
    EXPECT_EQ(tests[1].testId, 4);
    EXPECT_EQ(tests[1].name, QStringLiteral("Deuxième « essai » ✓")) << "the last search wins, full Unicode";
    // The XML comment inside the search splits its text, and both parts must be joined to give
    // this statement.
    EXPECT_EQ(tests[1].sql, QStringLiteral("SELECT 2 AS cnt"));
    EXPECT_EQ(tests[1].hint, QString());
    ASSERT_EQ(tests[1].actions.size(), 1);
    // Actions 1 and 2 belong to the first query, 3 and 4 to the two dropped ones, so the last
    // query's action gets 5.
    EXPECT_EQ(tests[1].actions[0].id, 5);
    EXPECT_EQ(tests[1].actions[0].testId, 4);
}

TEST_F(RuleFileFixture, EnglishUsesTheEnglishAttributesWhenGiven)
{
    const QVector<RuleTest> tests = loadRuleFile(write(kRules), QStringLiteral("en"));
    ASSERT_EQ(tests.size(), 2);
    EXPECT_EQ(tests[0].name, QStringLiteral("First"));
    EXPECT_EQ(tests[0].hint, QStringLiteral("Help"));
    EXPECT_EQ(tests[0].actions[0].caption, QStringLiteral("List"));
    // This action has no caption_en, so the English load falls back to caption.
    EXPECT_EQ(tests[0].actions[1].caption, QStringLiteral("Réparer"));
    EXPECT_EQ(tests[1].name, QStringLiteral("Deuxième « essai » ✓"));
}

TEST_F(RuleFileFixture, BadFilesAreRejectedWithTheirName)
{
    struct Case {
        const char *content;
        const char *expected;
    };
    const Case cases[] = {
        {"<queries><query><search>SELECT 1</search></query></queries>", "\"name\""},
        {"<queries><query><search name='a'>x</search><action type='exec'>x</action></query></queries>",
         "\"caption\""},
        {"<queries><query><search name='a'>x</search><action caption='c'>x</action></query></queries>",
         "\"type\""},
        {"<queries><query>", "XML mal formé"},
    };
    for (const Case &c : cases) {
        try {
            loadRuleFile(write(c.content), QStringLiteral("fr"));
            // Reached only when the load does not throw; the failure is recorded and the loop goes
            // on to the next document.
            ADD_FAILURE() << c.content;
        } catch (const RuleFileError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("rules.xml"))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.what();
        }
    }
    EXPECT_THROW(loadRuleFile(dir.filePath(QStringLiteral("missing.xml")), QStringLiteral("fr")),
                 RuleFileError);
}

} // namespace
