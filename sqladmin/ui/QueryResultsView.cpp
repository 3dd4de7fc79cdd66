/*
 * Shows a query result in a grid with filters, grouping and totals, and lets its rows be edited in
 * place. ShowResults resets the view, loads the rows and applies the column definitions;
 * toggleEditMode then replaces the read-only source with a Dataset that runs the same statement
 * again on the origin's connection. Whether m_dataset is set decides how refresh and posting
 * behave, and ResetResultGrid leads back to read-only. The column list is kept by address, so it
 * must stay alive as long as the view may use it.
 */
#include "sqladmin/ui/QueryResultsView.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/ResultSourceColumns.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/export/QelExporter.h"
#include "appcore/ui/widgets/ExportGridToExcel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"

#include <QApplication>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

namespace
{

// ShowResults fits the columns by itself below this row count: 999 rows are fitted, 1000 are not,
// though the button still fits them.
constexpr int kFitLimit = 1000;

bool isDateKind(Variant::Type t)
{
    return t == Variant::Type::Date || t == Variant::Type::DateTime;
}

} // namespace

// Names match without regard to case, so a definition "Id" serves a column "id"; of several
// matches the first wins. The pointer belongs to the list and is null when nothing matches.
const TSQLColumn *definitionFor(const TSqlColumnList &columns, const QString &name)
{
    for (const auto &c : columns) {
        if (c->name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

QueryResultsView::QueryResultsView(QWidget *parent)
    : QWidget(parent), m_grid(new ui::GridView(this)), m_navigator(new ui::GridNavigator(this)),
      m_rows(new ResultRowSource(this))
{
    m_grid->setObjectName(QStringLiteral("GridResults"));
    m_grid->setFilterRowVisible(true);
    m_grid->setFilterDelay(500);
    m_grid->setFooterVisible(true);
    m_grid->setMultiSelect(true);
    m_grid->setDragEnabled(true);
    m_grid->setReadOnly(true);
    m_grid->setSource(m_rows);
    m_navigator->setGrid(m_grid);
    m_navigator->setVisibleButtons(
        {ui::GridNavigator::Post, ui::GridNavigator::Cancel, ui::GridNavigator::Refresh});
    m_editButton = m_navigator->addCustomButton(QStringLiteral("Basculer en mode modification"),
                                                style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_fitButton =
        m_navigator->addCustomButton(QStringLiteral("Adaptation des colonnes"),
                                     style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    m_navigator->setInfoVisible(true);
    // done is set for the buttons handled here and left alone for the others. Exceptions end in a
    // message, since Qt does not support throwing through its event loop.
    m_navigator->setHandler([this](int index, bool &done) {
        if (index == m_editButton) {
            done = true;
            try {
                toggleEditMode();
            } catch (const std::exception &e) {
                userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            }
        } else if (index == m_fitButton) {
            done = true;
            const QString previous = m_status.get ? m_status.get() : QString();
            setStatus(QStringLiteral("Adaptation des colonnes..."));
            fitColumns();
            setStatus(previous);
        } else if (index == ui::GridNavigator::Refresh) {
            done = true;
            // While editing, the rows are read again here and the edit mode stays.
            if (!m_dataset) {
                // Outside edit mode the view does not rerun the query itself; it leaves that to
                // whoever listens to the signal.
                emit refreshRequested();
                return;
            }
            try {
                // Pending edits are posted first; if that throws, the refresh is skipped and
                // cannot discard them.
                postEdits();
                m_dataset->refresh();
            } catch (const std::exception &e) {
                userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            }
        } else if (index == ui::GridNavigator::Post) {
            done = true;
            try {
                postEdits();
            } catch (const std::exception &e) {
                userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
            }
        }
    });
    connect(m_grid, &ui::GridView::cellDoubleClicked, this,
            [this](int sourceRow, int) { doubleClickRow(sourceRow); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_navigator);
}

QueryResultsView::~QueryResultsView() = default;

bool QueryResultsView::isEditMode() const
{
    return m_dataset != nullptr;
}

Dataset *QueryResultsView::dataset() const
{
    return m_dataset;
}

int QueryResultsView::rowCount() const
{
    return m_grid->source() ? m_grid->source()->rowCount() : 0;
}

// In edit mode this is still the result as first shown; the rows being edited belong to the
// dataset.
const db::ResultSet &QueryResultsView::result() const
{
    return m_rows->result();
}

void QueryResultsView::setStatus(const QString &text)
{
    if (m_status.set)
        m_status.set(text);
}

void QueryResultsView::ResetResultGrid()
{
    if (m_dataset) {
        // The grid and navigator let go of the dataset before it is deleted, so neither is left
        // pointing at freed memory. This path does not call postEdits.
        m_grid->setSource(m_rows);
        m_navigator->setDataset(nullptr);
        delete m_dataset;
    }
    m_grid->setGroupColumns({});
    m_grid->clearFilters();
    m_rows->setResult(db::ResultSet());
    m_grid->setReadOnly(true);
}

void QueryResultsView::ShowResults(const db::ResultSet &result, const TSqlColumnList &columns,
                                   const ResultOrigin &origin)
{
    const QString previous = m_status.get ? m_status.get() : QString();
    setStatus(QStringLiteral("Chargement des résultats..."));
    // Lets the status text be painted before the slow part; user input is held back so that no
    // click can start another action halfway through.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ResetResultGrid();
    m_columns = &columns;
    m_origin = origin;
    m_rows->setResult(result);
    applyDefinitions(columns);
    if (result.rowCount() < kFitLimit) {
        setStatus(QStringLiteral("Adaptation des colonnes..."));
        fitColumns();
    }
    setStatus(previous);
}

void QueryResultsView::applyDefinitions(const TSqlColumnList &columns)
{
    ui::GridModel *model = m_grid->gridModel();
    QStringList groups;
    for (int f = 0; f < m_rows->fieldCount(); ++f) {
        const FieldDef &field = m_rows->field(f);
        // Each column is first set back to plain settings, because a column of the same name may
        // still carry those of an earlier definition.
        m_grid->setColumnHidden(field.name, false);
        m_grid->setFooterSummary(field.name, SummaryKind::None);
        m_grid->setGroupSummary(field.name, SummaryKind::None);
        m_grid->setSecondGroupSummary(field.name, SummaryKind::None);
        model->setCaption(field.name, field.name);
        model->setDisplayFormat(field.name, QString());
        const TSQLColumn *def = definitionFor(columns, field.name);
        if (!def)
            continue;
        m_grid->setColumnHidden(field.name, def->isInvisible);
        model->setCaption(field.name, def->libelle);
        // A count replaces the sum in the footer; the group rows show both.
        const SummaryKind kind = def->count   ? SummaryKind::Count
                                 : def->total ? SummaryKind::Sum
                                              : SummaryKind::None;
        m_grid->setFooterSummary(field.name, kind);
        // With one flag set, footer and group rows show the same kind; the second group summary is
        // needed only when both are set.
        m_grid->setGroupSummary(field.name, def->total ? SummaryKind::Sum : kind);
        if (def->total && def->count)
            m_grid->setSecondGroupSummary(field.name, SummaryKind::Count);
        // The last grouped column in result order is the outermost level.
        if (def->group)
            groups.prepend(field.name);
        // A format is used only when the declared type agrees with the real one: "dbl" on a text
        // column keeps the plain display.
        const bool numeric =
            (def->typ == QLatin1String("int") || def->typ == QLatin1String("dbl")) && field.isNumeric();
        const bool dated = def->typ == QLatin1String("dat") && isDateKind(field.type);
        if ((numeric || dated) && !def->format.isEmpty())
            model->setDisplayFormat(field.name, def->format);
    }
    m_grid->setGroupColumns(groups);
}

void QueryResultsView::fitColumns()
{
    QTreeView *view = m_grid->view();
    for (int c = 0; c < m_grid->gridModel()->columnCount(); ++c)
        view->resizeColumnToContents(c);
}

// Needs exactly one key definition, naming a result column that is read directly from a table and
// only once. Each failed key check shows a warning and returns with nothing changed. When editing
// is already on, the call posts the current row and stays in edit mode.
void QueryResultsView::toggleEditMode()
{
    if (m_rows->fieldCount() == 0 || !m_columns)
        return;
    if (m_dataset) {
        postEdits();
        return;
    }
    QList<const TSQLColumn *> keys;
    for (const auto &c : *m_columns) {
        if (c->iskey)
            keys << c.get();
    }
    if (keys.size() >= 2) {
        userInteraction().showMessage(
            QStringLiteral("Vous avez %1 keys déclarées, une seule autorisée").arg(keys.size()),
            MessageKind::Warning);
        return;
    }
    if (keys.isEmpty()) {
        userInteraction().showMessage(QStringLiteral("Aucun champ \"key\" déclaré"), MessageKind::Warning);
        return;
    }
    const db::ResultSet &result = m_rows->result();
    const int keyColumn = result.columnIndex(keys.first()->name);
    if (keyColumn < 0 || !m_origin.connection) {
        userInteraction().showMessage(
            QStringLiteral("La clé %1 n'est pas une colonne du résultat").arg(keys.first()->name),
            MessageKind::Warning);
        return;
    }
    // The row is written to the table the key column comes from.
    const QString table =
        m_origin.connection
            ->selectValue(QStringLiteral("SELECT relname FROM pg_class WHERE oid = :oid"),
                          {{QStringLiteral("oid"), qint64(result.columnTableOid(keyColumn))}})
            .toString();
    if (table.isEmpty()) {
        userInteraction().showMessage(
            QStringLiteral("La clé %1 ne vient pas directement d'une table").arg(keys.first()->name),
            MessageKind::Warning);
        return;
    }
    // A table column read twice (the table joined to itself, for instance)
    // cannot tell which row an edit is for: its columns stay read only, and
    // when the key is one of them nothing can be edited.
    const QStringList sources =
        db::sourceColumnNames(*m_origin.connection, result, result.columnTableOid(keyColumn));
    // Columns with an empty source name are not counted as repeats. Sources of id, name, id make
    // columns 0 and 2 read-only, and refuse editing when either is the key.
    const auto readTwice = [&sources](int column) {
        return !sources.at(column).isEmpty() && sources.count(sources.at(column)) > 1;
    };
    if (readTwice(keyColumn)) {
        userInteraction().showMessage(
            QStringLiteral("La clé %1 est lue plusieurs fois dans la table %2 : modification impossible")
                .arg(keys.first()->name, table),
            MessageKind::Warning);
        return;
    }
    auto *ds = new Dataset(*m_origin.connection, this);
    ds->setSql(m_origin.sql);
    for (const db::Param &p : m_origin.params)
        ds->setParam(p.name, p.value);
    ds->setUpdateTable(table, result.columnName(keyColumn));
    // A column is editable only if it has a definition that allows changes, is not the key and is
    // read once.
    for (int f = 0; f < result.columnCount(); ++f) {
        const TSQLColumn *def = definitionFor(*m_columns, result.columnName(f));
        ds->setFieldReadOnly(result.columnName(f),
                             !def || !def->allowModification || def->iskey || readTwice(f));
    }
    // A key that designates several rows (or none) would change them all:
    // the row is refused before anything is written.
    ds->beforePost = [](Dataset &d) {
        if (d.state() != DatasetState::Edit)
            return;
        const qint64 key = d.currentKey();
        // Names cannot be bound as parameters, so the table and column go through
        // SqlFragment::identifier while the key value is bound. A key found in 2 rows or in 0 rows
        // throws here, and postEdits then does not reach its commit.
        const qint64 matching =
            d.connection()
                .selectValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :key")
                                 .arg(db::SqlFragment::identifier(d.updateTable()).text(),
                                      db::SqlFragment::identifier(d.sourceColumn(d.keyField())).text()),
                             {{QStringLiteral("key"), key}})
                .toInt64();
        if (matching != 1)
            throw db::DbError(db::DbError::Kind::Usage,
                              QStringLiteral("La clé %1 = %2 désigne %3 lignes : modification refusée")
                                  .arg(d.keyField())
                                  .arg(key)
                                  .arg(matching));
    };
    // Opened before any member changes: if the statement fails, m_dataset stays unset and the view
    // remains read-only.
    ds->open();
    // applyDefinitions resets grouping to the definitions, so the grouping the user has now is
    // saved here and put back afterwards.
    const QStringList groups = m_grid->groupColumns();
    m_dataset = ds;
    m_grid->setSource(ds);
    applyDefinitions(*m_columns);
    m_grid->setGroupColumns(groups);
    m_navigator->setDataset(ds);
    // Comes last, so typing is possible only once the source, definitions and navigator have all
    // been switched to the dataset.
    m_grid->setReadOnly(false);
}

// Does nothing when no row is being edited, so callers need not check first. The commit is reached
// only when post() succeeds; errors go on to the caller, and the button handler shows them.
void QueryResultsView::postEdits()
{
    Dataset *ds = m_dataset;
    if (!ds || !ds->isEditing())
        return;
    db::TransactionGuard tx(ds->connection());
    ds->post();
    tx.commit();
}

// Hands the row to the callback one field at a time, in source order, as name and value. An
// exception ends the loop, so later fields are not delivered.
void QueryResultsView::doubleClickRow(int sourceRow)
{
    RowSource *source = m_grid->source();
    if (!m_doubleClick || !source || sourceRow < 0 || sourceRow >= source->rowCount())
        return;
    try {
        for (int f = 0; f < source->fieldCount(); ++f)
            m_doubleClick(source->field(f).name, source->value(sourceRow, f));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void QueryResultsView::exportText(const QString &fileName) const
{
    TQelExporter writer;
    writer.FWantExcel = false;
    // The delimiter is a tab even though the file ends in .csv. A name "list" becomes "list.csv",
    // and "list.CSV" is kept as it is.
    writer.FDelimiter = QLatin1Char('\t');
    writer.FFileName = fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                           ? fileName
                           : fileName + QStringLiteral(".csv");
    ui::WriteGridToExporter(writer, *m_grid);
    // A grid that yields no fields writes no file.
    if (!writer.fields().empty())
        writer.SaveFile();
}

void QueryResultsView::exportWorkbook(const QString &fileName) const
{
    ui::ExportGridToExcel(fileName, *m_grid);
}

} // namespace zelmo::sqladmin
