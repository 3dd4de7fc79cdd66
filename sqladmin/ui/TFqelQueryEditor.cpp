/*
 * Edits SQL queries kept in files, runs them and shows the result as a grid or a pivot. m_requete
 * holds the current query; RequeteToEditors and EditorsToRequete copy it to and from the widgets,
 * so the widgets must be read back before a save or a run. Execute collects parameter values and
 * StartQueryTask starts m_runner, whose ended signal leads to onRunEnded. NewQuery, chooseQuery
 * and closeEvent first go through askToSave, which decides whether unsaved edits may be left. The
 * chooser lists the queries of QueriesPath and the user's folder.
 */
#include "sqladmin/ui/TFqelQueryEditor.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/PivotModel.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "sqladmin/ui/QueryChooserRows.h"
#include "sqladmin/ui/QueryDefinitionGrids.h"
#include "sqladmin/ui/QueryEditorParts.h"
#include "sqladmin/ui/QueryParamsDialog.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace zelmo::sqladmin
{

using namespace editorparts;

// With a single query file the window hides the editor and chooser and runs that query at once;
// without one it loads the catalogue. A missing file throws before the layout is built.
TFqelQueryEditor::TFqelQueryEditor(QWidget *AOwner, bool MakeMDI, db::Connection &AConnection,
                                   DoubleClickFunc ADoubleClickFunc, const QString &AOfficialPrefix,
                                   const QString &ASingleQueryFileName, const QString &AQueriesPath,
                                   const QString &ADefaultExtension, bool AInEnglish,
                                   const QString &AUserQueriesPath)
    : QWidget(AOwner, MakeMDI ? Qt::WindowFlags() : Qt::Window), m_connection(AConnection),
      m_doubleClick(std::move(ADoubleClickFunc)), m_officialPrefix(AOfficialPrefix),
      m_singleQueryFile(ASingleQueryFileName), QueriesPath(AQueriesPath), m_userQueriesPath(AUserQueriesPath),
      DefaultExtension(ADefaultExtension), InEnglish(AInEnglish), f_blChild(MakeMDI)
{
    setObjectName(QStringLiteral("TFqelQueryEditor"));
    setWindowTitle(QStringLiteral("Éditeur de requêtes"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_singleQueryFile.isEmpty()) {
        if (!HasFileExtension(m_singleQueryFile))
            m_singleQueryFile += QStringLiteral(".sql");
        // A bare name is a file of the catalogue, the user's own first.
        if (!m_singleQueryFile.contains(QLatin1Char('/'))) {
            // For "ventes.sql" the user's copy wins over the one in QueriesPath. If neither exists
            // the bare name is kept and the check below looks in the working directory.
            for (const QString &folder : {m_userQueriesPath, QueriesPath}) {
                const QString path = AddTrailingBackslash(folder) + m_singleQueryFile;
                if (!folder.isEmpty() && QFileInfo::exists(path)) {
                    m_singleQueryFile = path;
                    break;
                }
            }
        }
        if (!QFileInfo::exists(m_singleQueryFile))
            throw std::runtime_error(
                QStringLiteral("Erreur: la requête %1 n'existe pas").arg(m_singleQueryFile).toStdString());
    }
    m_runner = std::make_unique<QueryRunner>(m_connection, QStringLiteral("PgSQLQuery"));
    connect(m_runner.get(), &QueryRunner::tick, this, [this](const QString &t) { lTime->setText(t); });
    connect(m_runner.get(), &QueryRunner::ended, this, &TFqelQueryEditor::onRunEnded);

    buildLayout();
    m_tabs->setCurrentWidget(m_design);
    restorePlacement();
    // The filter sees the events of the whole application, so the destructor has to remove it.
    qApp->installEventFilter(this);

    if (!m_singleQueryFile.isEmpty()) {
        m_editor->hide();
        m_tabs->setTabVisible(m_tabs->indexOf(m_design), false);
        m_chooser->hide();
        LoadQuery(m_singleQueryFile);
        // Waits for the event loop, so the constructor has returned and the caller can connect to
        // runEnded before the query starts.
        QTimer::singleShot(0, this, &TFqelQueryEditor::Execute);
    } else {
        LoadQueryCatalogue();
    }
}

TFqelQueryEditor::~TFqelQueryEditor()
{
    qApp->removeEventFilter(this);
    // Waits for the run to stop, then takes back the busy cursor of StartQueryTask, which would
    // otherwise stay over the whole application.
    if (isExecuting()) {
        m_runner->cancelAndWait();
        QApplication::restoreOverrideCursor();
    }
}

QTableWidget *TFqelQueryEditor::paramsGrid() const
{
    return m_params;
}

QTableWidget *TFqelQueryEditor::fieldsGrid() const
{
    return m_fields;
}

QLineEdit *TFqelQueryEditor::infoEdit(const QString &name) const
{
    // m_info has the order of infoRows(); an unknown name gives index -1 and a null pointer.
    const int i = infoRows().indexOf(name);
    return i >= 0 ? m_info.value(i) : nullptr;
}

QString TFqelQueryEditor::statusText() const
{
    return lStatus->text();
}

QString TFqelQueryEditor::timeText() const
{
    return lTime->text();
}

void TFqelQueryEditor::setStatus(const QString &text)
{
    lStatus->setText(text);
}

void TFqelQueryEditor::AddLookup(const QString &Atyp, const QString &Aname, const QString &Asql)
{
    // The first declaration of a type wins; a second one only brings a warning.
    if (FLookups.findByName(Atyp)) {
        userInteraction().showMessage(QStringLiteral("Lookup %1 redeclared, ignored").arg(Atyp),
                                      MessageKind::Warning);
        return;
    }
    FLookups.Add(std::make_unique<TLookup>(TLookup{Aname, Atyp.toLower(), Asql}));
}

void TFqelQueryEditor::PrepareTypesCombo()
{
    m_types = {{QStringLiteral("int"), QStringLiteral("Entier")},
               {QStringLiteral("str"), QStringLiteral("Chaîne")},
               {QStringLiteral("dat"), QStringLiteral("Date")},
               {QStringLiteral("dbl"), QStringLiteral("Flottant")},
               {QStringLiteral("boo"), QStringLiteral("Booléen")}};
    // Lookups follow the five built-in types. The first showEvent builds this list, so a lookup
    // added later is missing from it until this runs again.
    for (const auto &l : FLookups)
        m_types.append({l->typ, l->name});
    m_params->setTypes(m_types);
}

void TFqelQueryEditor::setEditorsModified()
{
    // RequeteToEditors sets m_loading while it fills the widgets, so changes made by loading do
    // not count as the user's.
    if (m_loading)
        return;
    EditorsModified = true;
    updateSaveButton();
}

void TFqelQueryEditor::LoadQuery(const QString &AFilename)
{
    m_requete.LoadFromFile(AFilename);
    RequeteToEditors();
}

void TFqelQueryEditor::RequeteToEditors()
{
    m_loading = true;
    // The order must match the rows of m_info and the array in EditorsToRequete: a swap in one
    // place would save a name as a description, for example. m_info may not have more than these
    // seven rows.
    const QString texts[] = {m_requete.FFileName,    m_requete.FName,           m_requete.FName_EN,
                             m_requete.FDescription, m_requete.FDescription_EN, m_requete.FCategory,
                             m_requete.FCategory_EN};
    for (int i = 0; i < m_info.size(); ++i)
        m_info[i]->setText(texts[i]);
    m_editor->setPlainText(trimmedSqlLines(m_requete.FQuery));
    m_params->showParams(m_requete.FParams);
    m_fields->showColumns(m_requete.FColumns);
    m_loading = false;
    ClearModified();
}

void TFqelQueryEditor::EditorsToRequete()
{
    QString *texts[] = {&m_requete.FFileName,    &m_requete.FName,           &m_requete.FName_EN,
                        &m_requete.FDescription, &m_requete.FDescription_EN, &m_requete.FCategory,
                        &m_requete.FCategory_EN};
    for (int i = 0; i < m_info.size(); ++i)
        *texts[i] = m_info[i]->text();
    m_editor->trimBlankLines();
    m_requete.FQuery = m_editor->toPlainText();

    m_params->readParams(m_requete.FParams);
    m_fields->readColumns(m_requete.FColumns);
}

bool TFqelQueryEditor::IsQueryModified() const
{
    // The document tracks edits of the SQL itself; EditorsModified covers the other fields.
    return m_editor->document()->isModified() || EditorsModified;
}

void TFqelQueryEditor::ClearModified()
{
    m_editor->document()->setModified(false);
    EditorsModified = false;
    updateSaveButton();
}

void TFqelQueryEditor::updateSaveButton()
{
    m_save->setEnabled(IsQueryModified());
}

// Returns false only when no file name was given; a failed write throws. The order matters: the
// name goes into its field, the widgets into m_requete, then the file is written and the catalogue
// read again so that it can list the file.
bool TFqelQueryEditor::SaveQuery()
{
    QString name = m_info[FileName]->text().trimmed();
    if (name.isEmpty()) {
        // On a fresh profile the user's folder does not exist yet: the dialog
        // would open elsewhere, and a query saved there is never listed.
        QDir().mkpath(m_userQueriesPath);
        name =
            askFileName
                ? askFileName(QStringLiteral("Enregistrer la requête"), m_userQueriesPath, DefaultExtension)
                : QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer la requête"),
                                               m_userQueriesPath, QStringLiteral("*.") + DefaultExtension);
        if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
            name += QLatin1Char('.') + DefaultExtension;
        m_info[FileName]->setText(name);
    }
    if (name.isEmpty())
        return false;
    EditorsToRequete();
    // With "sql" as default extension, "ventes" becomes "ventes.sql".
    if (ExtractExtensionNoDot(m_requete.FFileName).isEmpty())
        m_requete.FFileName += QLatin1Char('.') + DefaultExtension;
    // Shows the completed name in the editors. It also clears the modified marks, which is why a
    // failed write has to set one again.
    RequeteToEditors();
    const QString target = queryFileTarget(m_requete.FFileName, {QueriesPath, m_userQueriesPath});
    QDir().mkpath(QFileInfo(target).path());
    try {
        m_requete.SaveToFile(target);
    } catch (...) {
        // Not written: the editors still hold unsaved changes.
        EditorsModified = true;
        updateSaveButton();
        throw;
    }
    LoadQueryCatalogue();
    ClearModified();
    return true;
}

// Only fills in the name field; the file is written by SaveQuery. A name with a folder opens the
// dialog there, a bare one in the user's folder.
void TFqelQueryEditor::chooseFileName()
{
    const QString current = m_info[FileName]->text().trimmed();
    const QString folder = current.contains(QLatin1Char('/')) ? QFileInfo(current).path() : m_userQueriesPath;
    QDir().mkpath(m_userQueriesPath);
    QString name = askFileName ? askFileName(QStringLiteral("Nom du fichier"), folder, DefaultExtension)
                               : QFileDialog::getSaveFileName(this, QStringLiteral("Nom du fichier"),
                                                              current.isEmpty() ? folder : current,
                                                              QStringLiteral("*.") + DefaultExtension);
    if (name.isEmpty())
        return;
    if (!HasFileExtension(name))
        name += QLatin1Char('.') + DefaultExtension;
    m_info[FileName]->setText(name);
    setEditorsModified();
}

// True means the caller may drop the current edits: nothing was modified, the user answered No, or
// the save succeeded. Cancel, a save without a name and a failed save all give false, so the edits
// stay in the window.
bool TFqelQueryEditor::askToSave(const QString &question)
{
    if (!IsQueryModified())
        return true;
    switch (userInteraction().ask(question, Buttons::YesNoCancel, QStringLiteral("Requête modifiée"))) {
    case Answer::Cancel:
        return false;
    case Answer::Yes:
        try {
            return SaveQuery();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            return false;
        }
    default:
        return true;
    }
}

void TFqelQueryEditor::NewQuery()
{
    if (!askToSave(
            QStringLiteral("Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant d'en créer "
                           "une nouvelle ?")))
        return;
    m_requete.Clear();
    RequeteToEditors();
    m_tabs->setCurrentWidget(m_design);
    m_editor->setFocus();
}

void TFqelQueryEditor::LoadQueryCatalogue()
{
    // The namespace is spelled out because the method of the same name hides the free function.
    m_catalogue = sqladmin::LoadQueryCatalogue({QueriesPath, m_userQueriesPath}, DefaultExtension,
                                               m_officialPrefix, InEnglish, userInteraction());
    fillChooser();
}

void TFqelQueryEditor::fillChooser()
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    const QString current = m_requete.FFileName;
    // Refilling the rows moves the current index, which must not be taken for a choice by the
    // user.
    m_chooser->blockSignals(true);
    fillQueryChooserRows(*model, m_catalogue);
    // The query shown, read from its file or saved over it in the user's folder.
    m_chosenRow = -1;
    const QString saved =
        current.isEmpty() ? QString() : queryFileTarget(current, {QueriesPath, m_userQueriesPath});
    // The file a save would write to wins over the one loaded, in either order. If the loaded file
    // is row 2 and the saved one row 5, the choice goes from 2 to 5; if the saved one comes first,
    // the other no longer replaces it. A query without a file name selects no row.
    for (int row = 0; row < model->rowCount() && !current.isEmpty(); ++row) {
        const QString file = model->item(row, CFile)->text();
        if (file == saved || (file == current && m_chosenRow < 0))
            m_chosenRow = row;
    }
    m_chooser->setCurrentIndex(m_chosenRow);
    m_chooser->blockSignals(false);
}

