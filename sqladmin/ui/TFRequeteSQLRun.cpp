/*
 * The statement and script handlers both end in startRun, which hands the SQL to m_runner;
 * onRunEnded picks up when the run is over. m_runKind tells it whether to show a result or start
 * the next script statement. The handlers set the wait cursor, and each set needs one restore,
 * because Qt stacks override cursors. A successful statement then goes through showResult to the
 * grid, the pivot when it is on, and the chart lists that BuildChart reads.
 */
#include "sqladmin/ui/TFRequeteSQL.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/PivotModel.h"
#include "appcore/setup/SqlScriptSplitter.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ui/ConsoleChart.h"
#include "sqladmin/ui/QueryParamsDialog.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

// How the SQL console runs a statement or a script and shows the result.

namespace zelmo::sqladmin
{

namespace
{

// Postgres types a chart series accepts: 16- and 32-bit integers, floats.
bool isSeriesType(unsigned int oid)
{
    // The OIDs are int2, int4, float4 and float8. A count(*) column is bigint, OID 20, so it is
    // not offered as a series.
    return oid == 21 || oid == 23 || oid == 700 || oid == 701;
}

} // namespace

void TFRequeteSQL::BExecuterClick()
{
    if (isExecuting() || m_editor->toPlainText().trimmed().isEmpty())
        return;
    m_started = now();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QString sql = m_editor->toPlainText();
        db::Params params;
        if (SQLparams().Count() > 0) {
            std::optional<db::Params> values;
            if (askParams) {
                values = askParams(SQLparams(), sql);
            } else {
                QueryParamsProfile profile;
                profile.lookupSql = [this](const QString &typ) {
                    return LookupQueriesFunc_ ? LookupQueriesFunc_(typ) : QString();
                };
                profile.lookupNameColumn = QStringLiteral("nom");
                profile.presetTextAndLookup = false;
                profile.missingLookupFails = true;
                values = TFQueryParams::ask(SQLparams(), consoleConnection(), profile, sql, this);
            }
            // Nothing has started yet, so the cursor is restored here; onRunEnded will not do it.
            if (!values) {
                QApplication::restoreOverrideCursor();
                return;
            }
            params = *values;
        }
        m_runKind = RunKind::Statement;
        startRun(sql, params);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        showError(QString::fromUtf8(e.what()));
    }
}

void TFRequeteSQL::BExecuteScriptClick()
{
    if (isExecuting())
        return;
    m_script.clear();
    for (const setup::ScriptStatement &s : setup::splitSqlScript(m_editor->toPlainText()))
        m_script << s.text;
    // A text with no statement leaves before the cursor is changed, and the first at() is not
    // reached on an empty list.
    if (m_script.isEmpty())
        return;
    // One start time serves the whole script, so the time shown at the end is the total.
    m_started = now();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_runKind = RunKind::Script;
    m_scriptNext = 0;
    startNextScriptStatement();
}

void TFRequeteSQL::startNextScriptStatement()
{
    startRun(m_script.at(m_scriptNext++), {}, true);
}

void TFRequeteSQL::startRun(const QString &sql, const db::Params &params, bool asScript)
{
    setPanel(0, QStringLiteral("Exécution..."));
    setPanel(2, QString());
    // Paints the panel texts before the run starts. User input is held back, because the run
    // buttons are disabled only later, by setRunning(true).
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_runSql = sql;
    m_runParams = params;
    // "Exécuter" runs one statement, a text without parameters as written;
    // only "Exécuter comme script" runs a script.
    if (!(asScript ? m_runner->startScript(sql) : m_runner->start(sql, params, true))) {
        QApplication::restoreOverrideCursor();
        m_runKind = RunKind::None;
        return;
    }
    setRunning(true);
}

void TFRequeteSQL::setRunning(bool running)
{
    m_interrupt->setVisible(running);
    for (QWidget *w : m_runButtons)
        w->setEnabled(!running);
}

void TFRequeteSQL::Interrupt()
{
    m_runner->interrupt();
}

