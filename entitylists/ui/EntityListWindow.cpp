/*
 * Drives a list window bound to one main table: the frame shows the rows of the active template,
 * while navigator buttons, menu and keys lead to overridable commands. The constructor builds the
 * widgets and recalls the template name; the first show restores the placement and loads the list
 * through aRefreshExecute. m_template is shared by the refresh, the templates menu and the
 * template editor, and closing the window stores it for the next opening. Merging and deleting
 * start from the frame's selection: a merge refreshes the list itself, while a delete only reports
 * its outcome.
 */
#include "entitylists/ui/EntityListWindow.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/db/SqlFragment.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/ui/widgets/GridGroupModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/ui/MergeDialog.h"
#include "entitylists/ui/TFListTemplatesEditor.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

namespace
{
const QString kGeometry = QStringLiteral("geometry");

// Key of the remembered template, one per window: "FListeTitres" gives
// "FListeTitres\ActiveTemplate". Reading and writing both go through here so that they agree on
// the key.
QString activeTemplateName(const QString &componentName)
{
    return componentName + QStringLiteral("\\ActiveTemplate");
}
} // namespace

// Loads no rows. A refresh uses virtual hooks such as AddFilterCallback, and a call made from this
// constructor would not reach the derived class's override, so loading waits for the first show.
EntityListWindow::EntityListWindow(const CardContext &context, EntityListSetup setup, QWidget *parent)
    : QWidget(parent), m_context(context), m_setup(std::move(setup))
{
    setObjectName(m_setup.componentName);
    setWindowTitle(m_setup.caption);
    // Closing destroys the window, so whatever must outlive it is written in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new TfrmSmartList(this, m_context.connection);
    m_frame->setObjectName(QStringLiteral("frmSmartList1"));
    layout->addWidget(m_frame);

    // The grid's own handling stays for every click but a right click on a
    // record cell, which opens the templates menu.
    m_frame->vList()->view()->viewport()->installEventFilter(this);
    m_frame->SetCBNavButtons(
        [this](QObject *sender, int index, bool &done) { NavButtonsCallback(sender, index, done); });

    // The menu stays empty until the first ShowTemplatesMenu, because its first items come from
    // the virtual fillContextMenu.
    m_pmTemplates = new QMenu(this);
    m_templatesSubmenu = new QMenu(m_setup.templatesSubmenu, m_pmTemplates);
    // Owned by the window and not by the submenu, which is cleared at each pop-up: the action has
    // to survive that.
    m_aEditListTemplates = new QAction(m_setup.editTemplatesText, this);
    m_aEditListTemplates->setObjectName(QStringLiteral("aEditListTemplates"));
    connect(m_aEditListTemplates, &QAction::triggered, this, [this] { aEditListTemplatesExecute(); });
    m_bTemplates = new QPushButton(m_setup.templatesSubmenu, this);
    m_bTemplates->setObjectName(QStringLiteral("bTemplates"));
    m_frame->addUnderCreateButton(m_bTemplates);
    connect(m_bTemplates, &QPushButton::clicked, this,
            [this] { ShowTemplatesMenu(m_bTemplates->mapToGlobal(QPoint(0, m_bTemplates->height()))); });
    m_frame->createPage()->installEventFilter(this);

    // Only the name is restored. Whether such a template still exists is checked by the first
    // refresh.
    const QString stored = readUserConfig(activeTemplateName(m_setup.componentName));
    m_template = stored.isEmpty() ? QStringLiteral("default") : stored;

    connect(&LanguageController::instance(), &LanguageController::languageChanged, this,
            [this] { plsController1LanguageChanged(); });
}

EntityListWindow::~EntityListWindow() = default;

int EntityListWindow::addNavButton(const QString &hint, int imageIndex)
{
    return m_frame->AddNavButton(hint, imageIndex);
}

// This hook and the three after it do nothing by default; a derived window overrides those it
// needs. aAddExecute and aDelExecute, by contrast, are pure virtual and must be supplied.
void EntityListWindow::customButton(int)
{
}
void EntityListWindow::AddFilterCallback(TSLStatementBuilder &)
{
}
void EntityListWindow::fillContextMenu(QMenu &)
{
}
void EntityListWindow::updateActionStates(int)
{
}

// The name alone is not enough: the search is limited to this window's main table, so a template
// of the same name for another table is not picked up. No match gives -1, which callers test with
// id < 0.
int EntityListWindow::templateId(const QString &name) const
{
    const Variant id = m_context.connection->selectValue(
        QStringLiteral(
            "SELECT idlisttemplate FROM listtemplates WHERE name=:templatename AND maintable=:maintable"),
        {{QStringLiteral("templatename"), Variant(name)},
         {QStringLiteral("maintable"), Variant(m_setup.mainTable)}});
    return id.isNull() ? -1 : id.toInt();
}

