/*
 * Creates the console's widgets, connects them to the window's actions and handles the status bar,
 * the table list and printing. buildLayout calls one build method per bar, and these store the
 * widgets needed later in members, so it must run before any other method touches them. The result
 * view feeds the rest: the pivot reads the source of its grid, and export and print first check
 * that it holds a valid result. The table list is filled through the console's own session and so
 * waits for no run to be active.
 */
#include "sqladmin/ui/TFRequeteSQL.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ConsoleTableList.h"
#include "sqladmin/ui/ConsoleChart.h"
#include "sqladmin/ui/ConsoleGridPrinter.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/QueryWindowPlacement.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// How the SQL console is laid out, its table browser, printing and placement.

namespace zelmo::sqladmin
{

namespace
{

// Checkable buttons serve as view switches. Their toggled signal also fires when code calls
// setChecked, so the view follows either way.
QToolButton *textButton(const QString &text, QWidget *parent, bool checkable = false)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(checkable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

void TFRequeteSQL::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The bars are made before m_results and m_tables exist. Their lambdas capture this and read
    // the members only when used, so no button may be triggered during construction.
    m_mainBar = buildMainBar();
    m_titlePanel = buildTitlePanel();
    m_toolsBar = buildToolsBar();
    m_chartBar = buildChartBar();
    layout->addWidget(m_mainBar);
    layout->addWidget(m_titlePanel);
    layout->addWidget(m_toolsBar);
    layout->addWidget(m_chartBar);

    auto *horizontal = new QSplitter(Qt::Horizontal, this);
    auto *vertical = new QSplitter(Qt::Vertical, horizontal);
    m_editor = new SqlEditor(vertical);
    m_editor->setObjectName(QStringLiteral("SynEdit1"));
    m_resultArea = new QStackedWidget(vertical);
    m_levels = new QTabWidget(m_resultArea);
    m_levels->setTabPosition(QTabWidget::North);
    m_results = new QueryResultsView(m_levels);
    m_results->setDoubleClickFunc(DoubleClickFunc_);
    // Results are looked at, not edited, here.
    m_results->navigator()->setVisibleButtons({ui::GridNavigator::Refresh});
    // Gives the result view a reader and a writer for the first panel. The panels are created
    // further down by buildStatusBar, so neither callback may run before that.
    m_results->setStatusLine(
        {[this] { return panelText(0); }, [this](const QString &t) { m_panels[0]->setText(t); }});
    connect(m_results, &QueryResultsView::refreshRequested, this, &TFRequeteSQL::BExecuterClick);
    m_chart = new ConsoleChart(m_levels);
    m_levels->addTab(m_results, QStringLiteral("Données"));
    m_levels->addTab(m_chart, QStringLiteral("Graphique"));
    // Leaves no tab to click. The data page is index 0 and the chart index 1.
    m_levels->tabBar()->hide();
    m_pivot = new ui::PivotView(m_resultArea);
    // Sharing the grid's source lets the pivot show the same result without running the query
    // again.
    m_pivot->setSource(m_results->grid()->source());
    // A stacked widget shows the first page it is given, so the window starts on the data, in line
    // with the unchecked pivot button.
    m_resultArea->addWidget(m_levels);
    m_resultArea->addWidget(m_pivot);
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 3);
    m_tables = new QTreeWidget(horizontal);
    m_tables->setObjectName(QStringLiteral("TableList"));
    m_tables->setHeaderLabels({QStringLiteral("Table"), QStringLiteral("Type")});
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tables->hide();
    connect(m_tables, &QTreeWidget::itemClicked, this, &TFRequeteSQL::tableClicked);
    horizontal->setStretchFactor(0, 4);
    horizontal->setStretchFactor(1, 1);
    layout->addWidget(horizontal, 1);

    m_status = buildStatusBar();
    layout->addWidget(m_status);