void TFRequeteSQL::onRunEnded()
{
    const RunKind kind = m_runKind;
    const bool ok = m_runner->outcome() == QueryRunner::NoError;
    // With three statements m_scriptNext is 1, 2, then 3 as the runs end; at 3 the script is done.
    // The early return keeps the cursor and the disabled buttons, and runEnded is emitted once for
    // the whole script. A failed statement stops the rest.
    if (kind == RunKind::Script && ok && m_scriptNext < m_script.size()) {
        startNextScriptStatement();
        return;
    }
    m_runKind = RunKind::None;
    setRunning(false);
    QApplication::restoreOverrideCursor();
    // Milliseconds to seconds: 1534 gives "1.53 s".
    setPanel(1, QStringLiteral("%1 s").arg(double(now() - m_started) / 1000.0, 0, 'f', 2));
    if (!ok) {
        // Copied before showError changes the panels, so that the full message can hold the
        // earlier notices followed by the error.
        const QString notices = m_fullMessage;
        showError(m_runner->error());
        if (!notices.isEmpty())
            m_fullMessage = notices + QLatin1Char('\n') + m_runner->error();
        if (kind == RunKind::Script)
            userInteraction().showMessage(m_runner->error(), MessageKind::Error);
    } else if (kind == RunKind::Script) {
        setPanel(0, QString());
    } else {
        showResult();
    }
    emit runEnded();
}

void TFRequeteSQL::showError(const QString &message)
{
    setPanel(0, QStringLiteral("*erreur*"));
    setPanel(2, message);
}

void TFRequeteSQL::ResetResultViews()
{
    m_results->ResetResultGrid();
    m_chart->clear();
    m_category->clear();
    m_series1->clear();
    m_series2->clear();
    m_levels->tabBar()->hide();
    m_levels->setCurrentWidget(m_results);
}

void TFRequeteSQL::showResult()
{
    const db::ResultSet result = m_runner->result();
    ResetResultViews();
    // The pivot computes once, with its fields already in step with the result.
    m_pivot->model()->beginUpdate();
    m_results->ShowResults(result, SQLcolumns(), {&consoleConnection(), m_runSql, m_runParams});
    // Drops the fields of the previous query before syncFields takes up those of the new one; with
    // the button off this step is skipped.
    if (m_pivotButton->isChecked()) {
        m_pivot->model()->setFields({});
        m_pivot->syncFields();
    }
    m_pivot->model()->endUpdate();
    setPanel(0, QStringLiteral("%1 ligne(s)").arg(result.isValid() ? result.rowCount() : 0));
    fillChartLists();
}

void TFRequeteSQL::fillChartLists()
{
    const db::ResultSet &result = m_results->result();
    if (!result.isValid())
        return;
    // The blank first entry stands for no series; BuildChart requires a first series but can do
    // without a second.
    m_series1->addItem(QString());
    m_series2->addItem(QString());
    for (int c = 0; c < result.columnCount(); ++c) {
        m_category->addItem(result.columnName(c));
        if (isSeriesType(result.columnTypeOid(c))) {
            m_series1->addItem(result.columnName(c));
            m_series2->addItem(result.columnName(c));
        }
    }
    // Qt selects the first item added to an empty combo box; -1 undoes that so the user picks the
    // category.
    m_category->setCurrentIndex(-1);
    // Count 2 means the blank entry plus one usable column, which is then chosen at once. With two
    // usable columns the count is 3 and the blank stays selected.
    m_series1->setCurrentIndex(m_series1->count() == 2 ? 1 : 0);
    m_series2->setCurrentIndex(0);
}

void TFRequeteSQL::BuildChart()
{
    const db::ResultSet &result = m_results->result();
    if (!result.isValid() || result.rowCount() == 0)
        return;
    const int category = result.columnIndex(m_category->currentText());
    const int first = m_series1->currentText().isEmpty() ? -1 : result.columnIndex(m_series1->currentText());
    if (category < 0 || first < 0)
        return;
    QList<int> series{first};
    if (!m_series2->currentText().isEmpty()) {
        const int second = result.columnIndex(m_series2->currentText());
        if (second >= 0)
            series << second;
    }
    QStringList captions;
    for (int c = 0; c < result.columnCount(); ++c)
        captions << m_results->grid()->gridModel()->caption(
            m_results->grid()->gridModel()->columnOf(result.columnName(c)));
    m_chart->build(result, category, series, captions);
    m_levels->tabBar()->show();
    m_levels->setCurrentWidget(m_chart);
}

} // namespace zelmo::sqladmin
