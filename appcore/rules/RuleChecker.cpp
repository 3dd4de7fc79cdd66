/*
 * Holds the tests of a rule file together with their latest results, and runs them and their
 * repair actions on a connection. setup() must come before runTests(), which refuses to run
 * without a connection. Loading fills m_tests in file order, a complete run sorts it by defects,
 * and actions are found in it by id. Progress and outcomes go to the message line, SQL errors to
 * the interaction.
 */
#include "appcore/rules/RuleChecker.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/QueryHelpers.h"

#include <algorithm>

namespace zelmo
{

void RuleChecker::setup(db::Connection &connection, const QString &ruleFileName, const QString &keyFieldName,
                        int keyValue, CteCallback onCte)
{
    // All of this is stored before loading, because loadRules() reads the file name from the
    // member.
    m_connection = &connection;
    m_ruleFileName = ruleFileName;
    m_keyFieldName = keyFieldName;
    m_keyValue = keyValue;
    m_onCte = std::move(onCte);
    loadRules();
}

void RuleChecker::loadRules()
{
    // Results reset: the tests are to run again.
    setMessage(QStringLiteral("Appuyez sur \"Tester\""));
    // Filled apart from m_tests, so an exception from loadRuleFile leaves the previous tests in
    // place. A successful load also brings back the file's order after a sorted run.
    QVector<RuleTestRow> rows;
    for (const RuleTest &test : loadRuleFile(m_ruleFileName, m_language))
        rows.append(RuleTestRow{test, TestIcon::NotRun, 0});
    m_tests = rows;
}

void RuleChecker::resetTestResults()
{
    for (RuleTestRow &row : m_tests) {
        row.icon = TestIcon::NotRun;
        row.result = 0;
    }
}

bool RuleChecker::runTests(const std::function<void()> &beforeEachTest)
{
    if (!m_connection)
        return false;
    resetTestResults();
    db::Query qSearch(*m_connection);
    // The loop walks m_tests itself, so `beforeEachTest` must not reload the rules.
    for (RuleTestRow &row : m_tests) {
        if (beforeEachTest)
            beforeEachTest();
        try {
            qSearch.setSql(row.test.sql);
            // Checked per statement, as a test may do without the key.
            if (!m_keyFieldName.isEmpty() && qSearch.hasParam(m_keyFieldName))
                qSearch.bind(m_keyFieldName, m_keyValue);
            qSearch.open();
            // A test reports its defects in a column named "cnt" of its first row; no row at all
            // counts as 0.
            const qint64 cnt =
                qSearch.result().rowCount() > 0 ? qSearch.result().value(0, "cnt").toInt64() : 0;
            qSearch.close();
            // A negative count is stored as 0 and shown as clean.
            row.result = std::max<qint64>(cnt, 0);
            row.icon = cnt > 0 ? TestIcon::Defects : TestIcon::Clean;
        } catch (const db::DbError &e) {
            // Tests already run keep their results, the later ones stay NotRun, and the message
            // line is not touched.
            QueryHelpers::showSqlError(*m_interaction, row.test.sql, e.message());
            return false;
        }
    }
    // Counts of 0, 5, 2, 5 become 5, 5, 2, 0, the two fives in their former order. The next run
    // starts from this new order.
    std::stable_sort(m_tests.begin(), m_tests.end(),
                     [](const RuleTestRow &a, const RuleTestRow &b) { return a.result > b.result; });
    // The prompt to press "Tester" no longer holds once the tests ran.
    const auto failing = std::count_if(m_tests.cbegin(), m_tests.cend(),
                                       [](const RuleTestRow &row) { return row.result > 0; });
    setMessage(QStringLiteral("Tests effectués : %1 en défaut sur %2").arg(failing).arg(m_tests.size()));
    return true;
}

// The pointer leads into m_tests and holds only until the tests are reloaded or sorted. Ids are
// numbered across the whole file, so the first match is the only one.
const RuleAction *RuleChecker::findAction(int actionId) const
{
    for (const RuleTestRow &row : m_tests)
        for (const RuleAction &action : row.test.actions)
            if (action.id == actionId)
                return &action;
    return nullptr;
}

void RuleChecker::executeAction(int actionId)
{
    const RuleAction *found = findAction(actionId);
    if (!found) {
        m_interaction->showMessage(QStringLiteral("vt2/action introuvable ?!?"));
        return;
    }
    // A copy: the callback may reload the rules.
    const RuleAction action = *found;
    if (action.type == QLatin1String("cte")) {
        if (m_onCte)
            m_onCte(action.param, action.sql);
        else
            m_interaction->showMessage(QStringLiteral("OnQueryBotCte not assigned !"));
    } else if (action.type == QLatin1String("exec")) {
        runExec(action);
    } else {
        m_interaction->showMessage(QStringLiteral("Unknown action type %1").arg(action.type));
    }
}

// Runs a repair after confirmation. The tests are not run again, so their counts still show the
// state before the repair. On an SQL error the message line stays empty.
void RuleChecker::runExec(const RuleAction &action)
{
    const Answer answer = m_interaction->ask(
        action.caption + QStringLiteral("\r\nVoulez-vous vraiment exécuter cette opération ?"),
        Buttons::YesCancel);
    if (answer != Answer::Yes || !m_connection)
        return;
    // The count of an earlier repair must not stand beside this one's error.
    setMessage(QString());
    db::Query qFix(*m_connection);
    try {
        qFix.setSql(action.sql);
        if (!m_keyFieldName.isEmpty() && qFix.hasParam(m_keyFieldName))
            qFix.bind(m_keyFieldName, m_keyValue);
        qFix.execute();
        setMessage(QStringLiteral("%1 ligne(s) affectée(s)").arg(qFix.rowsAffected()));
    } catch (const db::DbError &e) {
        QueryHelpers::showSqlError(*m_interaction, action.sql, e.message());
    }
}

void RuleChecker::setMessage(const QString &message)
{
    // Stored before the callback runs, so a listener that calls message() sees the new text.
    m_message = message;
    if (onMessageChanged)
        onMessageChanged(m_message);
}

} // namespace zelmo
