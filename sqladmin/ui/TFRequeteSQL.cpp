#include "sqladmin/ui/TFRequeteSQL.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/PivotModel.h"
#include "appcore/db/DbError.h"
#include "appcore/setup/SqlScriptSplitter.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ui/ConsoleChart.h"
#include "sqladmin/ui/QueryChooserRows.h"
#include "sqladmin/ui/QueryParamsDialog.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

// Postgres types a chart series accepts: 16- and 32-bit integers, floats.
bool isSeriesType(unsigned int oid)
{
    return oid == 21 || oid == 23 || oid == 700 || oid == 701;
}

} // namespace

TFRequeteSQL *TFRequeteSQL::CreateMDI(QWidget *AOwner, db::Connection &AConnection,
                                      DoubleClickFunc ADoubleClickFunc, LookupQueriesFunc ALookupQueriesFunc,
                                      const QString &AFormStorage, const QString &AOfficialPrefix,
                                      const QString &ASingleQueryFileName, const QString &AQueriesPath,
                                      const QString &AUserQueriesPath)
{
    return new TFRequeteSQL(AOwner, true, AConnection, std::move(ADoubleClickFunc),
                            std::move(ALookupQueriesFunc), AFormStorage, AOfficialPrefix,
                            ASingleQueryFileName, AQueriesPath, AUserQueriesPath);
}