void TFqelQueryEditor::chooseQuery(int row)
{
    auto *model = static_cast<QStandardItemModel *>(m_chooser->model());
    // Also ends the calls that setCurrentIndex may set off below, as the row is then m_chosenRow.
    if (row < 0 || row >= model->rowCount() || row == m_chosenRow)
        return;
    if (!askToSave(
            QStringLiteral("Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant d'en "
                           "ouvrir une autre ?"))) {
        m_chooser->setCurrentIndex(m_chosenRow);
        return;
    }
    try {
        LoadQuery(model->item(row, CFile)->text());
        // Set only after LoadQuery succeeded, and before setCurrentIndex, so the row is taken as
        // already chosen.
        m_chosenRow = row;
        m_chooser->setCurrentIndex(row);
    } catch (const std::exception &e) {
        m_chooser->setCurrentIndex(m_chosenRow);
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFqelQueryEditor::LoadTableStructure()
{
    m_tables->clear();
    // current_schemas(false) gives the schemas of the search path without those searched
    // implicitly, such as pg_catalog.
    const db::ResultSet tables = m_connection.exec(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = ANY (current_schemas(false)) "
        "ORDER BY table_name"));
    for (int t = 0; t < tables.rowCount(); ++t) {
        const QString table = tables.text(t, 0);
        setStatus(table);
        // Each table costs one more query on this thread; this repaints the status while keeping
        // out clicks that could reenter the loop.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        auto *category = new QTreeWidgetItem(m_tables, {table});
        const db::ResultSet columns = m_connection.exec(
            QStringLiteral(
                "SELECT column_name,data_type,character_maximum_length FROM information_schema.columns "
                "WHERE table_name=:tablename"),
            {{QStringLiteral("tablename"), table}});
        for (int c = 0; c < columns.rowCount(); ++c) {
            QString type = columns.text(c, 1);
            // A varchar(40) column comes back as character varying with length 40; without a limit
            // the length is null and the type is shown as TEXT.
            if (type == QLatin1String("character varying"))
                type = columns.isNull(c, 2) ? QStringLiteral("TEXT")
                                            : QStringLiteral("varchar(%1)").arg(columns.text(c, 2));
            new QTreeWidgetItem(category, {columns.text(c, 0), type});
        }
    }
    m_tables->collapseAll();
}

void TFqelQueryEditor::Execute()
{
    if (isExecuting() || m_editor->toPlainText().trimmed().isEmpty())
        return;
    try {
        // Must come first: it reads the parameter grid into FParams and trims the SQL that is then
        // run.
        EditorsToRequete();
        const QString sql = m_editor->toPlainText();
        db::Params params;
        if (m_requete.FParams.Count() > 0) {
            std::optional<db::Params> values;
            if (askParams) {
                values = askParams(m_requete.FParams, sql);
            } else {
                QueryParamsProfile profile;
                profile.lookupSql = [this](const QString &typ) {
                    const TLookup *l = FLookups.findByName(typ);
                    return l ? l->sql : QString();
                };
                values = TFQueryParams::ask(m_requete.FParams, m_connection, profile, sql, this);
            }
            // The user gave up; neither the cursor nor the buttons have changed yet.
            if (!values)
                return;
            params = *values;
        }
        StartQueryTask(sql, params);
    } catch (const std::exception &e) {
        const QString message = QString::fromUtf8(e.what());
        setStatus(message);
        userInteraction().showMessage(message, MessageKind::Error);
    }
}

void TFqelQueryEditor::Refresh()
{
    if (isExecuting())
        return;
    // Repeats the last run with the same SQL and values, without asking again and without edits
    // made since. Before the first run there is nothing to repeat, so it acts as Execute.
    if (m_runSql.isEmpty()) {
        Execute();
        return;
    }
    StartQueryTask(m_runSql, m_runParams);
}

void TFqelQueryEditor::StartQueryTask(const QString &sql, const db::Params &params)
{
    m_results->ResetResultGrid();
    m_runSql = sql;
    m_runParams = params;
    // A refused start leaves the buttons and cursor as they were, so there is nothing to undo.
    if (!m_runner->start(sql, params, true))
        return;
    setStatus(QStringLiteral("Exécution..."));
    lTime->setText(elapsedText(0));
    m_execute->hide();
    m_interrupt->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TFqelQueryEditor::Interrupt()
{
    m_runner->interrupt();
}

void TFqelQueryEditor::onRunEnded()
{
    // Matches the one setOverrideCursor in StartQueryTask; Qt stacks these, so each set needs one
    // restore.
    QApplication::restoreOverrideCursor();
    setStatus(m_runner->statusText());
    lTime->setText(elapsedText(m_runner->elapsedMs()));
    if (m_runner->outcome() == QueryRunner::NoError) {
        m_interrupt->hide();
        m_tabs->setCurrentWidget(m_results);
        const db::ResultSet result = m_runner->result();
        // The pivot computes once, with its fields already in step with the result.
        m_pivot->model()->beginUpdate();
        m_results->ShowResults(result, m_requete.FColumns, {&m_runner->connection(), m_runSql, m_runParams});
        SyncPivotFields();
        m_pivot->model()->endUpdate();
        m_export->setEnabled(result.rowCount() > 0);
    } else {
        setStatus(m_runner->error());
    }
    m_execute->show();
    m_interrupt->hide();
    emit runEnded();
}

void TFqelQueryEditor::SyncPivotFields()
{
    // During a run the grid holds no result yet: the arrangement waits for it.
    if (isExecuting())
        return;
    // Keys are in lower case, so a column declared as "Nom" is entered as "nom"; false marks a
    // column declared invisible.
    QHash<QString, bool> visible;
    for (const auto &c : m_requete.FColumns)
        visible.insert(c->name.toLower(), !c->isInvisible);
    m_pivot->syncFields(visible);
}

QString TFqelQueryEditor::exportFileName(const QString &title, const QString &extension)
{
    if (askFileName)
        return askFileName(title, QString(), extension);
    return QFileDialog::getSaveFileName(this, title, QString(), QStringLiteral("*.") + extension);
}

void TFqelQueryEditor::exportExcel(const QString &fileName)
{
    try {
        // The current tab decides what is exported: the pivot if it is in front, else the result
        // grid.
        if (m_tabs->currentWidget() == m_pivot) {
            QString file = fileName;
            if (!file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
                file += QStringLiteral(".xlsx");
            m_pivot->exportWorkbook(file);
        } else {
            m_results->exportWorkbook(fileName);
        }
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFqelQueryEditor::exportCsv(const QString &fileName)
{
    try {
        QString file = fileName;
        // Only the last suffix is replaced: "out/ventes.nord.txt" becomes "out/ventes.nord.csv",
        // and a bare "ventes" becomes "./ventes.csv".
        if (QFileInfo(file).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) != 0)
            file = QFileInfo(file).path() + QLatin1Char('/') + QFileInfo(file).completeBaseName() +
                   QStringLiteral(".csv");
        if (m_tabs->currentWidget() == m_pivot)
            m_pivot->exportText(file);
        else
            m_results->exportText(file);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFqelQueryEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window gets a show event each time it is shown again; the types list and first focus are
    // set up once.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    PrepareTypesCombo();
    m_editBottom->hide();
    if (m_editor->isVisible())
        m_editor->setFocus();
}

void TFqelQueryEditor::closeEvent(QCloseEvent *event)
{
    if (isExecuting()) {
        // The run ends unseen; the window stays usable if closing is refused.
        m_runner->cancelAndWait();
        // Puts back the cursor and buttons that StartQueryTask changed; if the close is then
        // refused, Execute must be visible again.
        QApplication::restoreOverrideCursor();
        m_execute->show();
        m_interrupt->hide();
        setStatus(QString());
    }
    if (!askToSave(QStringLiteral("Attention, la requête a été modifiée. Voulez-vous l'enregistrer avant de "
                                  "fermer ?"))) {
        // Keeps the window and its edits. The placement is saved only when the close goes ahead,
        // after which WA_DeleteOnClose deletes the window.
        event->ignore();
        return;
    }
    savePlacement();
    event->accept();
}

} // namespace zelmo::sqladmin
