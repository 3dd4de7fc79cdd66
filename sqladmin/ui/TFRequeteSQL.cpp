/*
 * Runs the SQL console window from construction to closing: it finds and loads query files,
 * switches between the result views, exports them and settles an open transaction at the end. A
 * file name goes from the chooser or the constructor through queryFilePath into m_requete, whose
 * text fills the editor and whose name and description fill the title labels. The constructor
 * checks the single query file, creates the runner, then lets InitConsole build the widgets, and
 * that order must stay. Both the destructor and closeEvent stop a run that is still active and
 * give back the override cursor.
 */
#include "sqladmin/ui/TFRequeteSQL.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/PivotModel.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ui/QueryChooserRows.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace zelmo::sqladmin
{

// The owner is not used as the parent here: the window is created without one, ready to be placed
// in an MDI area.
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
    // Centres on the owner's top-level window, after the constructor has restored the placement,
    // so this position wins. With that frame centred at (960, 540) and a window of 800 by 600, the
    // corner goes to (560, 240).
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
    // The file is looked up before the session is created, so a missing one throws without opening
    // a connection. A name without extension gets one: "stock" becomes "stock.sql".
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
    // Notices add up in m_fullMessage while the panel shows only the latest: "a" then "b" leave
    // "a\nb" and "b". The label is set directly because setPanel would replace the collected text.
    connect(m_runner.get(), &QueryRunner::notice, this, [this](const QString &message) {
        m_fullMessage += (m_fullMessage.isEmpty() ? QString() : QStringLiteral("\n")) + message.trimmed();
        m_panels[2]->setText(message.trimmed());
    });
    InitConsole();
}

// Covers a window deleted without a close event, for instance by its parent. The run has to end
// before the members go, and the override cursor belongs to the application, so it would outlive
// the window.
TFRequeteSQL::~TFRequeteSQL()
{
    if (isExecuting()) {
        m_runner->cancelAndWait();
        QApplication::restoreOverrideCursor();
    }
}

void TFRequeteSQL::InitConsole()
{
    // The widgets must exist first: restorePlacement dereferences m_pivot, and both modes below
    // show or hide bars.
    buildLayout();
    restorePlacement();
    if (m_singleQueryFile.isEmpty()) {
        m_titlePanel->hide();
        RefreshQueryList();
        return;
    }
    // Hides what would let the user choose or change the statement. The tools bar stays, so the
    // result can still be exported, pivoted and printed.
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

// Panel 2 shows only the first line of its text and m_fullMessage keeps all of it for a click on
// the status bar. "Failed\nLine 3" shows "Failed"; an empty text clears both.
void TFRequeteSQL::setPanel(int panel, const QString &text)
{
    m_panels[panel]->setText(panel == 2 ? text.section(QLatin1Char('\n'), 0, 0) : text);
    if (panel == 2)
        m_fullMessage = text;
}

// Returns an empty string when nothing is found, which the callers turn into an exception. A name
// with a slash is taken as a path and is not searched for in the folders.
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
                                   m_officialPrefix, false, userInteraction());
    // Only the bare name is kept, so a later choice goes through queryFilePath again. A name
    // present in both folders therefore loads the user's file, whichever row was picked.
    for (QueryCatalogueRow &row : m_queries)
        row.filename = QFileInfo(row.filename).fileName();
    fillChooser();
}

void TFRequeteSQL::fillChooser()
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    // Refilling must not announce index changes. It ends with no row selected, so "Reload" does
    // nothing until a query is chosen.
    m_chooser->blockSignals(true);
    fillQueryChooserRows(*model, m_queries);
    m_chooser->setCurrentIndex(-1);
    m_chooser->blockSignals(false);
}

void TFRequeteSQL::chooseQuery(int row)
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    // "Reload" passes -1 when no query is selected.
    if (row < 0 || row >= model->rowCount())
        return;
    try {
        // Column 4 is the hidden file name column that buildMainBar sets up; the two must stay in
        // step.
        LoadQueryFile(model->item(row, 4)->text());
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFRequeteSQL::LoadQueryFile(const QString &fileName)
{
    // Cleared before the file is looked up, so a failed load leaves no title or parameters of the
    // previous query. The editor keeps its text until the new file has been read.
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

void TFRequeteSQL::setPivotShown(bool shown)
{
    // The button holds the state. When it differs, setChecked emits toggled, which calls this
    // method again with a matching value, and that inner call switches the view; without the
    // return the work would be done twice.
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

// A cancelled dialog gives an empty name, which exportExcel and exportCsv take as nothing to do.
QString TFRequeteSQL::exportFileName(const QString &title, const QString &extension)
{
    if (askFileName)
        return askFileName(title, extension);
    return QFileDialog::getSaveFileName(this, title, QString(), QStringLiteral("*.") + extension);
}

namespace
{

// Replaces what follows the last dot: "/out/sales.v2.xls" with "xlsx" gives "/out/sales.v2.xlsx".
// A bare "sales" becomes "./sales.xlsx".
QString withExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension;
}

} // namespace

// Writes the pivot when it is the page on show and otherwise the result grid, even if the chart is
// in front. Failures end in a message and do not reach the caller.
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
    // The run must end first, because the session is not to be used during one and the transaction
    // test below reads it. The running state is reset as well, since the user may still cancel and
    // keep the window.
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
        // If the COMMIT or ROLLBACK fails, the close is refused, so the window and its session
        // remain for another try.
        try {
            session.execText(answer == Answer::Yes ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            event->ignore();
            return;
        }
    }
    // Reached only when the close goes ahead. Accepting it also deletes the window, because of
    // WA_DeleteOnClose.
    savePlacement();
    event->accept();
}

} // namespace zelmo::sqladmin
