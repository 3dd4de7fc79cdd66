#pragma once

#include "appcore/data/PivotModel.h"

#include <QWidget>

class QListWidget;
class QMenu;
class QAction;
class QTreeView;
class QPushButton;

namespace zelmo
{
class TQelExporter;
}

namespace zelmo::ui
{

class PivotItemModel;

// A pivot grid over a row source: the fields stand in four areas (filter,
// columns, rows, data) and move between them by dragging or from their
// menu; the rows are a tree that opens and closes, with subtotals and a
// grand total that can be hidden ("Options"); "Tout ouvrir" and "Tout
// fermer" open or close every group; a field dialog places and hides
// fields; the focused row stands out; the cross table exports as TAB text
// or a workbook.
class PivotView : public QWidget
{
    Q_OBJECT
public:
    explicit PivotView(QWidget *parent = nullptr);
    ~PivotView() override;

    PivotModel *model() const { return m_model; }
    QTreeView *view() const { return m_view; }
    QAction *totalsAction() const { return m_totals; }
    QAction *grandTotalsAction() const { return m_grandTotals; }
    QMenu *optionsMenu() const { return m_options; }
    QListWidget *areaList(PivotArea area) const;

    void setSource(RowSource *source);
    // Fields follow the source's columns (new ones in the filter area,
    // visible as `visible` says); the others keep their place.
    void syncFields(const QHash<QString, bool> &visible = {});

    // For every row or column field that is visible and not the last of its
    // area, open (or close) all its groups.
    void expandAll();
    void collapseAll();
    // The field dialog: area and visibility of every field.
    void customizeFields();
    // The values of a field to keep (the others' rows are left out).
    void filterField(int index);

    // The cross table as TAB-separated text, every group open.
    void exportText(const QString &fileName) const;
    // The cross table as a workbook, groups as they are shown.
    void exportWorkbook(const QString &fileName) const;
    // The table as it would be exported: header, then one line per row.
    QList<QStringList> tableText(bool allOpen) const;

private:
    void rebuildAreaLists();
    void showFieldMenu(QListWidget *list, const QPoint &pos);
    void setLevelExpanded(int level, bool expanded);
    void writeTable(TQelExporter &writer, bool allOpen) const;

    PivotModel *m_model;
    PivotItemModel *m_items;
    QTreeView *m_view;
    QHash<int, QListWidget *> m_areas;
    QMenu *m_options;
    QAction *m_totals;
    QAction *m_grandTotals;
    bool m_rebuilding = false;
};

} // namespace zelmo::ui
