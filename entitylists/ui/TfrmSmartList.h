#pragma once

#include "appcore/ui/widgets/GridView.h"
#include "entitylists/SLField.h"
#include "entitylists/SLStatementBuilder.h"
#include "entitylists/SmartListCallbacks.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPushButton;
class QStackedWidget;
class QSplitter;

namespace zelmo
{
class ResultRowSource;
class MemoryRowSource;
namespace db
{
class Connection;
class Query;
} // namespace db
namespace ui
{
class GridNavigator;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

class ListRowSource;

// The list frame every list window embeds: one read-only result built from
// a stored list template, a field catalogue and the window's callbacks (see
// TSLStatementBuilder for the statement), shown in the grid `vList` with its
// navigator, captions in the interface language, row and cell styles,
// totals, context menus, a layout stored per user and per template, and two
// workbook exports. While its statement is not open, a "Create" button takes
// the grid's place.
class TfrmSmartList : public QWidget
{
    Q_OBJECT
public:
    // What the last right click hit (the menus act on it).
    enum class HitKind { None, Header, Footer, GroupFooter };
    struct HitTest {
        HitKind kind = HitKind::None;
        int column = -1; // model column of the view
    };

    // `connection`: the program's connection (DM's) when null.
    explicit TfrmSmartList(QWidget *AOwner = nullptr, db::Connection *connection = nullptr);
    ~TfrmSmartList() override;

    // The navigator callback alone, so that the create button and the
    // navigator work before the first build.
    void SetCBNavButtons(TNavButtonsCallback ACBNavButtons);

    // Loads the template, builds and opens the statement and presents the
    // grid; again for every refresh and change of template. The user's
    // filters and the focused key survive a refresh. An unknown template or
    // one without fields is told to the user and leaves the grid as it was;
    // a failing statement throws db::DbError (the create button then
    // replaces the grid).
    void SetupList(int idListTemplate, TSLTablePtr ASLTable, const QString &maintablealias,
                   const QString &AFormRegistryPrefix, TAddFieldCallback CBAddField,
                   TAddFilterCallback CBAddFilter, TNavButtonsCallback ACBNavButtons,
                   TSetupColumnCallback ACBSetupColumn, TRowButtonsCallback ACBRowButtons,
                   const QString &AFieldNameResourcePrefix, const TRowButtons &ARowButtons = {},
                   bool DoDistinct = false);

    // The detail level: rows of another template under the focused master
    // row, linked by AMasterFieldName = ADetailFieldName. -1 does nothing.
    void SetupListDetail(int idListTemplate, const QString &Aprimarykey, const QString &maintablealias,
                         TAddFieldCallback CBAddField, TAddFilterCallback CBAddFilter,
                         TNavButtonsCallback ACBNavButtons, const QString &AFieldNameResourcePrefix,
                         const QString &AMasterFieldName, const QString &ADetailFieldName, bool DoDistinct);

    // For the filter and field callbacks while a build runs.
    void AddWhere(const QString &s);
    void AddParam(const QString &s, const Variant &value);
    void AddWith(const QString &s);
    void AddJoin(const QString &s, bool AddToWith = false);
    void AddMacro(const QString &name, const db::SqlFragment &fragment);
    TSLStatementBuilder &builder() { return m_builder; }

    // The custom navigator button with this hint (added when missing); its
    // navigator index is 16 + the position returned.
    int AddNavButton(const QString &Ahint, int AImageIndex);

    // Key of the focused row; -1 when no row is focused.
    int GetSelectedPrimaryKey() const;
    // Integer value of a column of the focused row; -1 when none.
    int GetSelectedField(const QString &fieldname) const;
    // The selected rows' keys joined by "," in the grid's order; empty
    // without a selection.
    QString GetSelectionAsString() const;
    // The same keys, for SqlFragment::integerList.
    QVector<qint64> GetSelectedKeys() const;
    int GetPrimaryKeyindex() const;

    // Components and state, for the hosting window and tests.
    ui::GridView *vList() const { return m_vList; }
    ui::GridView *vList2() const { return m_vList2; }
    ui::GridNavigator *navigator() const { return m_navigator; }
    QPushButton *bCreate() const { return m_bCreate; }
    // What shows in the grid's place while the list is not open: the create
    // button, and what the hosting window puts under it.
    QWidget *createPage() const;
    void addUnderCreateButton(QWidget *widget);
    QMenu *pmSL() const { return m_pmSL; }
    QMenu *pmAggregates() const { return m_pmAggregates; }
    // A menu item by its handler's name ("bRemoveColumn", "bAggSum", ...).
    QAction *menuAction(const QString &name) const;
    db::Query &qList() const { return *m_qList; }
    bool isListOpen() const;
    const QString &LTName() const { return m_LTName; }
    const QString &LTNamedetail() const { return m_LTNamedetail; }
    const QString &primarykey() const { return m_primarykey; }
    const QString &FormRegistryPrefix() const { return m_FormRegistryPrefix; }
    const TSLTablePtr &SLTable() const { return m_SLTable; }
    int abiSaveCustomization() const { return m_abiSaveCustomization; }
    int abiResizeAllColumns() const { return m_abiResizeAllColumns; }
    const HitTest &LastHitTest() const { return m_lastHit; }
    ui::GridView *LastGridView() const { return m_lastView; }
    // The stored layouts' keys of each level.
    QString layoutKey() const;
    QString detailLayoutKey() const;

