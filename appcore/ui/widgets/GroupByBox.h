#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace zelmo::ui
{

class GridView;

// The strip above a grid that shows by which columns its rows are grouped:
// one button per grouping column, in grouping order (its menu ungroups
// it), and a button that offers the shown columns to group by. A header
// dragged and dropped onto the strip groups by that column too.
class GroupByBox : public QWidget
{
    Q_OBJECT
public:
    explicit GroupByBox(GridView *grid, QWidget *parent = nullptr);

    // Redraws the buttons after the grouping changed.
    void refresh();
    // Groups by the column under a header drag released at `globalPos`
    // when that point lies on the strip; true when it did.
    bool dropHeaderAt(int column, const QPoint &globalPos);

private:
    void showAddMenu();

    GridView *m_grid;
    QHBoxLayout *m_layout;
    QLabel *m_hint;
    QToolButton *m_add;
    QList<QToolButton *> m_buttons;
};

} // namespace zelmo::ui
