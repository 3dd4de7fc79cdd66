#pragma once

#include <QDialog>

class QListWidget;

namespace zelmo::ui
{
class GridView;
}

namespace zelmo::entitylists
{

// The grid's column customisation window: every column of the grid with a
// check box, ticked when shown; ticking shows, unticking hides.
class ColumnChooser : public QDialog
{
    Q_OBJECT
public:
    ColumnChooser(ui::GridView *grid, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }

private:
    ui::GridView *m_grid;
    QListWidget *m_list;
};

} // namespace zelmo::entitylists
