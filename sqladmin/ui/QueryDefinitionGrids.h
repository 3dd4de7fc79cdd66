#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "sqladmin/QueryModel.h"
#endif

#include <QList>
#include <QPair>
#include <QTableWidget>

namespace zelmo::sqladmin
{

// "Paramètres" of the query editor: one row per parameter (name, type
// chosen by its caption, label, default).
class QueryParamsGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit QueryParamsGrid(QWidget *parent = nullptr);

    // The types offered (code, caption); rows keep their type.
    void setTypes(const QList<QPair<QString, QString>> &types);
    void showParams(const TSqlParamList &params);
    // Rebuilds `params` from the rows: a parameter keeps its value entered
    // last while its name is unchanged, else takes the row's default text.
    void readParams(TSqlParamList &params);
    void addRow(const TSQLParam *p = nullptr);

signals:
    // A row was changed, added or removed by the user.
    void edited();

private:
    QList<QPair<QString, QString>> m_types;
    bool m_loading = false;
};

// "Champs" of the query editor: one row per result column definition.
class QueryFieldsGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit QueryFieldsGrid(QWidget *parent = nullptr);

    void showColumns(const TSqlColumnList &columns);
    void readColumns(TSqlColumnList &columns);
    void addRow(const TSQLColumn *c = nullptr);

signals:
    void edited();

private:
    bool m_loading = false;
};

// Commits the cell being typed into, if any.
void commitPendingEdit(QTableWidget *table);

} // namespace zelmo::sqladmin
