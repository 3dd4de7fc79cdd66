#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#include "sqladmin/QueryModel.h"
#endif

#include <QPointer>
#include <QWidget>

#include <functional>

namespace zelmo
{
class Dataset;
class ResultRowSource;
namespace ui
{
class GridView;
class GridNavigator;
} // namespace ui
} // namespace zelmo

namespace zelmo::sqladmin
{

// The statement a result came from, so that the edit mode can read it again
// as an editable dataset.
struct ResultOrigin {
    db::Connection *connection = nullptr;
    QString sql;
    db::Params params;
};

// The result grid of the query tools with its navigator: columns shaped by
// the query's column definitions (captions, hidden columns, formats, footer
// and group totals, grouping), a filter row, value filters, several rows
// selectable and draggable, a double click that opens record cards, TAB-text
// and workbook exports, and an edit mode that writes one row at a time back
// to the key column's table.
class QueryResultsView : public QWidget
{
    Q_OBJECT
public:
    using DoubleClickFunc = std::function<void(const QString &column, const Variant &value)>;
    // Reads and sets the window's status text while the grid is built.
    struct StatusLine {
        std::function<QString()> get;
        std::function<void(const QString &)> set;
    };

    explicit QueryResultsView(QWidget *parent = nullptr);
    ~QueryResultsView() override;

    void setDoubleClickFunc(DoubleClickFunc func) { m_doubleClick = std::move(func); }
    void setStatusLine(StatusLine status) { m_status = std::move(status); }

    ui::GridView *grid() const { return m_grid; }
    ui::GridNavigator *navigator() const { return m_navigator; }
    // The rows shown (the result, or the dataset in edit mode).
    int rowCount() const;

    // Removes every column, turns editing off (ends the edit mode).
    void ResetResultGrid();
    // Builds the grid from `result` and the definitions.
    void ShowResults(const db::ResultSet &result, const TSqlColumnList &columns, const ResultOrigin &origin);
    const db::ResultSet &result() const;
    // Fits every column's width to its content ("Adaptation des colonnes").
    void fitColumns();

    // "Basculer en mode modification": needs exactly one key definition.
    void toggleEditMode();
    bool isEditMode() const;
    Dataset *dataset() const;
    // Writes the edited row in one transaction, refused (rolled back) unless
    // its key designates exactly one row. Throws db::DbError.
    void postEdits();

    // The calls a double click makes: every column, hidden ones included.
    void doubleClickRow(int sourceRow);

    // TAB-separated text (".csv" appended when missing) and workbook exports
    // of the rows passing the filter.
    void exportText(const QString &fileName) const;
    void exportWorkbook(const QString &fileName) const;

signals:
    // The navigator's refresh: run the query again.
    void refreshRequested();

private:
    void applyDefinitions(const TSqlColumnList &columns);
    void setStatus(const QString &text);

    ui::GridView *m_grid;
    ui::GridNavigator *m_navigator;
    ResultRowSource *m_rows;
    QPointer<Dataset> m_dataset;
    const TSqlColumnList *m_columns = nullptr;
    ResultOrigin m_origin;
    DoubleClickFunc m_doubleClick;
    StatusLine m_status;
    int m_editButton = -1;
    int m_fitButton = -1;
};

// The definition that applies to a result column (names compared without
// case); nullptr when none.
const TSQLColumn *definitionFor(const TSqlColumnList &columns, const QString &name);

} // namespace zelmo::sqladmin
