#pragma once

#include <QHash>
#include <QWidget>

class QHeaderView;
class QAbstractScrollArea;
class QLabel;
class QLineEdit;

namespace zelmo::ui
{

// A row of small widgets lined up under (or over) the sections of a view's
// header, following their moves, widths, hiding and horizontal scrolling:
// the grid's filter row (line edits) and its footer (labels).
class HeaderStrip : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Editors, Labels };

    HeaderStrip(Kind kind, QHeaderView *header, QAbstractScrollArea *view, QWidget *parent = nullptr);

    void setColumnCount(int count);
    void setText(int column, const QString &text);
    QString text(int column) const;
    QLineEdit *editor(int column) const;
    void reposition();

signals:
    void textEdited(int column, const QString &text);
    // A right click on a cell of the strip.
    void menuRequested(int column, const QPoint &globalPos);
    // The drop-down button of a filter cell: the column's list of values.
    void valueListRequested(int column, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Kind m_kind;
    QHeaderView *m_header;
    QAbstractScrollArea *m_view;
    QHash<int, QWidget *> m_cells;
};

} // namespace zelmo::ui