void EntityListWindow::aRefreshExecute()
{
    try {
        int id = templateId(m_template);
        // The fallback overwrites m_template, so the menu's check mark, the editor and the value
        // stored at closing all follow the template really used.
        if (id < 0) {
            m_template = QStringLiteral("default");
            id = templateId(m_template);
        }
        // Neither the wanted template nor "default" exists: the frame is left as it was, without a
        // message.
        if (id < 0)
            return;
        // Cleared before SetupList, so that only an exception from this attempt can set it again.
        m_templateFailed = false;
        m_frame->SetupList(
            id, m_setup.buildTable(), m_setup.alias, m_setup.registryPrefix, m_setup.addField,
            [this](TSLStatementBuilder &b) { AddFilterCallback(b); },
            [this](QObject *sender, int index, bool &done) { NavButtonsCallback(sender, index, done); }, {},
            {}, m_setup.captionPrefix, {}, false);
    } catch (const std::exception &e) {
        // An error counts as a template failure only if the frame has no open list afterwards. The
        // flag makes closeEvent store "default" in place of this template's name.
        m_templateFailed = !m_frame->isListOpen();
        // The server's reason is worth more than an empty grid with its
        // "Create" button.
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void EntityListWindow::aEditListTemplatesExecute()
{
    const int id = templateId(m_template);
    // Unlike the refresh, this does not fall back to "default": the user asked to edit this very
    // template, so its absence is reported.
    if (id < 0) {
        userInteraction().showMessage(QStringLiteral("Template %1 not found").arg(m_template));
        return;
    }
    TFListTemplatesEditor::Create(this, *m_context.connection, m_setup.mainTable, m_setup.displayName,
                                  m_setup.mainTable, m_setup.buildTable, id, true);
}

int EntityListWindow::selectedCount() const
{
    return m_frame->vList()->selectedSourceRows().size();
}

void EntityListWindow::ShowTemplatesMenu(const QPoint &globalPos)
{
    // Runs once per window. Later pop-ups find the menu filled, so the derived window's items are
    // not added twice.
    if (m_pmTemplates->isEmpty()) {
        fillContextMenu(*m_pmTemplates);
        m_pmTemplates->addMenu(m_templatesSubmenu);
    }
    // The template items belong to the submenu and are deleted here; the edit action belongs to
    // the window and is only detached, then added again below.
    m_templatesSubmenu->clear();
    const db::ResultSet rows = m_context.connection->exec(
        QStringLiteral("SELECT idlisttemplate,name FROM listtemplates WHERE maintable=:maintable"),
        {{QStringLiteral("maintable"), Variant(m_setup.mainTable)}});
    for (int r = 0; r < rows.rowCount(); ++r) {
        QAction *item = m_templatesSubmenu->addAction(rows.value(r, 1).toString());
        item->setData(rows.value(r, 0).toInt());
        item->setCheckable(true);
        // Templates are compared by name, as m_template holds a name and not a key.
        item->setChecked(item->text() == m_template);
        connect(item, &QAction::triggered, this, [this, item] { TemplateMenuClick(item); });
    }
    m_templatesSubmenu->addSeparator();
    m_templatesSubmenu->addAction(m_aEditListTemplates);
    // Done last before the pop-up, so that the enabled states match the selection at the moment of
    // the click.
    updateActionStates(selectedCount());
    m_pmTemplates->popup(globalPos);
}

void EntityListWindow::TemplateMenuClick(QAction *item)
{
    m_template = item->text();
    aRefreshExecute();
}

void EntityListWindow::NavButtonsCallback(QObject *, int AButtonIndex, bool &ADone)
{
    // Set for every index, even one that matches no case below and so runs nothing.
    ADone = true;
    switch (AButtonIndex) {
    case 6:
        aAddExecute();
        break;
    case 8:
        aDelExecute();
        break;
    case 9:
        aModExecute();
        break;
    case 12:
        aRefreshExecute();
        break;
    default:
        // Custom buttons start at index 16: index 18 runs customButton(2), the position that
        // addNavButton returned for it.
        if (AButtonIndex >= 16)
            customButton(AButtonIndex - 16);
    }
}

void EntityListWindow::aModExecute()
{
    const int key = m_frame->GetSelectedPrimaryKey();
    // Without a positive key no card is opened and nothing is said.
    if (key > 0)
        OpenCardForField(m_setup.keyColumn, Variant(key));
}

void EntityListWindow::openNewCard()
{
    OpenNewCard(m_setup.keyColumn);
}

// The dialog receives the selection as text in `idlist` before it is shown, since it reads its
// rows on its first show. `createDialog` hands over ownership of a new dialog.
void EntityListWindow::mergeSelection(const QString &tooFewMessage,
                                      const std::function<MergeDialog *()> &createDialog)
{
    if (selectedCount() <= 1) {
        userInteraction().showMessage(tooFewMessage);
        return;
    }
    std::unique_ptr<MergeDialog> dialog(createDialog());
    dialog->idlist = m_frame->GetSelectionAsString();
    // Read before the dialog is destroyed. A cancelled or failed merge gives 0, which skips the
    // refresh and the card.
    const qint64 kept = dialog->exec() == QDialog::Accepted ? dialog->idKept : 0;
    // The dialog is gone before the list is refreshed and the kept record's card opens.
    dialog.reset();
    if (kept > 0) {
        aRefreshExecute();
        OpenCardForField(m_setup.keyColumn, Variant(int(kept)));
    }
}

void EntityListWindow::plsController1LanguageChanged()
{
    m_frame->plsController1LanguageChanged();
}

// The keys are taken before the question, so the delete applies to the rows selected when the
// command was started. NotAsked covers both an empty selection, where no question appears, and any
// answer other than Yes. The list is not refreshed here: the caller decides from the outcome.
EntityListWindow::DeleteOutcome EntityListWindow::deleteSelection(const QString &question, bool warning,
                                                                  bool yesCancel, const DeleteRoutine &remove)
{
    const QVector<qint64> keys = m_frame->GetSelectedKeys();
    if (keys.isEmpty())
        return DeleteOutcome::NotAsked;
    const Answer answer = userInteraction().ask(question, yesCancel ? Buttons::YesCancel : Buttons::YesNo,
                                                warning ? QStringLiteral("Attention") : QString());
    if (answer != Answer::Yes)
        return DeleteOutcome::NotAsked;
    try {
        // The guard lives inside the try block, so it is destroyed before the handler shows its
        // message. The transaction is therefore not held open while the user reads it.
        db::TransactionGuard transaction(*m_context.connection);
        remove(*m_context.connection, keys);
        transaction.commit();
        return DeleteOutcome::Done;
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Delete, e), MessageKind::Error);
        return DeleteOutcome::Failed;
    }
}