    // Asks for the file of an export (title, default suffix); empty when
    // the user cancels. A file dialog unless replaced (tests).
    std::function<QString(const QString &title, const QString &suffix)> askSaveFileName;

    // What a right click does: remembers the view and the hit, opens pmSL
    // on a header and pmAggregates on a footer or group-footer cell.
    void vListMouseDown(ui::GridView *view, HitKind kind, int column, const QPoint &globalPos);
    // Captions and header hints of both levels in the current language.
    void plsController1LanguageChanged();
    // The navigator's click dispatch (also the frame's own two buttons).
    void navigatorClick(int index, bool &done);

private:
    void checkInstanciated() const;
    void buildMenus();
    void updateOpenState();
    // Builds the list's statement from the template's fields and opens it on
    // `query`; false (with a warning) when the template has no fields.
    bool BuildAndOpenQuery(db::Query &query, int idListTemplate, const QString &maintable,
                           const QString &primaryKey, const TAddFieldCallback &addField,
                           const TAddFilterCallback &addFilter, const QString &alias, bool distinct,
                           const QString &orderField);
    void setupColumns();
    void resetColumns(ui::GridView *view);
    void prepareStyles();
    void forgetStyles();
    void buildRowButtonColumn();
    void applyCaptions(ui::GridView *view, const QString &prefix);
    // Whether a row of the list holds `key` (it is then focused).
    bool focusKey(int key);
    int columnOfField(const QString &field) const;
    // The focused row's `field` as an integer (-1 for none or Null); a
    // missing column is an error of `caller`.
    int focusedInt(const QString &field, const char *caller) const;
    void saveCustomization();
    void resizeAllColumns();
    void fitColumnsToWidth(ui::GridView *view);
    void pmSLPopup();
    void pmAggregatesPopup();
    void bAggCountClick();
    void bAggSumClick();
    void bAggRemoveClick();
    void bExportListToXLSClick();
    void BExportExcelNewClick();
    void bCustomizeColumnsClick();
    void showDetailOfFocusedRow();
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool m_instanciated = false;
    db::Connection &m_connection;
    std::unique_ptr<db::Query> m_qList;
    std::unique_ptr<db::Query> m_qList2;
    std::unique_ptr<db::Query> m_q1;
    ResultRowSource *m_listSource;
    ResultRowSource *m_detailAll;
    MemoryRowSource *m_detailRows;
    ListRowSource *m_listRows;
    QPointer<QObject> m_rowButtonsDelegate;
    int m_rowButtonsColumn = -1;
    TSLStatementBuilder m_builder;

    TNavButtonsCallback m_CBNavButtons;
    TNavButtonsCallback m_CBNavButtonsDetail;
    TSetupColumnCallback m_CBSetupColumn;
    TRowButtonsCallback m_CBRowButtons;
    TRowButtons m_RowButtons;
    QString m_FieldNameResourcePrefix;
    QString m_FieldNameResourcePrefixDetail;
    QString m_FormRegistryPrefix;
    QString m_LTName;
    QString m_LTNamedetail;
    QString m_DetailFieldName;
    QString m_MasterFieldName;
    QString m_primarykey;
    QString m_primarykeydetail;
    TSLTablePtr m_SLTable;
    int m_abiSaveCustomization = -1;
    int m_abiResizeAllColumns = -1;
    HitTest m_lastHit;
    QPointer<ui::GridView> m_lastView;

    // Resolved per build: result columns of the styles.
    struct StyleEntry {
        int field = -1;
        int disable = -1;
        int highlight = -1;
        int grey = -1;
        int error = -1;
        bool hasDisableName = false;
        bool hasGreyName = false;
    };
    QVector<StyleEntry> m_styles;
    int m_highlightColumn = -1;

    QStackedWidget *m_stack;
    QSplitter *m_splitter;
    ui::GridView *m_vList;
    ui::GridView *m_vList2;
    ui::GridNavigator *m_navigator;
    QPushButton *m_bCreate;
    QMenu *m_pmSL;
    QMenu *m_pmAggregates;
    QMenu *m_thisColumn;
    QAction *m_titleLine;
    // Base widths of the columns of each view (by column), which the
    // shared width keeps in proportion; set while a fit resizes them.
    QHash<int, int> m_baseWidths;
    QHash<int, int> m_baseWidths2;
    bool m_fittingColumns = false;
};

// The frame's developer switch: on when "ChezTarmo" of organisation "Qel"
// reads "MFE". Read once, at start (registerEntityLists); the command
// line's switch of the main window's developer mode does not change it.
bool smartListDeveloperFlag();
void readSmartListDeveloperFlag();

} // namespace zelmo::entitylists
