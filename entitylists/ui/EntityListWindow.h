#pragma once

#include "entitylists/SLField.h"
#include "entitylists/SmartListCallbacks.h"
#include "entitylists/ui/CardContext.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

class QPushButton;

namespace zelmo::entitylists
{

class MergeDialog;
class TfrmSmartList;
class TSLStatementBuilder;

// What tells one list window from another.
struct EntityListSetup {
    QString componentName;  // "FListeTitres": per-user values and placement
    QString caption;        // "Liste des titres"
    QString mainTable;      // `maintable` of its templates
    QString alias;          // of the main table in the statement
    QString registryPrefix; // of the grid layouts
    QString captionPrefix;  // the catalogue's name, prefix of the captions
    QString displayName;    // given to the template editor
    QString keyColumn;      // the catalogue's key, opens the record card
    TSLTableCreatorCallback buildTable;
    TAddFieldCallback addField;
    QString templatesSubmenu;  // caption of the templates submenu
    QString editTemplatesText; // its last item
};

// What the list windows share: one list frame over the active template of
// the window's table, the template remembered per user, the templates menu
// on a right click over a record cell, the navigator's commands, the window
// placement and the language switch. Each window adds its own commands.
class EntityListWindow : public QWidget
{
    Q_OBJECT
public:
    ~EntityListWindow() override;

    TfrmSmartList *frmSmartList1() const { return m_frame; }
    const EntityListSetup &setup() const { return m_setup; }
    const QString &Template() const { return m_template; }
    void setTemplate(const QString &name) { m_template = name; }
    // The right-click menu; its templates submenu is rebuilt at each pop-up.
    QMenu *pmTemplates() const { return m_pmTemplates; }
    QMenu *templatesSubmenu() const { return m_templatesSubmenu; }
    // Under the create button while the list is not open: the templates
    // menu, so that a template whose statement fails can be left.
    QPushButton *bTemplates() const { return m_bTemplates; }

    // Builds the list on the active template ("default" when it is gone).
    // A failing statement is shown with the server's message.
    virtual void aRefreshExecute();
    void aEditListTemplatesExecute();
    // Fills the templates submenu, sets the enabled states and pops the
    // menu up at `globalPos`.
    void ShowTemplatesMenu(const QPoint &globalPos);
    void TemplateMenuClick(QAction *item);
    void NavButtonsCallback(QObject *Sender, int AButtonIndex, bool &ADone);
    void plsController1LanguageChanged();

    // The window's commands by navigator index: 6 create, 8 delete, 9 modify.
    virtual void aAddExecute() = 0;
    virtual void aDelExecute() = 0;
    virtual void aModExecute();

protected:
    EntityListWindow(const CardContext &context, EntityListSetup setup, QWidget *parent);

    // Adds a custom navigator button; returns its position (index - 16).
    int addNavButton(const QString &hint, int imageIndex);
    // Runs the custom button at `position`.
    virtual void customButton(int position);
    virtual void AddFilterCallback(TSLStatementBuilder &Sender);
    // The items before the templates submenu, added once.
    virtual void fillContextMenu(QMenu &menu);
    // Enabled states from the number of selected rows, at each pop-up.
    virtual void updateActionStates(int selectedRows);
    // Right-click on a record cell; false lets the grid handle the click.
    bool ListMouseDown(const QPoint &viewportPos, const QPoint &globalPos);

    // The delete of the selected rows: the question, then `remove` with the
    // selected keys in one transaction; a failure or a refusal is rolled
    // back and its message shown.
    enum class DeleteOutcome { NotAsked, Done, Failed };
    using DeleteRoutine = std::function<void(db::Connection &, const QVector<qint64> &)>;
    DeleteOutcome deleteSelection(const QString &question, bool warning, bool yesCancel,
                                  const DeleteRoutine &remove);
    // The same with statements, `&macro` replaced by the selected keys.
    DeleteOutcome deleteSelection(const QString &question, bool warning, bool yesCancel,
                                  const QStringList &statements, const QString &macro);
    // The statement of the template's key; -1 when absent.
    int templateId(const QString &name) const;
    // Opens the new-record card of this window's key column with `presets`.
    void openNewCard();
    int selectedCount() const;
    // Merges the selected rows in the dialog made by `createDialog` (at
    // least two rows, else `tooFewMessage`), then refreshes and opens the
    // kept record's card.
    void mergeSelection(const QString &tooFewMessage, const std::function<MergeDialog *()> &createDialog);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void firstShow();

    CardContext m_context;
    EntityListSetup m_setup;
    TfrmSmartList *m_frame;
    QString m_template = QStringLiteral("default");
    QMenu *m_pmTemplates;
    QMenu *m_templatesSubmenu;
    QAction *m_aEditListTemplates;
    QPushButton *m_bTemplates;
    // The active template's statement failed at the last refresh.
    bool m_templateFailed = false;
    bool m_shown = false;
    // Enter opens the focused row's card, Insert a new one (from the first show).
    bool m_cardKeys = false;
};

} // namespace zelmo::entitylists