TFRequeteSQL *TFRequeteSQL::create(QWidget *AOwner, db::Connection &AConnection,
                                   DoubleClickFunc ADoubleClickFunc, LookupQueriesFunc ALookupQueriesFunc,
                                   const QString &AFormStorage, const QString &AOfficialPrefix,
                                   const QString &ASingleQueryFileName, const QString &AQueriesPath,
                                   const QString &AUserQueriesPath)
{
    auto *w = new TFRequeteSQL(AOwner, false, AConnection, std::move(ADoubleClickFunc),
                               std::move(ALookupQueriesFunc), AFormStorage, AOfficialPrefix,
                               ASingleQueryFileName, AQueriesPath, AUserQueriesPath);
    if (AOwner) {
        const QRect owner = AOwner->window()->frameGeometry();
        w->move(owner.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    return w;
}

TFRequeteSQL::TFRequeteSQL(QWidget *AOwner, bool MakeMDI, db::Connection &AConnection,
                           DoubleClickFunc ADoubleClickFunc, LookupQueriesFunc ALookupQueriesFunc,
                           const QString &AFormStorage, const QString &AOfficialPrefix,
                           const QString &ASingleQueryFileName, const QString &AQueriesPath,
                           const QString &AUserQueriesPath)
    : QWidget(MakeMDI ? nullptr : AOwner, MakeMDI ? Qt::WindowFlags() : Qt::Dialog), f_blChild(MakeMDI),
      m_officialPrefix(AOfficialPrefix), m_singleQueryFile(ASingleQueryFileName), m_queriesPath(AQueriesPath),
      m_userQueriesPath(AUserQueriesPath), m_formStorage(AFormStorage),
      DoubleClickFunc_(std::move(ADoubleClickFunc)), LookupQueriesFunc_(std::move(ALookupQueriesFunc))
{
    setObjectName(QStringLiteral("FRequeteSQL"));
    setWindowTitle(QStringLiteral("Requête SQL"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_singleQueryFile.isEmpty()) {
        if (!HasFileExtension(m_singleQueryFile))
            m_singleQueryFile += QStringLiteral(".sql");
        if (queryFilePath(m_singleQueryFile).isEmpty())
            throw std::runtime_error(
                QStringLiteral("Erreur: la requête %1 n'existe pas").arg(m_singleQueryFile).toStdString());
    }
    // A session of its own: what is typed here (BEGIN, SET ROLE, ...) never
    // holds or changes the program's own writes.
    m_runner = std::make_unique<QueryRunner>(AConnection, QStringLiteral("PGSqlQuery"));
    connect(m_runner.get(), &QueryRunner::ended, this, &TFRequeteSQL::onRunEnded);
    connect(m_runner.get(), &QueryRunner::notice, this, [this](const QString &message) {
        m_fullMessage += (m_fullMessage.isEmpty() ? QString() : QStringLiteral("\n")) + message.trimmed();
        m_panels[2]->setText(message.trimmed());
    });
    InitConsole();
}

TFRequeteSQL::~TFRequeteSQL()
{
    if (isExecuting()) {
        m_runner->cancelAndWait();
        QApplication::restoreOverrideCursor();
    }
}

void TFRequeteSQL::InitConsole()
{
    buildLayout();
    restorePlacement();
    if (m_singleQueryFile.isEmpty()) {
        m_titlePanel->hide();
        RefreshQueryList();
        return;
    }
    m_mainBar->hide();
    m_chartBar->hide();
    m_tablesButton->hide();
    m_editor->hide();
    m_titlePanel->show();
    LoadQueryFile(m_singleQueryFile);
    // Run once the window stands, so that a parameters dialog opens over it.
    QTimer::singleShot(0, this, &TFRequeteSQL::BExecuterClick);
}

qint64 TFRequeteSQL::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

QString TFRequeteSQL::panelText(int panel) const
{
    return m_panels[panel]->text();
}

void TFRequeteSQL::setPanel(int panel, const QString &text)
{
    m_panels[panel]->setText(panel == 2 ? text.section(QLatin1Char('\n'), 0, 0) : text);
    if (panel == 2)
        m_fullMessage = text;
}

QString TFRequeteSQL::queryFilePath(const QString &fileName) const
{
    if (fileName.contains(QLatin1Char('/')))
        return QFileInfo::exists(fileName) ? fileName : QString();
    // The user's own file wins over the program's of the same name.
    for (const QString &folder : {m_userQueriesPath, m_queriesPath}) {
        const QString path = AddTrailingBackslash(folder) + fileName;
        if (!folder.isEmpty() && QFileInfo::exists(path))
            return path;
    }
    return {};
}

void TFRequeteSQL::RefreshQueryList()
{
    m_queries = LoadQueryCatalogue({m_queriesPath, m_userQueriesPath}, QStringLiteral("sql"),
                                   m_officialPrefix, false);
    for (QueryCatalogueRow &row : m_queries)
        row.filename = QFileInfo(row.filename).fileName();
    fillChooser();
}

void TFRequeteSQL::fillChooser()
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    m_chooser->blockSignals(true);
    fillQueryChooserRows(*model, m_queries);
    m_chooser->setCurrentIndex(-1);
    m_chooser->blockSignals(false);
}

void TFRequeteSQL::chooseQuery(int row)
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    if (row < 0 || row >= model->rowCount())
        return;
    try {
        LoadQueryFile(model->item(row, 4)->text());
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFRequeteSQL::LoadQueryFile(const QString &fileName)
{
    m_title->clear();
    m_subtitle->clear();
    m_requete.Clear();
    const QString path = queryFilePath(fileName);
    if (path.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Erreur: la requête %1 n'existe pas").arg(fileName).toStdString());
    m_requete.LoadFromFile(path, QueryReadProfile::Console);
    m_editor->setPlainText(trimmedSqlLines(m_requete.FQuery));
    m_title->setText(m_requete.FName);
    m_subtitle->setText(m_requete.FDescription);
}

void TFRequeteSQL::Clear()
{
    m_editor->clear();
    m_requete.Clear();
    m_title->clear();
    m_subtitle->clear();
}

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
    if (m_script.isEmpty())
        return;
    m_started = now();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_runKind = RunKind::Script;
    m_scriptNext = 0;
    startNextScriptStatement();
}

void TFRequeteSQL::startNextScriptStatement()
{
    startRun(m_script.at(m_scriptNext++), {});
}

void TFRequeteSQL::startRun(const QString &sql, const db::Params &params)
{
    setPanel(0, QStringLiteral("Exécution..."));
    setPanel(2, QString());
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_runSql = sql;
    m_runParams = params;
    // A text without parameters goes as written, several statements or not.
    if (!m_runner->start(sql, params, true)) {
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
    if (kind == RunKind::Script && ok && m_scriptNext < m_script.size()) {
        startNextScriptStatement();
        return;
    }
    m_runKind = RunKind::None;
    setRunning(false);
    QApplication::restoreOverrideCursor();
    setPanel(1, QStringLiteral("%1 s").arg(double(now() - m_started) / 1000.0, 0, 'f', 2));
    if (!ok) {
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
    m_series1->addItem(QString());
    m_series2->addItem(QString());
    for (int c = 0; c < result.columnCount(); ++c) {
        m_category->addItem(result.columnName(c));
        if (isSeriesType(result.columnTypeOid(c))) {
            m_series1->addItem(result.columnName(c));
            m_series2->addItem(result.columnName(c));
        }
    }
    m_category->setCurrentIndex(-1);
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

void TFRequeteSQL::setPivotShown(bool shown)
{
    if (m_pivotButton->isChecked() != shown) {
        m_pivotButton->setChecked(shown);
        return;
    }
    if (shown) {
        // The fields are made again from the result's columns.
        m_pivot->model()->beginUpdate();
        m_pivot->model()->setFields({});
        m_pivot->syncFields();
        m_pivot->model()->endUpdate();
        m_resultArea->setCurrentWidget(m_pivot);
    } else {
        m_resultArea->setCurrentWidget(m_levels);
    }
}

QString TFRequeteSQL::exportFileName(const QString &title, const QString &extension)
{
    if (askFileName)
        return askFileName(title, extension);
    return QFileDialog::getSaveFileName(this, title, QString(), QStringLiteral("*.") + extension);
}

namespace
{

QString withExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension;
}

} // namespace

void TFRequeteSQL::exportExcel(const QString &fileName)
{
    if (fileName.isEmpty() || !m_results->result().isValid())
        return;
    try {
        const QString file = withExtension(fileName, QStringLiteral("xlsx"));
        if (m_resultArea->currentWidget() == m_pivot)
            m_pivot->exportWorkbook(file);
        else
            m_results->exportWorkbook(file);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFRequeteSQL::exportCsv(const QString &fileName)
{
    if (fileName.isEmpty() || !m_results->result().isValid())
        return;
    try {
        const QString file = withExtension(fileName, QStringLiteral("csv"));
        if (m_resultArea->currentWidget() == m_pivot)
            m_pivot->exportText(file);
        else
            m_results->exportText(file);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFRequeteSQL::closeEvent(QCloseEvent *event)
{
    if (isExecuting()) {
        m_runner->cancelAndWait();
        QApplication::restoreOverrideCursor();
        m_runKind = RunKind::None;
        setRunning(false);
        setPanel(0, QString());
    }
    db::Connection &session = consoleConnection();
    if (session.isOpen() && session.inTransaction()) {
        const Answer answer = userInteraction().ask(
            QStringLiteral("Une transaction est ouverte dans la console. Voulez-vous la valider ?\r\n"
                           "(Non : elle est annulée)"),
            Buttons::YesNoCancel, QStringLiteral("Requête SQL"));
        if (answer == Answer::Cancel) {
            event->ignore();
            return;
        }
        try {
            session.execText(answer == Answer::Yes ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            event->ignore();
            return;
        }
    }
    savePlacement();
    event->accept();
}

} // namespace zelmo::sqladmin