    auto *run = new QShortcut(QKeySequence(QStringLiteral("Ctrl+E")), this);
    // The shortcut fires only while the focus is inside this console. With a window-wide context,
    // two consoles in one MDI main window would make Ctrl+E ambiguous and neither would run.
    run->setContext(Qt::WidgetWithChildrenShortcut);
    connect(run, &QShortcut::activated, this, &TFRequeteSQL::BExecuterClick);
}

QWidget *TFRequeteSQL::buildMainBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("MainBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *clear = textButton(QStringLiteral("Effacer"), bar);
    connect(clear, &QToolButton::clicked, this, &TFRequeteSQL::Clear);
    row->addWidget(clear);
    row->addWidget(new QLabel(QStringLiteral("Charger"), bar));
    m_chooser = new QComboBox(bar);
    m_chooser->setObjectName(QStringLiteral("cbQuery"));
    // Five columns per query, the last being the file name that chooseQuery reads. Moving a column
    // means changing that index and the hidden one below.
    auto *model = new QStandardItemModel(0, 5, m_chooser);
    model->setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Description"),
                                      QStringLiteral("Catégorie"), QStringLiteral("Officielle"),
                                      QStringLiteral("filename")});
    auto *view = new QTableView(m_chooser);
    m_chooser->setModel(model);
    m_chooser->setView(view);
    // Has to follow setView: the view gets its model there, and a column can be hidden only once
    // it exists.
    view->setColumnHidden(4, true);
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setMinimumWidth(500);
    view->horizontalHeader()->setStretchLastSection(false);
    m_chooser->setMaxVisibleItems(20);
    m_chooser->setModelColumn(0);
    m_chooser->setMinimumWidth(300);
    // activated comes only from a choice by the user, so setting the index in code loads nothing.
    // Picking the current row again does load its file once more.
    connect(m_chooser, &QComboBox::activated, this, &TFRequeteSQL::chooseQuery);
    row->addWidget(m_chooser);
    auto *reload = textButton(QStringLiteral("Reload"), bar);
    reload->setObjectName(QStringLiteral("bReload"));
    // Reads the selected file again and replaces whatever was typed over it.
    connect(reload, &QToolButton::clicked, this, [this] { chooseQuery(m_chooser->currentIndex()); });
    row->addWidget(reload);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("bRefreshList"));
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolTip(QStringLiteral("Actualiser la liste des requêtes"));
    connect(refresh, &QToolButton::clicked, this, &TFRequeteSQL::RefreshQueryList);
    row->addWidget(refresh);
    auto *execute = textButton(QStringLiteral("Exécuter"), bar);
    execute->setObjectName(QStringLiteral("BExecuter"));
    execute->setToolTip(QStringLiteral("Ctrl+E"));
    connect(execute, &QToolButton::clicked, this, &TFRequeteSQL::BExecuterClick);
    row->addWidget(execute);
    auto *script = textButton(QStringLiteral("Exécuter comme script"), bar);
    script->setObjectName(QStringLiteral("BExecuteScript"));
    connect(script, &QToolButton::clicked, this, &TFRequeteSQL::BExecuteScriptClick);
    row->addWidget(script);
    row->addStretch(1);
    m_runButtons << execute << script << clear << reload;
    return bar;
}

// Needs its own run button because single-query mode hides the main bar. The labels are created in
// both modes, as loading a file and printing use them even when the panel is hidden.
QWidget *TFRequeteSQL::buildTitlePanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("TitlePanel"));
    auto *row = new QHBoxLayout(panel);
    auto *texts = new QVBoxLayout;
    m_title = new QLabel(panel);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    m_title->setFont(bold);
    m_subtitle = new QLabel(panel);
    m_subtitle->setIndent(20);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto *execute = new QPushButton(QStringLiteral("Exécuter"), panel);
    execute->setObjectName(QStringLiteral("BExecuterTitle"));
    connect(execute, &QPushButton::clicked, this, &TFRequeteSQL::BExecuterClick);
    row->addWidget(execute);
    m_runButtons << execute;
    return panel;
}

QWidget *TFRequeteSQL::buildToolsBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto *exporter = textButton(QStringLiteral("Exporter"), bar);
    exporter->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(exporter);
    menu->addAction(QStringLiteral("Exporter en Excel"), this, [this] {
        // exportExcel makes the same test, but without it here the user would be asked for a file
        // name with nothing to export.
        if (m_results->result().isValid())
            exportExcel(exportFileName(QStringLiteral("Exporter les données au format Excel"),
                                       QStringLiteral("xlsx")));
    });
    menu->addAction(QStringLiteral("Exporter en CSV"), this, [this] {
        if (m_results->result().isValid())
            exportCsv(
                exportFileName(QStringLiteral("Exporter les données au format CSV"), QStringLiteral("csv")));
    });
    exporter->setMenu(menu);
    row->addWidget(exporter);
    m_pivotButton = textButton(QStringLiteral("Voir pivot"), bar, true);
    // Must be toggled and not clicked: setPivotShown called from code counts on setChecked
    // bringing it back here.
    connect(m_pivotButton, &QToolButton::toggled, this, &TFRequeteSQL::setPivotShown);
    row->addWidget(m_pivotButton);
    auto *print = textButton(QStringLiteral("Imprimer"), bar);
    connect(print, &QToolButton::clicked, this, &TFRequeteSQL::print);
    row->addWidget(print);
    row->addStretch(1);
    m_tablesButton = textButton(QStringLiteral("Voir Tables"), bar, true);
    connect(m_tablesButton, &QToolButton::toggled, this, [this](bool shown) {
        // Shown before the sizes are read, since a splitter reports 0 for a hidden widget.
        m_tables->setVisible(shown);
        if (!shown)
            return;
        auto *split = static_cast<QSplitter *>(m_tables->parentWidget());
        const QList<int> sizes = split->sizes();
        // Widens the list to 280 pixels at the expense of the left side, which is asked to keep at
        // least 100. Sizes 900 and 60 become 680 and 280; 250 and 50 would leave 20, so 100 is
        // used. A list already 280 or wider keeps its width.
        if (sizes.size() == 2 && sizes[1] < 280)
            split->setSizes({std::max(sizes[0] + sizes[1] - 280, 100), 280});
        FillTableList();
    });
    row->addWidget(m_tablesButton);
    m_runButtons << m_tablesButton;
    return bar;
}

