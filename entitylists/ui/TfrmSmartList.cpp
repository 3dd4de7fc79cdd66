/*
 * Shows a list whose columns come from a stored template, with an optional detail grid, a
 * navigator, menus and exports. Callers add conditions, joins and parameters to the statement
 * builder first; SetupList then reads the template, builds and opens the query, restores the saved
 * layout and resolves styles, captions and focus. SetupListDetail does the same for a second
 * query, whose rows are held in memory and filtered to the focused master row. The grids are read
 * through row sources, so styles and columns must be resolved again whenever a result is replaced.
 * Until a query is open, the frame shows its "Create" page instead of the grids.
 */
#include "entitylists/ui/TfrmSmartList.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/export/QelExporter.h"
#include "appcore/startup/TDM.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/dialogs/TDMGlyphs.h"
#include "appcore/ui/services/SmartListFrameSetup.h"
#include "appcore/ui/widgets/ExportGridToExcel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/ListStatementOpening.h"
#include "entitylists/ListTemplateReading.h"
#include "entitylists/ui/ColumnChooser.h"
#include "entitylists/ui/RowButtonsColumn.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace zelmo::entitylists
{

namespace
{

const QString kUnit = QStringLiteral("frameSmartList");
// When the result has a column of this name, it marks whole lines as highlighted. The column
// itself is kept hidden.
const QString kHighlightColumn = QStringLiteral("list_highlight1");

// Holds the flag for the whole process. It changes only when readSmartListDeveloperFlag runs, not
// when the stored setting does.
bool g_developerFlag = false;

QString frameText(const char *name)
{
    return resourceString(kUnit, QString::fromLatin1(name));
}

// The template's head; the user is told when there is no such template.
std::optional<ListTemplateHead> readListTemplateOrWarn(db::Query &q1, int idListTemplate)
{
    // Without a template the empty result makes SetupList and SetupListDetail stop before any
    // query is built.
    std::optional<ListTemplateHead> head = readListTemplate(q1, idListTemplate);
    if (!head)
        userInteraction().showMessage(
            frameText("Err_UnknownTemplate").replace(QStringLiteral("%d"), QString::number(idListTemplate)),
            MessageKind::Warning);
    return head;
}

void assertion(const QString &text)
{
    // Raises an exception in every build, unlike the assert macro. Callers that catch
    // std::exception will see it.
    throw std::logic_error(text.toStdString());
}

bool isTrue(const Variant &v)
{
    // A Null flag counts as not set.
    return !v.isNull() && v.toBool();
}

db::Connection &programConnection(db::Connection *given)
{
    // A connection given by the caller wins over the program's shared one. With neither,
    // construction fails here, before any query object exists.
    if (given)
        return *given;
    if (!DM)
        assertion(QStringLiteral("TfrmSmartList: no connection"));
    return DM->PgConnection1();
}

QString defaultAskSaveFileName(QWidget *parent, const QString &title, const QString &suffix)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(QStringLiteral("Excel (*.%1)").arg(suffix));
    // Cancelling gives an empty name, which both exports take as "do nothing".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool smartListDeveloperFlag()
{
    return g_developerFlag;
}

void readSmartListDeveloperFlag()
{
    // The maker's own key, as for the main window's developer mode.
    QSettings qel(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Qel"));
    // A missing entry reads as an empty text and leaves the flag off. When on, a failing list
    // statement is shown in full and copied to the clipboard.
    g_developerFlag = qel.value(QStringLiteral("ChezTarmo")).toString() == QLatin1String("MFE");
}

TfrmSmartList::TfrmSmartList(QWidget *AOwner, db::Connection *connection)
    : QWidget(AOwner), m_connection(programConnection(connection)),
      m_qList(std::make_unique<db::Query>(m_connection)), m_qList2(std::make_unique<db::Query>(m_connection)),
      m_q1(std::make_unique<db::Query>(m_connection)), m_listSource(new ResultRowSource(this)),
      m_detailAll(new ResultRowSource(this)), m_detailRows(new MemoryRowSource({}, this)),
      m_listRows(new ListRowSource(m_listSource, this))
{
    setObjectName(QStringLiteral("frmSmartList1"));
    m_stack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    // liGrid: the grids and the navigator.
    auto *liGrid = new QWidget(m_stack);
    liGrid->setObjectName(QStringLiteral("liGrid"));
    auto *gridLayout = new QVBoxLayout(liGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_splitter = new QSplitter(Qt::Vertical, liGrid);
    m_vList = new ui::GridView(m_splitter);
    m_vList->setObjectName(QStringLiteral("vList"));
    m_vList2 = new ui::GridView(m_splitter);
    m_vList2->setObjectName(QStringLiteral("vList2"));
    // The detail grid stays hidden until SetupListDetail has opened a query for it.
    m_vList2->hide();
    m_splitter->addWidget(m_vList);
    m_splitter->addWidget(m_vList2);
    gridLayout->addWidget(m_splitter, 1);
    m_navigator = new ui::GridNavigator(liGrid);
    gridLayout->addWidget(m_navigator);
    // This page must be added first: updateOpenState and createPage address the pages by position,
    // 0 for the grids and 1 for the "Create" page.
    m_stack->addWidget(liGrid);

    // liCreateButton: what an empty frame shows.
    auto *liCreate = new QWidget(m_stack);
    liCreate->setObjectName(QStringLiteral("liCreateButton"));
    auto *createLayout = new QVBoxLayout(liCreate);
    m_bCreate = new QPushButton(glyph(2), QStringLiteral("Create"), liCreate);
    m_bCreate->setObjectName(QStringLiteral("bCreate"));
    createLayout->addStretch(1);
    createLayout->addWidget(m_bCreate, 0, Qt::AlignCenter);
    createLayout->addStretch(1);
    m_stack->addWidget(liCreate);

    for (ui::GridView *view : {m_vList, m_vList2}) {
        view->setReadOnly(true);
        view->setMultiSelect(true);
        view->setCheckBoxSelection(true);
        view->setCellHints(true);
        view->setFixedGroupRows(true);
        view->setDragEnabled(true);
        view->view()->setTabKeyNavigation(true);
        // Watches the viewport rather than the view, because its width is what the columns have to
        // share.
        view->view()->viewport()->installEventFilter(this);
        // A column the user sizes keeps that size as its base.
        connect(view->view()->header(), &QHeaderView::sectionResized, this,
                [this, view](int c, int, int size) {
                    // Widths set by fitColumnsToWidth also arrive here. They are skipped, or the
                    // rounded results of one fit would become the base of the next.
                    if (!m_fittingColumns)
                        (view == m_vList ? m_baseWidths : m_baseWidths2).insert(c, size);
                });
        view->setHeaderMenuHandler([this, view](int column, const QPoint &pos) {
            vListMouseDown(view, HitKind::Header, column, pos);
        });
        connect(view, &ui::GridView::footerMenuRequested, this, [this, view](int column, const QPoint &pos) {
            vListMouseDown(view, HitKind::Footer, column, pos);
        });
        connect(view, &ui::GridView::groupFooterMenuRequested, this,
                [this, view](int column, const QPoint &pos) {
                    vListMouseDown(view, HitKind::GroupFooter, column, pos);
                });
    }
    m_vList->setSource(m_listRows);
    m_vList2->setSource(m_detailRows);
    // The detail level shows its filter buttons as header tags: on the
    // pointed section and on the focused column only.
    m_vList2->setHeaderFilterTags(true);

    m_navigator->setGrid(m_vList);
    m_navigator->setVisibleButtons({ui::GridNavigator::Insert, ui::GridNavigator::Delete,
                                    ui::GridNavigator::Edit, ui::GridNavigator::Refresh});
    const std::pair<int, int> pictures[] = {{ui::GridNavigator::Insert, 2},
                                            {ui::GridNavigator::Delete, 4},
                                            {ui::GridNavigator::Edit, 3},
                                            {ui::GridNavigator::Refresh, 5}};
    for (const auto &[index, picture] : pictures)
        m_navigator->button(index)->setIcon(glyph(picture));
    m_navigator->setHandler([this](int index, bool &done) { navigatorClick(index, done); });

    // The button and the double click below call the callback directly, without passing through
    // navigatorClick. The `done` result is not used in either case.
    connect(m_bCreate, &QPushButton::clicked, this, [this] {
        bool done = false;
        if (m_CBNavButtons)
            m_CBNavButtons(this, ui::GridNavigator::Insert, done);
    });
    connect(m_vList, &ui::GridView::cellDoubleClicked, this, [this](int, int) {
        bool done = false;
        if (m_CBNavButtons)
            m_CBNavButtons(this, ui::GridNavigator::Edit, done);
    });
    // Moving the focus in the master list refilters the detail rows already in memory, without a
    // new query.
    connect(m_vList, &ui::GridView::currentSourceRowChanged, this, &TfrmSmartList::showDetailOfFocusedRow);
    connect(&LanguageController::instance(), &LanguageController::languageChanged, this,
            &TfrmSmartList::plsController1LanguageChanged);

    buildMenus();
    // Works in three steps, each overriding the one before: a style for the line, then one for the
    // cell, then the List_Highlight1 column. A row flagged both disabled and grey in one field
    // shows GreyOut in that column and DisableLine in the others; if List_Highlight1 is also true,
    // the whole row shows Highlight.
    m_vList->gridModel()->setStyleRule([this](int row, int column) {
        using ui::TextStyle;
        TextStyle style = TextStyle::None;
        for (const StyleEntry &e : std::as_const(m_styles)) {
            // The first entry with a resolved disable column decides the line style, even when its
            // flag is false; later entries are not looked at.
            if (e.disable >= 0) {
                if (isTrue(m_listSource->value(row, e.disable)))
                    style = TextStyle::DisableLine;
                break;
            }
            // An entry that names a disable column never uses its highlight column, even if the
            // disable column is absent from the result. The search then goes on to the next entry.
            if (!e.hasDisableName && e.highlight >= 0) {
                if (isTrue(m_listSource->value(row, e.highlight)))
                    style = TextStyle::Highlight;
                break;
            }
        }
        for (const StyleEntry &e : std::as_const(m_styles)) {
            // Grey goes before error. The error column counts only when the field names no grey
            // column at all; a named but absent one gives -1 and the entry is skipped.
            const int flag = e.grey >= 0 ? e.grey : (!e.hasGreyName ? e.error : -1);
            if (flag >= 0 && column == e.field && isTrue(m_listSource->value(row, flag))) {
                style = e.grey >= 0 ? TextStyle::GreyOut : TextStyle::Error;
                break;
            }
        }
        if (m_highlightColumn >= 0 && isTrue(m_listSource->value(row, m_highlightColumn)))
            style = TextStyle::Highlight;
        return style;
    });
    // Both exports ask for their file name through this function object, so it can be replaced
    // without touching them.
    askSaveFileName = [this](const QString &title, const QString &suffix) {
        return defaultAskSaveFileName(this, title, suffix);
    };
    updateOpenState();
    // Set last, so that checkInstanciated refuses calls on a frame that is not fully built.
    m_instanciated = true;
}

TfrmSmartList::~TfrmSmartList()
{
    m_instanciated = false;
    // The grids go first: their paint and signal handlers read this frame's members.
    disconnect(&LanguageController::instance(), nullptr, this, nullptr);
    // The rule captures this frame and reads m_styles and m_listSource, so it is removed before
    // the widgets go.
    m_vList->gridModel()->setStyleRule({});
    delete m_stack;
}

void TfrmSmartList::checkInstanciated() const
{
    // Fails before the constructor has finished and once the destructor has begun.
    if (!m_instanciated)
        assertion(QStringLiteral("TFrmSmartList not instantiated"));
}

QWidget *TfrmSmartList::createPage() const
{
    return m_stack->widget(1);
}

void TfrmSmartList::addUnderCreateButton(QWidget *widget)
{
    // The cast relies on the constructor giving this page a vertical box layout. It starts with
    // three items (stretch, button, stretch), so the first widget goes in at index 2 and the next
    // at 3, each below the one before.
    auto *layout = static_cast<QVBoxLayout *>(createPage()->layout());
    // Above the closing stretch, so that the column stays centred.
    layout->insertWidget(layout->count() - 1, widget, 0, Qt::AlignCenter);
}

bool TfrmSmartList::isListOpen() const
{
    return m_qList->isOpen();
}

void TfrmSmartList::updateOpenState()
{
    // Depends only on the master query; an open detail query does not bring up the grids.
    m_stack->setCurrentIndex(isListOpen() ? 0 : 1);
}

QAction *TfrmSmartList::menuAction(const QString &name) const
{
    // Searches all descendants by object name, so the names given in buildMenus must stay unique
    // within the frame. An unknown name gives null.
    return findChild<QAction *>(name);
}

// ---- building

void TfrmSmartList::SetCBNavButtons(TNavButtonsCallback ACBNavButtons)
{
    m_CBNavButtons = std::move(ACBNavButtons);
}

void TfrmSmartList::AddWhere(const QString &s)
{
    // What the Add methods collect goes into m_builder and takes effect at the next
    // BuildStatement. They must therefore be called before SetupList.
    checkInstanciated();
    m_builder.AddWhere(s);
}

void TfrmSmartList::AddParam(const QString &s, const Variant &value)
{
    checkInstanciated();
    m_builder.AddParam(s, value);
}

void TfrmSmartList::AddWith(const QString &s)
{
    checkInstanciated();
    m_builder.AddWith(s);
}

void TfrmSmartList::AddJoin(const QString &s, bool AddToWith)
{
    checkInstanciated();
    m_builder.AddJoin(s, AddToWith);
}

void TfrmSmartList::AddMacro(const QString &name, const db::SqlFragment &fragment)
{
    checkInstanciated();
    m_builder.AddMacro(name, fragment);
}

bool TfrmSmartList::BuildAndOpenQuery(db::Query &query, int idListTemplate, const QString &maintable,
                                      const QString &primaryKey, const TAddFieldCallback &addField,
                                      const TAddFilterCallback &addFilter, const QString &alias,
                                      bool distinct, const QString &orderField)
{
    // The order of the work matters: template fields, then the main table's columns, then the
    // statement, which is built from both. The result is false, with the query untouched, when the
    // template has no fields. A statement that fails to open throws instead.
    const QStringList fields = readListTemplateFields(*m_q1, idListTemplate);
    if (fields.isEmpty()) {
        userInteraction().showMessage(frameText("Err_NoFieldsInTemplate"), MessageKind::Warning);
        return false;
    }
    SLStatementInput in;
    in.maintable = maintable;
    in.alias = alias;
    in.primarykey = primaryKey;
    in.fields = fields;
    in.columns = readMainTableColumns(*m_q1, maintable);
    in.catalogue = m_SLTable.get();
    in.addField = addField;
    in.addFilter = addFilter;
    in.distinct = distinct;
    in.orderField = orderField;
    const QString sql = m_builder.BuildStatement(in);
    // A stored field that is neither the catalogue's nor a column is left
    // out; the list opens without it and says so.
    if (!m_builder.skippedFields().isEmpty()) {
        const QString skipped = m_builder.skippedFields().join(QStringLiteral(", "));
        userInteraction().showMessage(
            frameText("Err_SkippedTemplateFields").replace(QStringLiteral("%s"), skipped),
            MessageKind::Warning);
    }
    try {
        openListStatement(query, sql, m_builder);
    } catch (const db::DbError &e) {
        // Closing the query makes isListOpen report false, so the frame does not present a
        // half-opened list.
        query.close();
        // A parameter the statement lacks is the caller's fault, not the statement's.
        if (e.kind() != db::DbError::Kind::Parameter && smartListDeveloperFlag()) {
            // The text shown is the expanded statement, which can be run by hand as it is.
            const QString text = expandedListStatement(sql, m_builder);
            QApplication::clipboard()->setText(text);
            userInteraction().showMessage(e.message() + QStringLiteral("\r\n") + text, MessageKind::Error);
        }
        // The message above is only an extra for developers. The error always goes on to the
        // caller.
        throw;
    }
    return true;
}

void TfrmSmartList::SetupList(int idListTemplate, TSLTablePtr ASLTable, const QString &maintablealias,
                              const QString &AFormRegistryPrefix, TAddFieldCallback CBAddField,
                              TAddFilterCallback CBAddFilter, TNavButtonsCallback ACBNavButtons,
                              TSetupColumnCallback ACBSetupColumn, TRowButtonsCallback ACBRowButtons,
                              const QString &AFieldNameResourcePrefix, const TRowButtons &ARowButtons,
                              bool DoDistinct)
{
    checkInstanciated();
    // Taken before anything is replaced. On a rebuild the filter, the focused key and its position
    // are saved from the old result and put back on the new one.
    const bool wasOpen = isListOpen();
    m_SLTable = std::move(ASLTable);
    m_primarykey = m_SLTable ? primaryKeyOf(*m_SLTable) : QString();

    ui::GridFilterCriteria savedFilters;
    int savedKey = -1;
    int savedPosition = 0;
    if (wasOpen) {
        savedFilters = m_vList->filterCriteria();
        const int row = m_vList->focusedSourceRow();
        // Counts among the visible rows, so sorting and filtering are respected; a row that is not
        // visible gives 0. If the last of five rows (position 4) has been deleted, the code
        // further down takes the smaller of 4 and 3 and focuses the new last row.
        savedPosition = qMax(0, m_vList->visibleSourceRows().indexOf(row));
        const int keyColumn = m_listSource->fieldIndex(m_primarykey);
        if (row >= 0 && keyColumn >= 0) {
            const Variant key = m_listSource->value(row, keyColumn);
            if (!key.isNull())
                savedKey = key.toInt();
        }
    }

    m_CBNavButtons = std::move(ACBNavButtons);
    m_CBSetupColumn = std::move(ACBSetupColumn);
    m_CBRowButtons = std::move(ACBRowButtons);
    m_RowButtons = ARowButtons;
    m_FieldNameResourcePrefix = AFieldNameResourcePrefix;
    m_FormRegistryPrefix = AFormRegistryPrefix;

    const std::optional<ListTemplateHead> head = readListTemplateOrWarn(*m_q1, idListTemplate);
    if (!head)
        return;
    m_LTName = head->name;

    bool built = false;
    try {
        built = BuildAndOpenQuery(*m_qList, idListTemplate, head->maintable, m_primarykey, CBAddField,
                                  CBAddFilter, maintablealias, DoDistinct, QString());
    } catch (...) {
        // The old result goes with its styles, so that no rows are left on screen that the failed
        // statement did not deliver. After a database error the query is closed and the "Create"
        // page comes up.
        forgetStyles();
        m_listSource->setResult(db::ResultSet());
        updateOpenState();
        throw;
    }
    if (!built)
        return;

    // The styles name columns of the old result until they are resolved again.
    forgetStyles();
    // Set before the columns are prepared, since buildRowButtonColumn finds the extra column by
    // name and does nothing if it is absent.
    m_listRows->setButtonColumn(!m_RowButtons.isEmpty());
    m_listSource->setResult(m_qList->result());
    updateOpenState();
    prepareStyles();
    setupColumns();

    // The filter goes back before the focus, because the fallback position counts only the rows
    // the filter lets through.
    if (wasOpen)
        m_vList->setFilterCriteria(savedFilters);
    // The row focused before, or, once it is gone (deleted, merged away),
    // the one that took its place: the list always shows where it stands.
    if (!(wasOpen && savedKey >= 0 && focusKey(savedKey)) && m_vList->visibleRowCount() > 0)
        m_vList->focusSourceRow(
            m_vList->visibleSourceRow(qMin(savedPosition, m_vList->visibleRowCount() - 1)));
    // Runs after setupColumns, as captions are set per field of the new result and the button
    // hints need the buttons it adds.
    plsController1LanguageChanged();
    m_vList->view()->setTabKeyNavigation(true);
    fitColumnsToWidth(m_vList);
}

void TfrmSmartList::resetColumns(ui::GridView *view)
{
    // Every build starts from fresh columns: what was hidden, moved or sized
    // since the last saved layout does not outlive it.
    QHeaderView *header = view->view()->header();
    // Going upwards puts each column in its final place at once. From the visual order 2, 0, 1 the
    // first step gives 0, 2, 1 and the second 0, 1, 2.
    for (int c = 0; c < header->count(); ++c) {
        header->setSectionHidden(c, false);
        header->moveSection(header->visualIndex(c), c);
        header->resizeSection(c, header->defaultSectionSize());
    }
}

void TfrmSmartList::setupColumns()
{
    // Resizing columns here fires the handler that records base widths. That is why the base is
    // cleared after this call and not before it.
    resetColumns(m_vList);
    // The build's widths are the new base of the shared width.
    m_baseWidths.clear();
    // The stored layout (with the filter row's flag) comes first.
    {
        auto settings = ui::openUserSettings();
        m_vList->restoreLayout(*settings, layoutKey());
    }
    // Gathers the names of the columns that only carry style flags. They are needed in the result
    // for the style rule but are of no use to the reader, so they are hidden below. The match is
    // case-sensitive.
    QSet<QString> styleNames;
    if (m_SLTable) {
        for (const auto &[name, f] : *m_SLTable) {
            for (const QString &s : {f.disableline_fieldname, f.highlightline_fieldname,
                                     f.greyoutitem_fieldname, f.erroritem_fieldname}) {
                if (!s.isEmpty())
                    styleNames.insert(s);
            }
        }
    }
    // Runs after the stored layout is restored, so the flag columns end up hidden even if a saved
    // layout showed them, and the callback can override that layout.
    for (int c = m_listSource->fieldCount() - 1; c >= 0; --c) {
        const QString name = m_listSource->field(c).name;
        // By position: two result columns may share a name.
        QHeaderView *header = m_vList->view()->header();
        if (name.compare(kHighlightColumn, Qt::CaseInsensitive) == 0) {
            header->setSectionHidden(c, true);
            continue;
        }
        if (styleNames.contains(name))
            header->setSectionHidden(c, true);
        m_vList->setFilterOperator(name, ui::GridFilterModel::FilterOperator::Contains);
        if (m_CBSetupColumn)
            m_CBSetupColumn(this, name);
    }
    // The button column may stand elsewhere in the new result. The old delegate is taken off its
    // former column before it is deleted, so the view does not keep using it.
    if (m_rowButtonsDelegate) {
        m_vList->view()->setItemDelegateForColumn(m_rowButtonsColumn, nullptr);
        delete m_rowButtonsDelegate;
    }
    m_abiSaveCustomization = AddNavButton(frameText("Msg_SaveCustomization"), 48);
    m_abiResizeAllColumns = AddNavButton(frameText("Msg_ResizeAllColumns"), 69);
    if (!m_RowButtons.isEmpty())
        buildRowButtonColumn();
}

void TfrmSmartList::forgetStyles()
{
    // An empty list and -1 make the style rule return None for every cell, so it reads no column
    // until prepareStyles has run.
    m_styles.clear();
    m_highlightColumn = -1;
}

// Turns the column names in the field catalogue into column numbers once per result, so the style
// rule does no name lookups while painting. A number of -1 means the name is empty or the result
// lacks that column.
void TfrmSmartList::prepareStyles()
{
    m_styles.clear();
    m_highlightColumn = m_listSource->fieldIndex(QStringLiteral("List_Highlight1"));
    if (!m_SLTable)
        return;
    for (const auto &[name, f] : *m_SLTable) {
        StyleEntry e;
        e.field = m_listSource->fieldIndex(name);
        // Whether a name was given is kept apart from whether its column was found, because the
        // style rule treats "not named" and "named but absent" differently.
        e.hasDisableName = !f.disableline_fieldname.isEmpty();
        e.hasGreyName = !f.greyoutitem_fieldname.isEmpty();
        e.disable = e.hasDisableName ? m_listSource->fieldIndex(f.disableline_fieldname) : -1;
        e.highlight =
            f.highlightline_fieldname.isEmpty() ? -1 : m_listSource->fieldIndex(f.highlightline_fieldname);
        e.grey = e.hasGreyName ? m_listSource->fieldIndex(f.greyoutitem_fieldname) : -1;
        e.error = f.erroritem_fieldname.isEmpty() ? -1 : m_listSource->fieldIndex(f.erroritem_fieldname);
        // Fields without any resolved flag are dropped, which keeps the list short for a rule that
        // runs for every cell.
        if (e.disable >= 0 || e.highlight >= 0 || e.grey >= 0 || e.error >= 0)
            m_styles << e;
    }
}

void TfrmSmartList::buildRowButtonColumn()
{
    QTreeView *view = m_vList->view();
    // The extra column exists only when SetupList switched it on for a non-empty set of buttons.
    const int column = m_listRows->fieldIndex(ListRowSource::ButtonColumnName);
    if (column < 0)
        return;
    auto *delegate = new RowButtonsDelegate(m_RowButtons, m_CBRowButtons, view);
    delegate->setObjectName(QStringLiteral("RowButtons"));
    view->setItemDelegateForColumn(column, delegate);
    m_rowButtonsDelegate = delegate;
    m_rowButtonsColumn = column;
    m_vList->gridModel()->setCaption(ListRowSource::ButtonColumnName, QStringLiteral(" "));
    // The delegate knows how wide its buttons are, so the column takes its width from there, over
    // any stored width.
    view->header()->resizeSection(column, delegate->sizeHint(QStyleOptionViewItem(), QModelIndex()).width());
}

// Looks through the raw query result, whose row numbers serve as the grid's source rows. It takes
// the first row with this key and returns false when the key column or the key is missing, which
// lets SetupList fall back to a position.
bool TfrmSmartList::focusKey(int key)
{
    const int keyColumn = m_listSource->fieldIndex(m_primarykey);
    if (keyColumn < 0)
        return false;
    const db::ResultSet &result = m_qList->result();
    for (int r = 0; r < result.rowCount(); ++r) {
        if (!result.isNull(r, keyColumn) && result.value(r, keyColumn).toInt() == key) {
            m_vList->focusSourceRow(r);
            return true;
        }
    }
    return false;
}

QString TfrmSmartList::layoutKey() const
{
    // Saving and restoring both go through this key, so each template keeps its own layout under
    // each form. With prefix "Ventes" and template "Standard" the key is Ventes\vlist|Standard.
    return m_FormRegistryPrefix + QStringLiteral("\\vlist|") + m_LTName;
}

QString TfrmSmartList::detailLayoutKey() const
{
    return m_FormRegistryPrefix + QStringLiteral("\\vlist2|") + m_LTNamedetail;
}

// ---- detail level

void TfrmSmartList::SetupListDetail(int idListTemplate, const QString &Aprimarykey,
                                    const QString &maintablealias, TAddFieldCallback CBAddField,
                                    TAddFilterCallback CBAddFilter, TNavButtonsCallback ACBNavButtons,
                                    const QString &AFieldNameResourcePrefix, const QString &AMasterFieldName,
                                    const QString &ADetailFieldName, bool DoDistinct)
{
    checkInstanciated();
    // The value -1 means "no detail level" and leaves everything as it was.
    if (idListTemplate == -1)
        return;
    m_primarykeydetail = Aprimarykey;
    m_DetailFieldName = ADetailFieldName;
    m_MasterFieldName = AMasterFieldName;
    m_CBNavButtonsDetail = std::move(ACBNavButtons);
    m_FieldNameResourcePrefixDetail = AFieldNameResourcePrefix;
    const std::optional<ListTemplateHead> head = readListTemplateOrWarn(*m_q1, idListTemplate);
    if (!head)
        return;
    m_LTNamedetail = head->name;
    // The detail statement has its own lists; the master's stay as built.
    TSLStatementBuilder masterLists = m_builder;
    bool built = false;
    try {
        built = BuildAndOpenQuery(*m_qList2, idListTemplate, head->maintable, Aprimarykey, CBAddField,
                                  CBAddFilter, maintablealias, DoDistinct, ADetailFieldName);
    } catch (...) {
        // The copy is put back on failure as well; otherwise the next master build would start
        // from the detail's lists.
        m_builder = masterLists;
        throw;
    }
    m_builder = masterLists;
    if (!built)
        return;
    // Two sources are kept: m_detailAll holds every detail row, and m_detailRows holds those of
    // the focused master row and feeds the grid. The fields of the second are set before any row
    // is handed to it.
    m_detailAll->setResult(m_qList2->result());
    m_detailRows->setFields(QVector<FieldDef>(fieldsOfResult(m_qList2->result())));
    m_vList2->show();
    showDetailOfFocusedRow();
    resetColumns(m_vList2);
    m_baseWidths2.clear();
    {
        auto settings = ui::openUserSettings();
        m_vList2->restoreLayout(*settings, detailLayoutKey());
    }
    applyCaptions(m_vList2, m_FieldNameResourcePrefixDetail);
    m_vList2->view()->setTabKeyNavigation(true);
}

void TfrmSmartList::showDetailOfFocusedRow()
{
    // Also reached by focus changes in lists without a detail level, where there is nothing to
    // filter.
    if (!m_qList2->isOpen())
        return;
    const int masterRow = m_vList->focusedSourceRow();
    const int masterColumn = m_listSource->fieldIndex(m_MasterFieldName);
    const int detailColumn = m_detailAll->fieldIndex(m_DetailFieldName);
    QVector<QVector<Variant>> rows;
    // With no focused row or a missing link column the row list stays empty and the detail grid is
    // cleared, rather than keeping the rows of another master.
    if (masterRow >= 0 && masterColumn >= 0 && detailColumn >= 0) {
        const Variant link = m_listSource->value(masterRow, masterColumn);
        for (int r = 0; r < m_detailAll->rowCount(); ++r) {
            const Variant v = m_detailAll->value(r, detailColumn);
            // The links are compared as text, so a number 5 matches the text "5" even if the two
            // queries return different types. A Null on either side matches nothing.
            if (!link.isNull() && !v.isNull() && v.toString() == link.toString()) {
                QVector<Variant> row;
                for (int c = 0; c < m_detailAll->fieldCount(); ++c)
                    row << m_detailAll->value(r, c);
                rows << row;
            }
        }
    }
    m_detailRows->setRows(rows);
}

// ---- navigator

int TfrmSmartList::AddNavButton(const QString &Ahint, int AImageIndex)
{
    // Returns the number counted from the first custom button. navigatorClick gets the navigator's
    // own index, so FirstCustom has to be added back before the two are compared.
    return m_navigator->addCustomButton(Ahint, glyph(AImageIndex)) - ui::GridNavigator::FirstCustom;
}

void TfrmSmartList::navigatorClick(int index, bool &done)
{
    // The frame's own two buttons are handled here and marked done; all others go to the caller's
    // callback. A negative number means the button does not exist, and without the test -1 would
    // match the index just before the first custom button.
    if (m_abiResizeAllColumns >= 0 && index == m_abiResizeAllColumns + ui::GridNavigator::FirstCustom) {
        resizeAllColumns();
        done = true;
    } else if (m_abiSaveCustomization >= 0 &&
               index == m_abiSaveCustomization + ui::GridNavigator::FirstCustom) {
        saveCustomization();
        done = true;
    } else if (m_CBNavButtons) {
        m_CBNavButtons(this, index, done);
    }
}

void TfrmSmartList::saveCustomization()
{
    auto settings = ui::openUserSettings();
    // Only an open list is saved, so that a grid without its columns does not replace a good
    // stored layout.
    if (m_qList->isOpen())
        m_vList->saveLayout(*settings, layoutKey());
    if (m_qList2->isOpen())
        m_vList2->saveLayout(*settings, detailLayoutKey());
}

void TfrmSmartList::resizeAllColumns()
{
    QTreeView *view = m_vList->view();
    // Painting is held back while each column is sized twice, first to its contents and then to
    // its share of the width.
    view->setUpdatesEnabled(false);
    for (int c : m_vList->visibleColumns())
        view->resizeColumnToContents(c);
    // Dropping the base makes the fit below take the content widths just set as the new
    // proportions.
    m_baseWidths.clear();
    fitColumnsToWidth(m_vList);
    view->setUpdatesEnabled(true);
    view->viewport()->update();
}

void TfrmSmartList::fitColumnsToWidth(ui::GridView *view)
{
    // The columns share the grid's width in the proportions of their base
    // widths (those of the build, of the last fit to contents or of the
    // user's own sizing), never of widths a former fit rounded: the same
    // width of the grid always gives the same columns.
    QHeaderView *header = view->view()->header();
    const QList<int> columns = view->visibleColumns();
    // A grid that is not laid out yet can have no width; the fit is then left to the resize event
    // that follows.
    const int available = view->view()->viewport()->width();
    if (columns.isEmpty() || available <= 0)
        return;
    QHash<int, int> &base = view == m_vList ? m_baseWidths : m_baseWidths2;
    qint64 total = 0;
    for (int c : columns) {
        // A column without a recorded base, such as one shown again after the last reset, enters
        // with the size it has now.
        if (!base.contains(c))
            base.insert(c, header->sectionSize(c));
        total += base.value(c);
    }
    if (total <= 0)
        return;
    // Tells the sectionResized handler that the widths set from here on are computed, not chosen
    // by the user.
    m_fittingColumns = true;
    qint64 before = 0;
    int used = 0;
    // Rounds the running end of each column instead of its width, so rounding errors do not add
    // up. Three equal bases of 100 in a width of 200 end at 67, 133 and 200, giving widths of 67,
    // 66 and 67.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        before += base.value(columns[i]);
        // Each column ends where its share of the width ends, rounded once.
        const int end = i + 1 == columns.size() ? available : int((before * available + total / 2) / total);
        // No column goes below the header's minimum, so a very narrow grid can end up with columns
        // wider in total than itself.
        const int width = std::max(header->minimumSectionSize(), end - used);
        if (header->sectionSize(columns[i]) != width)
            header->resizeSection(columns[i], width);
        used += width;
    }
    m_fittingColumns = false;
}

bool TfrmSmartList::eventFilter(QObject *watched, QEvent *event)
{
    // Only the master grid follows its width. The event is passed on, so the view still handles
    // its own resize.
    if (event->type() == QEvent::Resize && watched == m_vList->view()->viewport())
        fitColumnsToWidth(m_vList);
    return QWidget::eventFilter(watched, event);
}

// ---- selection

int TfrmSmartList::columnOfField(const QString &field) const
{
    return m_listSource->fieldIndex(field);
}

int TfrmSmartList::GetPrimaryKeyindex() const
{
    return columnOfField(m_primarykey);
}

int TfrmSmartList::GetSelectedPrimaryKey() const
{
    return focusedInt(m_primarykey, "GetSelectedPrimaryKey");
}

int TfrmSmartList::GetSelectedField(const QString &fieldname) const
{
    return focusedInt(fieldname, "GetSelectedField");
}

// An unknown column is a programming error and throws. A list without a focused row, or a Null
// value, gives -1, so callers cannot tell those two apart from a stored -1.
int TfrmSmartList::focusedInt(const QString &field, const char *caller) const
{
    const int c = columnOfField(field);
    if (c < 0)
        assertion(QString::fromLatin1(caller) + QStringLiteral(": idx of ") + field +
                  QStringLiteral(" should not be nil"));
    const int row = m_vList->focusedSourceRow();
    if (row < 0)
        return -1;
    const Variant v = m_listSource->value(row, c);
    return v.isNull() ? -1 : v.toInt();
}

QVector<qint64> TfrmSmartList::GetSelectedKeys() const
{
    const int c = columnOfField(m_primarykey);
    if (c < 0)
        assertion(QStringLiteral("GetSelectionAsString: idx of ") + m_primarykey +
                  QStringLiteral(" should not be nil"));
    // Follows the selected rows, not the focused one, and skips rows without a key. The result is
    // empty when nothing is selected.
    QVector<qint64> keys;
    for (int row : m_vList->selectedSourceRows()) {
        const Variant v = m_listSource->value(row, c);
        if (!v.isNull())
            keys << v.toInt64();
    }
    return keys;
}

QString TfrmSmartList::GetSelectionAsString() const
{
    // Keys 12, 15 and 40 give "12,15,40". An empty selection gives an empty text, which does not
    // fit inside an SQL IN list.
    QStringList parts;
    for (qint64 key : GetSelectedKeys())
        parts << QString::number(key);
    return parts.join(u',');
}

// ---- captions

void TfrmSmartList::plsController1LanguageChanged()
{
    // Called by SetupList after each build as well as on a language change, so new columns get
    // their captions the same way.
    applyCaptions(m_vList, m_FieldNameResourcePrefix);
    applyCaptions(m_vList2, m_FieldNameResourcePrefixDetail);
    // The frame's own buttons are found again by their hint.
    if (m_abiSaveCustomization >= 0)
        m_navigator->setButtonHint(m_abiSaveCustomization + ui::GridNavigator::FirstCustom,
                                   frameText("Msg_SaveCustomization"));
    if (m_abiResizeAllColumns >= 0)
        m_navigator->setButtonHint(m_abiResizeAllColumns + ui::GridNavigator::FirstCustom,
                                   frameText("Msg_ResizeAllColumns"));
}

void TfrmSmartList::applyCaptions(ui::GridView *view, const QString &prefix)
{
    RowSource *source = view->source();
    if (!source)
        return;
    // A missing resource comes back as an empty text, which is what triggers the fallbacks below.
    auto text = [](const QString &key) {
        const std::optional<QString> found = findResourceString(key);
        return found ? *found : QString();
    };
    for (int c = 0; c < source->fieldCount(); ++c) {
        const QString field = source->field(c).name;
        // The button column is the last field of the master source. It is passed over so that the
        // blank caption given by buildRowButtonColumn stays.
        if (view == m_vList && m_listRows->hasButtonColumn() && c == source->fieldCount() - 1)
            continue;
        // Keeps the second part of a dotted name: "ventes.qte" is looked up as "qte". The caption
        // is still stored under the full field name.
        const QString name = field.contains(u'.') ? field.section(u'.', 1, 1) : field;
        // Texts under the caller's own prefix win over the global ones. For the field "qte" and
        // the prefix "Ventes" the keys tried are @Ventes.qte_short and then
        // @GlobalResourceStrings.qte_short.
        QString caption =
            text(QLatin1Char('@') + prefix + QLatin1Char('.') + name + QStringLiteral("_short"));
        if (caption.isEmpty())
            caption = text(QStringLiteral("@GlobalResourceStrings.") + name + QStringLiteral("_short"));
        QString hint = text(QLatin1Char('@') + prefix + QLatin1Char('.') + name + QStringLiteral("_long"));
        if (hint.isEmpty())
            hint = text(QStringLiteral("@GlobalResourceStrings.") + name + QStringLiteral("_long"));
        // An empty caption shows the result column's own name.
        view->gridModel()->setCaption(field, caption);
        view->gridModel()->setHint(field, hint);
    }
}

// ---- menus

void TfrmSmartList::buildMenus()
{
    // The name becomes the action's object name, which menuAction uses to find it. The popup
    // handlers use the result without a null check, so a name changed here must be changed there
    // too.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, int picture = -1,
                       bool checkable = false) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        a->setCheckable(checkable);
        if (picture >= 0)
            a->setIcon(glyph(picture));
        return a;
    };
    m_pmSL = new QMenu(this);
    m_pmSL->setObjectName(QStringLiteral("pmSL"));
    m_thisColumn = m_pmSL->addMenu(QStringLiteral("Cette colonne..."));
    m_thisColumn->setObjectName(QStringLiteral("bThisColumn"));
    // A disabled entry serving as a heading. vListMouseDown writes the caption of the clicked
    // column into it before the menu opens.
    m_titleLine = m_thisColumn->addAction(QString());
    m_titleLine->setObjectName(QStringLiteral("bColumnTitle"));
    m_titleLine->setEnabled(false);
    QAction *remove = item(m_thisColumn, "bRemoveColumn", QStringLiteral("Retirer cette colonne"));
    m_pmSL->addSeparator();
    QAction *customize = item(m_pmSL, "bCustomizeColumns", QStringLiteral("Colonnes..."));
    customize->setToolTip(QStringLiteral("Colonnes"));
    QAction *footer = item(m_pmSL, "bShowMainFooter", QStringLiteral("Voir la barre de totaux"), -1, true);
    QAction *groupFooters =
        item(m_pmSL, "bShowGroupFooters", QStringLiteral("Voir la barre des sous-totaux"), -1, true);
    QAction *groupBox =
        item(m_pmSL, "bShowGroupByBox", QStringLiteral("Voir la zone de regroupement"), -1, true);
    QAction *filterBox = item(m_pmSL, "BShowFilterBox", QStringLiteral("Voir la zone de filtrage"), 50, true);
    m_pmSL->addSeparator();
    QAction *xls = item(m_pmSL, "bExportListToXLS", QStringLiteral("Exporter en Excel (XLS)"), 65);
    QAction *xlsNew = item(m_pmSL, "BExportExcelNew", QStringLiteral("Export Excel (nouveau)"), 65);
    m_pmSL->setToolTipsVisible(true);

    m_pmAggregates = new QMenu(this);
    m_pmAggregates->setObjectName(QStringLiteral("pmAggregates"));
    QAction *count = item(m_pmAggregates, "bAggCount", QStringLiteral("Compter"), -1, true);
    QAction *sum = item(m_pmAggregates, "bAggSum", QStringLiteral("Additionner"), -1, true);
    m_pmAggregates->addSeparator();
    QAction *none = item(m_pmAggregates, "bAggRemove", QStringLiteral("Retirer le total"), -1, true);

    // The ticks are brought up to date each time a menu opens, so the actions do not have to track
    // changes made elsewhere in the grid.
    connect(m_pmSL, &QMenu::aboutToShow, this, &TfrmSmartList::pmSLPopup);
    connect(m_pmAggregates, &QMenu::aboutToShow, this, &TfrmSmartList::pmAggregatesPopup);
    // Acts on the column remembered at the last click, in whichever grid that was, so it also
    // works for the detail level.
    connect(remove, &QAction::triggered, this, [this] {
        if (m_lastView && m_lastHit.column >= 0)
            m_lastView->view()->header()->setSectionHidden(m_lastHit.column, true);
    });
    connect(customize, &QAction::triggered, this, &TfrmSmartList::bCustomizeColumnsClick);
    // The show items always act on the master level.
    connect(footer, &QAction::triggered, this, [this](bool on) { m_vList->setFooterVisible(on); });
    connect(groupFooters, &QAction::triggered, this,
            [this](bool on) { m_vList->setGroupFootersVisible(on); });
    connect(groupBox, &QAction::triggered, this, [this](bool on) { m_vList->setGroupByBoxVisible(on); });
    connect(filterBox, &QAction::triggered, this, [this](bool on) { m_vList->setFilterRowVisible(on); });
    connect(xls, &QAction::triggered, this, &TfrmSmartList::bExportListToXLSClick);
    connect(xlsNew, &QAction::triggered, this, &TfrmSmartList::BExportExcelNewClick);
    connect(count, &QAction::triggered, this, &TfrmSmartList::bAggCountClick);
    connect(sum, &QAction::triggered, this, &TfrmSmartList::bAggSumClick);
    connect(none, &QAction::triggered, this, &TfrmSmartList::bAggRemoveClick);

    // The shared pictures of "Colonnes..." and of the grid export.
    ui::SetupSmartListFrameMenu(customize, xls);
}

void TfrmSmartList::vListMouseDown(ui::GridView *view, HitKind kind, int column, const QPoint &globalPos)
{
    // Stored before the menu opens, because both the aboutToShow handlers and the menu actions
    // read the clicked grid and column from here.
    m_lastView = view;
    m_lastHit = {kind, column};
    switch (kind) {
    case HitKind::Header:
        if (column < 0)
            return;
        m_titleLine->setText(view->gridModel()->caption(column));
        m_pmSL->popup(globalPos);
        break;
    case HitKind::Footer:
    case HitKind::GroupFooter:
        if (column >= 0)
            m_pmAggregates->popup(globalPos);
        break;
    case HitKind::None:
        break;
    }
}

void TfrmSmartList::pmSLPopup()
{
    ui::GridView *view = m_lastView ? m_lastView.data() : m_vList;
    // Setting a tick from code does not emit triggered, so none of the show handlers run while the
    // menu is being prepared.
    menuAction(QStringLiteral("bShowMainFooter"))->setChecked(view->isFooterVisible());
    menuAction(QStringLiteral("bShowGroupFooters"))->setChecked(view->groupFootersVisible());
    menuAction(QStringLiteral("bShowGroupByBox"))->setChecked(view->isGroupByBoxVisible());
    menuAction(QStringLiteral("BShowFilterBox"))->setChecked(view->isFilterRowVisible());
}

void TfrmSmartList::pmAggregatesPopup()
{
    QAction *count = menuAction(QStringLiteral("bAggCount"));
    QAction *sum = menuAction(QStringLiteral("bAggSum"));
    QAction *none = menuAction(QStringLiteral("bAggRemove"));
    // All ticks are cleared first, since the menu is shared by footers, group footers and both
    // grids and still carries the state of its last use.
    count->setChecked(false);
    sum->setChecked(false);
    none->setChecked(false);
    if (!m_lastView || m_lastHit.column < 0)
        return;
    RowSource *source = m_lastView->source();
    const bool numeric =
        source && m_lastHit.column < source->fieldCount() && source->field(m_lastHit.column).isNumeric();
    // A sum is offered for numeric columns only, while counting works for any type.
    sum->setEnabled(numeric);
    const QString field = m_lastView->gridModel()->fieldName(m_lastHit.column);
    if (m_lastHit.kind == HitKind::Footer) {
        const SummaryKind kind = m_lastView->footerSummary(field);
        none->setChecked(kind == SummaryKind::None);
        sum->setChecked(kind == SummaryKind::Sum);
        count->setChecked(kind == SummaryKind::Count);
    } else if (m_lastHit.kind == HitKind::GroupFooter) {
        const QHash<int, SummaryKind> &kinds = m_lastView->groupModel()->groupSummaries();
        if (kinds.isEmpty()) {
            none->setChecked(true);
            return;
        }
        // A QHash has no fixed order, so the columns are sorted to make the tick the same each
        // time. With Count on column 7 and Sum on column 3, column 3 decides and Sum is ticked.
        QList<int> columns = kinds.keys();
        std::sort(columns.begin(), columns.end());
        const SummaryKind first = kinds.value(columns.constFirst());
        sum->setChecked(first == SummaryKind::Sum);
        count->setChecked(first == SummaryKind::Count);
    }
}

namespace
{

void removeGroupTotals(ui::GridView *view)
{
    // keys() returns a separate list, so the summaries can be changed while the loop runs.
    for (int c : view->groupModel()->groupSummaries().keys())
        view->setGroupSummary(view->gridModel()->fieldName(c), SummaryKind::None);
}

} // namespace

void TfrmSmartList::bAggCountClick()
{
    // The clicked grid may have gone since the menu opened, and a click outside the columns leaves
    // a negative number.
    if (!m_lastView || m_lastHit.column < 0)
        return;
    const QString field = m_lastView->gridModel()->fieldName(m_lastHit.column);
    if (m_lastHit.kind == HitKind::Footer)
        m_lastView->setFooterSummary(field, SummaryKind::Count);
    else if (m_lastHit.kind == HitKind::GroupFooter)
        m_lastView->setGroupSummary(field, SummaryKind::Count);
}

void TfrmSmartList::bAggSumClick()
{
    if (!m_lastView || m_lastHit.column < 0)
        return;
    const QString field = m_lastView->gridModel()->fieldName(m_lastHit.column);
    if (m_lastHit.kind == HitKind::Footer) {
        m_lastView->setFooterSummary(field, SummaryKind::Sum);
    } else if (m_lastHit.kind == HitKind::GroupFooter) {
        // A new sum first takes away every group total set so far, so it ends up as the only one.
        removeGroupTotals(m_lastView);
        m_lastView->setGroupSummary(field, SummaryKind::Sum);
    }
}

void TfrmSmartList::bAggRemoveClick()
{
    if (!m_lastView || m_lastHit.column < 0)
        return;
    const QString field = m_lastView->gridModel()->fieldName(m_lastHit.column);
    // In the main footer only the clicked column loses its total; in a group footer all group
    // totals go at once.
    if (m_lastHit.kind == HitKind::Footer)
        m_lastView->setFooterSummary(field, SummaryKind::None);
    else if (m_lastHit.kind == HitKind::GroupFooter)
        removeGroupTotals(m_lastView);
}

void TfrmSmartList::bCustomizeColumnsClick()
{
    // Shown without blocking the list, so the effect on the columns can be seen at once. It
    // deletes itself when closed, so no pointer to it is kept.
    auto *chooser = new ColumnChooser(m_vList, this);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->show();
}

// ---- exports

void TfrmSmartList::bExportListToXLSClick()
{
    const QString file = askSaveFileName(frameText("Menu_ExportToExcel"), QStringLiteral("xlsx"));
    if (file.isEmpty())
        return;
    // A failed write, for instance to a file that is open elsewhere, is reported to the user and
    // leaves the list as it was.
    try {
        ui::ExportGridToExcel(file, *m_vList);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TfrmSmartList::BExportExcelNewClick()
{
    const QString file = askSaveFileName(frameText("Menu_ExportToExcel"), QStringLiteral("xlsx"));
    if (file.isEmpty())
        return;
    try {
        TQelExporter writer;
        writer.FWantExcel = true;
        writer.FFileName = file;
        ui::WriteGridToExporter(writer, *m_vList);
        // When the grid delivered no fields, no file is written and no message is shown.
        if (!writer.fields().empty())
            writer.SaveFile();
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

} // namespace zelmo::entitylists
