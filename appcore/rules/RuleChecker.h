#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/rules/RuleFile.h"

#include <QString>
#include <QVector>

#include <functional>

namespace zelmo
{

namespace db
{
class Connection;
}

// The state of a test: not run yet, run without defect, run with defects.
enum class TestIcon { NotRun = -1, Clean = 0, Defects = 1 };

// A test as the rule checker lists it.
struct RuleTestRow {
    RuleTest test;
    TestIcon icon = TestIcon::NotRun;
    qint64 result = 0; // defects found by the last run
};

// What the rule checker frame does without its widgets: reads the rule
// file, runs every test statement on the connection, sorts the tests by
// their defects, and runs the actions (a confirmed repair statement, or a
// statement handed to the host). Messages and questions go through the
// interaction its window hands it.
class RuleChecker
{
public:
    // Receives the `param` and the statement of a "cte" action.
    using CteCallback = std::function<void(const QString &param, const QString &sql)>;

    // Keeps the arguments and loads the rule file (throws RuleFileError).
    // With a key field name, every test and "exec" statement that has a
    // parameter of that name gets the key value as an integer.
    void setup(db::Connection &connection, const QString &ruleFileName, const QString &keyFieldName,
               int keyValue, CteCallback onCte);
    bool isInitialized() const { return m_connection != nullptr; }
    void setInteraction(UserInteraction &interaction) { m_interaction = &interaction; }

    // "fr" or "en"; takes effect at the next load.
    void setLanguage(const QString &language) { m_language = language; }
    // Reads the rule file again; every result is reset. Throws RuleFileError
    // and then keeps the previous tests.
    void loadRules();

    const QVector<RuleTestRow> &tests() const { return m_tests; }
    const QString &ruleFileName() const { return m_ruleFileName; }

    void resetTestResults();
    // Runs every test in order, then sorts them by defects, most first
    // (tests with as many keep their order). A failing statement is shown,
    // stops the run there and leaves the order as it was; false then.
    // `beforeEachTest` lets a window keep painting.
    bool runTests(const std::function<void()> &beforeEachTest = {});

    // Runs the action of that id, looked for among the actions of every test.
    void executeAction(int actionId);

    // The frame's message line.
    const QString &message() const { return m_message; }
    std::function<void(const QString &)> onMessageChanged;

private:
    void setMessage(const QString &message);
    const RuleAction *findAction(int actionId) const;
    void runExec(const RuleAction &action);

    db::Connection *m_connection = nullptr;
    UserInteraction *m_interaction = &consoleInteraction();
    QString m_ruleFileName;
    QString m_keyFieldName;
    int m_keyValue = -1;
    CteCallback m_onCte;
    QString m_language = QStringLiteral("fr");
    QVector<RuleTestRow> m_tests;
    QString m_message;
};

} // namespace zelmo