QWidget *TFRequeteSQL::buildChartBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ChartBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Takes the pointer by reference, so each call stores its new combo box straight into the
    // member.
    const auto list = [&](const QString &caption, QComboBox *&combo) {
        row->addWidget(new QLabel(caption, bar));
        combo = new QComboBox(bar);
        combo->setMinimumWidth(120);
        row->addWidget(combo);
    };
    list(QStringLiteral("Catégorie"), m_category);
    list(QStringLiteral("Série 1"), m_series1);
    list(QStringLiteral("Série 2"), m_series2);
    auto *chart = textButton(QStringLiteral("Graphique"), bar);
    connect(chart, &QToolButton::clicked, this, &TFRequeteSQL::BuildChart);
    row->addWidget(chart);
    row->addStretch(1);
    return bar;
}

QWidget *TFRequeteSQL::buildStatusBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // A width of 0 marks the panel that takes the remaining room: the first two are fixed at 160
    // and 90 with stretch 0, the third gets stretch 1. There must be one entry per element of
    // m_panels.
    const int widths[] = {160, 90, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        if (widths[i] > 0)
            m_panels[i]->setFixedWidth(widths[i]);
        m_panels[i]->installEventFilter(this);
        row->addWidget(m_panels[i], widths[i] > 0 ? 0 : 1);
    }
    m_interrupt = new QPushButton(QStringLiteral("Interrompre"), bar);
    m_interrupt->setObjectName(QStringLiteral("bInterrupt"));
    m_interrupt->hide();
    connect(m_interrupt, &QPushButton::clicked, this, &TFRequeteSQL::Interrupt);
    row->addWidget(m_interrupt);
    bar->installEventFilter(this);
    return bar;
}

bool TFRequeteSQL::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is active from the moment it is installed, while m_status is still null because
    // buildStatusBar has not returned. The comparison with it simply fails until then.
    const bool onStatus =
        watched == m_status ||
        (m_panels[0] && (watched == m_panels[0] || watched == m_panels[1] || watched == m_panels[2]));
    // A click anywhere on the bar opens the complete message, of which the third panel shows just
    // one part. With no message the event goes on as usual.
    if (onStatus && event->type() == QEvent::MouseButtonRelease && !m_fullMessage.isEmpty()) {
        userInteraction().showMessage(m_fullMessage, MessageKind::Information);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Control must be the only modifier, so Ctrl+Shift+E is left to the base class.
void TFRequeteSQL::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+E left unused by the editor or the grid reaches the window.
    if (event->key() == Qt::Key_E && event->modifiers() == Qt::ControlModifier) {
        BExecuterClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds a tree of two levels, tables in bold and their columns below, which tableClicked relies
// on. During a run it returns at once and keeps the old list, because the session is busy.
void TFRequeteSQL::FillTableList()
{
    if (isExecuting())
        return;
    m_tables->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const std::vector<ConsoleTable> tables =
            listConsoleTables(consoleConnection(), [this](const QString &name) {
                // Shows each reported name as progress and lets the panel repaint. User input
                // stays excluded, so no click can start a run or close the window in the middle of
                // the listing.
                setPanel(2, name);
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
        // Items are added only after the whole listing has succeeded, so an error there leaves the
        // tree empty, not half filled.
        for (const ConsoleTable &table : tables) {
            auto *category = new QTreeWidgetItem(m_tables, {table.caption()});
            QFont bold = category->font(0);
            bold.setBold(true);
            category->setFont(0, bold);
            for (const ConsoleTableColumn &column : table.columns)
                new QTreeWidgetItem(category, {column.name, column.typeName});
        }
        // Removes the last progress name, and with it the text a click on the status bar would
        // show.
        setPanel(2, QString());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    // Reached after success and after a caught error alike, so the wait cursor set above is taken
    // off once on both paths.
    QApplication::restoreOverrideCursor();
    m_tables->collapseAll();
    m_tables->resizeColumnToContents(0);
}

// Keeps at most one table open. Clicks on a column item, which has a parent, are ignored.
void TFRequeteSQL::tableClicked(QTreeWidgetItem *item)
{
    if (!item || item->parent())
        return;
    // Read before collapseAll, which closes this item too. Asked afterwards, a click on an open
    // table would open it again instead of closing it.
    const bool open = !item->isExpanded();
    m_tables->collapseAll();
    item->setExpanded(open);
}

// Prints the grid even while the pivot is on show. The heading is the loaded query's name or, when
// there is none, the window title.
void TFRequeteSQL::print()
{
    if (!m_results->result().isValid())
        return;
    previewResultGrid(*m_results->grid(), m_title->text().isEmpty() ? windowTitle() : m_title->text(), this);
}

// Uses the same settings group as savePlacement, so a window opened later with that group finds
// the placement this one left.
void TFRequeteSQL::restorePlacement()
{
    restoreQueryWindowPlacement(*this, *m_pivot, m_formStorage);
}

void TFRequeteSQL::savePlacement()
{
    saveQueryWindowPlacement(*this, *m_pivot, m_formStorage);
}

} // namespace zelmo::sqladmin
