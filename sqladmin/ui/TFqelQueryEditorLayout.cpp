/*
 * Builds the widgets of the query window and wires them to the methods that load, edit, run, save
 * and export a query. buildLayout() stacks the query chooser, the three tabs and the status row,
 * and calls buildDesignPane() for the tab holding the statement, the name fields and the two
 * grids. Changes made in those fields and grids go through setEditorsModified(), while the
 * statement editor reports its own modified flag. Creation order matters in several places, since
 * later widgets take their data or their position from earlier ones.
 */
#include "sqladmin/ui/TFqelQueryEditor.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PivotView.h"
#include "sqladmin/ui/QueryDefinitionGrids.h"
#include "sqladmin/ui/QueryEditorParts.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/QueryWindowPlacement.h"
#include "sqladmin/ui/SqlEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

// How the query catalogue window is laid out, and where it keeps its placement.

namespace zelmo::sqladmin
{

using namespace editorparts;

namespace
{

// Saving and restoring must use the same key, or the stored placement is not found again.
const QString kPlacement = QStringLiteral("FRequeteSQL");

// The chooser ignores the wheel, so scrolling the window never changes the query.
class WheelBlocker : public QObject
{
public:
    using QObject::QObject;
    // Returning true stops the event before the combo box handles it. The filter is installed on
    // the box alone, so the opened list can still be scrolled with the wheel.
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Wheel; }
};

} // namespace

// Expects m_doubleClick to be set already, because it is handed to the results view here. The
// chooser starts with no rows; this method creates just its columns.
void TFqelQueryEditor::buildLayout()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Requêtes"), this));
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(QStringLiteral("lcbQueries"));
    auto *chooserModel = new QStandardItemModel(0, 5, m_chooser);
    chooserModel->setHorizontalHeaderLabels({QStringLiteral("Nom"), QString(), QStringLiteral("Catégorie"),
                                             QStringLiteral("Officielle"), QStringLiteral("filename")});
    auto *chooserView = new QTableView(m_chooser);
    m_chooser->setModel(chooserModel);
    m_chooser->setView(chooserView);
    // This has to follow setView(), which gives the combo's model to the table: before that the
    // table has no columns, and hiding one would have no effect. The file name stays in the model,
    // so code can still read it from the row.
    chooserView->setColumnHidden(CFile, true);
    chooserView->verticalHeader()->hide();
    chooserView->setSelectionBehavior(QAbstractItemView::SelectRows);
    chooserView->setMinimumWidth(700);
    m_chooser->setMaxVisibleItems(30);
    m_chooser->setModelColumn(CName);
    m_chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chooser->installEventFilter(new WheelBlocker(m_chooser));
    // activated is sent when the user picks an entry, not when code changes the current index, so
    // filling or repositioning the list does not load a query.
    connect(m_chooser, &QComboBox::activated, this, &TFqelQueryEditor::chooseQuery);
    top->addWidget(m_chooser, 1);
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setTabPosition(QTabWidget::South);
    m_results = new QueryResultsView(m_tabs);
    m_results->setDoubleClickFunc(m_doubleClick);
    m_results->setStatusLine({[this] { return statusText(); }, [this](const QString &t) { setStatus(t); }});
    connect(m_results, &QueryResultsView::refreshRequested, this, &TFqelQueryEditor::Refresh);
    m_pivot = new ui::PivotView(m_tabs);
    // The pivot reads the same source as the results grid, so the grid must exist first and both
    // work on the rows of one run.
    m_pivot->setSource(m_results->grid()->source());
    m_design = new QWidget(m_tabs);
    buildDesignPane(m_design);
    m_tabs->addTab(m_results, QStringLiteral("Résultats"));
    m_tabs->addTab(m_pivot, QStringLiteral("Pivot"));
    m_tabs->addTab(m_design, QStringLiteral("Conception"));
    // Connected after the tabs are added, because adding the first tab already changes the current
    // index. From then on the pivot's fields are brought up to date each time its tab is opened.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_tabs->widget(index) == m_pivot)
            SyncPivotFields();
    });
    layout->addWidget(m_tabs, 1);

    auto *status = new QHBoxLayout;
    lStatus = new QLabel(this);
    lStatus->setObjectName(QStringLiteral("lStatus"));
    lTime = new QLabel(QStringLiteral("00:00.000"), this);
    lTime->setObjectName(QStringLiteral("lTime"));
    m_interrupt = new QPushButton(QStringLiteral("Interrompre"), this);
    m_interrupt->setVisible(false);
    m_execute = new QPushButton(QStringLiteral("Exécuter"), this);
    m_export = new QToolButton(this);
    m_export->setText(QStringLiteral("Exporter..."));
    // The button has no action of its own: a click opens the menu at once.
    m_export->setPopupMode(QToolButton::InstantPopup);
    auto *exportMenu = new QMenu(m_export);
    exportMenu->addAction(QStringLiteral("Exporter au format Excel"), this, [this] {
        const QString file =
            exportFileName(QStringLiteral("Exporter les données au format Excel"), QStringLiteral("xlsx"));
        // An empty name means there is no file to write, so the export is skipped.
        if (!file.isEmpty())
            exportExcel(file);
    });
    exportMenu->addAction(QStringLiteral("Exporter au format CSV"), this, [this] {
        const QString file =
            exportFileName(QStringLiteral("Exporter les données au format CSV"), QStringLiteral("csv"));
        if (!file.isEmpty())
            exportCsv(file);
    });
    m_export->setMenu(exportMenu);
    m_export->setEnabled(false);
    connect(m_interrupt, &QPushButton::clicked, this, &TFqelQueryEditor::Interrupt);
    connect(m_execute, &QPushButton::clicked, this, &TFqelQueryEditor::Execute);
    status->addWidget(lStatus, 1);
    status->addWidget(lTime);
    status->addWidget(m_interrupt);
    status->addWidget(m_execute);
    status->addWidget(m_export);
    layout->addLayout(status);
}