// Wraps the statements in a routine for the overload above. They run in list order within one
// transaction, so rows that depend on a record can be deleted before it, and an exception stops
// the remaining ones.
EntityListWindow::DeleteOutcome EntityListWindow::deleteSelection(const QString &question, bool warning,
                                                                  bool yesCancel,
                                                                  const QStringList &statements,
                                                                  const QString &macro)
{
    // Capturing by reference is enough, as the routine is called before this call returns.
    return deleteSelection(question, warning, yesCancel,
                           [&statements, &macro](db::Connection &c, const QVector<qint64> &keys) {
                               for (const QString &sql : statements) {
                                   db::Query q(c);
                                   q.setSql(sql);
                                   q.setMacro(macro, db::SqlFragment::integerList(keys));
                                   q.execute();
                               }
                           });
}

// Empty space, group rows and group footers hold no record, so they give false and the event goes
// on to the grid. When the view's model is not a GridGroupModel, each valid index counts as a
// record cell.
bool EntityListWindow::ListMouseDown(const QPoint &viewportPos, const QPoint &globalPos)
{
    QTreeView *view = m_frame->vList()->view();
    const QModelIndex index = view->indexAt(viewportPos);
    if (!index.isValid())
        return false;
    if (auto *groups = qobject_cast<ui::GridGroupModel *>(view->model()))
        if (groups->isGroupRow(index) || groups->isGroupFooterRow(index))
            return false;
    ShowTemplatesMenu(globalPos);
    return true;
}

// Returning true stops the event there. Context menus are watched on the viewport, whose
// coordinates indexAt expects, while key presses are watched on the view itself.
bool EntityListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame->createPage() && event->type() == QEvent::ContextMenu) {
        ShowTemplatesMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if (watched == m_frame->vList()->view()->viewport()) {
        if (event->type() == QEvent::ContextMenu) {
            auto *e = static_cast<QContextMenuEvent *>(event);
            if (ListMouseDown(e->pos(), e->globalPos()))
                return true;
        }
    }
    if (m_cardKeys && watched == m_frame->vList()->view() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            aModExecute();
            return true;
        }
        if (key == Qt::Key_Insert) {
            aAddExecute();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// m_cardKeys is read here, so a derived window has to set it before its first show; set later, it
// installs no filter on the view.
void EntityListWindow::firstShow()
{
    aRefreshExecute();
    if (m_cardKeys)
        m_frame->vList()->view()->installEventFilter(this);
}

void EntityListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown several times in its life; placement and first loading must happen
    // once, or a later show would undo the user's resizing.
    if (m_shown)
        return;
    m_shown = true;
    auto settings = ui::openUserSettings();
    settings->beginGroup(m_setup.componentName);
    const QRect r = settings->value(kGeometry).toRect();
    settings->endGroup();
    // With nothing stored the rectangle is null, hence invalid, and the default placement stays.
    if (r.isValid()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->setGeometry(r);
        else
            setGeometry(r);
    }
    firstShow();
}

void EntityListWindow::closeEvent(QCloseEvent *event)
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(m_setup.componentName);
    // Inside an MDI area the subwindow carries the placement, so its geometry is saved, matching
    // the choice made in showEvent.
    QWidget *placed = qobject_cast<QMdiSubWindow *>(parentWidget());
    settings->setValue(kGeometry, (placed ? placed : this)->geometry());
    settings->endGroup();
    // A template whose statement fails would lock the list again at the
    // next opening: the list then starts on "default".
    writeUserConfig(activeTemplateName(m_setup.componentName),
                    m_templateFailed ? QStringLiteral("default") : m_template);
    event->accept();
}

} // namespace zelmo::entitylists