// A widget created with a splitter as its parent takes the next place in it. The order of the
// constructors below therefore sets the arrangement: editor above the lower panel on the left,
// table structure on the right.
void TFqelQueryEditor::buildDesignPane(QWidget *pane)
{
    auto *split = new QSplitter(Qt::Horizontal, pane);
    auto *left = new QSplitter(Qt::Vertical, split);
    m_editor = new SqlEditor(left);
    m_editor->setObjectName(QStringLiteral("EQuery"));
    // The signal comes when the document's modified flag flips, not at each keystroke, and that is
    // enough for a button that is either on or off.
    connect(m_editor, &QPlainTextEdit::modificationChanged, this, [this] { updateSaveButton(); });

    m_editBottom = new QWidget(left);
    m_editBottom->setObjectName(QStringLiteral("lgEditBottom"));
    auto *bottom = new QHBoxLayout(m_editBottom);
    auto *infoBox = new QVBoxLayout;
    auto *form = new QFormLayout;
    for (int i = 0; i < infoRows().size(); ++i) {
        auto *edit = new QLineEdit(m_editBottom);
        edit->setObjectName(QStringLiteral("info_%1").arg(i));
        // textEdited reports typing only; setText() from code does not send it, so filling the
        // fields from a query does not mark them as changed.
        connect(edit, &QLineEdit::textEdited, this, [this] { setEditorsModified(); });
        // The list keeps the order of infoRows(), so the edit at index FileName is the file name
        // field. The object names follow the same index: info_0, info_1 and so on.
        m_info << edit;
        if (i == FileName) {
            auto *row = new QHBoxLayout;
            row->addWidget(edit, 1);
            auto *dots = new QPushButton(QStringLiteral("..."), m_editBottom);
            dots->setFixedWidth(30);
            connect(dots, &QPushButton::clicked, this, &TFqelQueryEditor::chooseFileName);
            row->addWidget(dots);
            form->addRow(infoRows()[i], row);
        } else {
            form->addRow(infoRows()[i], edit);
        }
    }
    infoBox->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(QStringLiteral("Effacer"), m_editBottom);
    m_save = new QPushButton(QStringLiteral("Enregistrer"), m_editBottom);
    m_save->setEnabled(false);
    m_structure = new QPushButton(QStringLiteral("Structure"), m_editBottom);
    m_structure->setCheckable(true);
    connect(clear, &QPushButton::clicked, this, &TFqelQueryEditor::NewQuery);
    // SaveQuery() can throw, and an exception must not escape into Qt's event loop, so it ends
    // here as a message.
    connect(m_save, &QPushButton::clicked, this, [this] {
        try {
            SaveQuery();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
    });
    // The tree is created further down; the lambda reads m_tables at click time, when it exists.
    // The structure is loaded again at each press, before the tree is shown.
    connect(m_structure, &QPushButton::toggled, this, [this](bool down) {
        if (down)
            LoadTableStructure();
        m_tables->setVisible(down);
    });
    buttons->addWidget(clear);
    buttons->addWidget(m_save);
    buttons->addWidget(m_structure);
    infoBox->addLayout(buttons);
    infoBox->addStretch();
    bottom->addLayout(infoBox);

    // Puts a title, a grid and its + and - buttons in one column. The click handlers outlive this
    // call, so they hold copies of `add` and `table`. With no current row currentRow() is -1, and
    // the - button then changes nothing.
    const auto gridBox = [this](const QString &title, QTableWidget *table, std::function<void()> add) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title, m_editBottom));
        box->addWidget(table, 1);
        auto *row = new QHBoxLayout;
        auto *plus = new QPushButton(QStringLiteral("+"), m_editBottom);
        auto *minus = new QPushButton(QStringLiteral("-"), m_editBottom);
        plus->setFixedWidth(30);
        minus->setFixedWidth(30);
        connect(plus, &QPushButton::clicked, this, [this, add] {
            add();
            setEditorsModified();
        });
        connect(minus, &QPushButton::clicked, this, [this, table] {
            if (table->currentRow() >= 0) {
                table->removeRow(table->currentRow());
                setEditorsModified();
            }
        });
        row->addWidget(plus);
        row->addWidget(minus);
        row->addStretch();
        box->addLayout(row);
        return box;
    };
    // Both grids must be created before the gridBox() calls, which copy their pointers.
    m_params = new QueryParamsGrid(m_editBottom);
    m_fields = new QueryFieldsGrid(m_editBottom);
    connect(m_params, &QueryParamsGrid::edited, this, &TFqelQueryEditor::setEditorsModified);
    connect(m_fields, &QueryFieldsGrid::edited, this, &TFqelQueryEditor::setEditorsModified);
    bottom->addLayout(gridBox(QStringLiteral("Paramètres"), m_params, [this] { m_params->addRow(); }), 1);
    bottom->addLayout(gridBox(QStringLiteral("Champs"), m_fields, [this] { m_fields->addRow(); }), 2);

    m_tables = new QTreeWidget(split);
    m_tables->setObjectName(QStringLiteral("GTables"));
    m_tables->setHeaderLabels({QStringLiteral("Table / colonne"), QStringLiteral("Type")});
    m_tables->hide();
    // Index 0 is the left splitter and index 1 the structure tree, so extra width is shared 3 to 1
    // while the tree is shown.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

// The pivot is passed along with the window, so it must have been built by buildLayout() before
// this runs.
void TFqelQueryEditor::restorePlacement()
{
    restoreQueryWindowPlacement(*this, *m_pivot, kPlacement);
}

void TFqelQueryEditor::savePlacement()
{
    saveQueryWindowPlacement(*this, *m_pivot, kPlacement);
}

} // namespace zelmo::sqladmin
