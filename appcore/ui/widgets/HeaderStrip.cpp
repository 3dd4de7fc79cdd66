/*
 * Keeps one child widget per column, a line edit or a label according to the strip's kind, and
 * lays it over the width of its header section. Cells are keyed by logical column, so moving a
 * section changes where a cell stands and not which column it reports. setColumnCount() creates
 * and deletes the cells; the header's signals, horizontal scrolling and resizing lead to
 * reposition(). User actions on a cell leave as signals carrying its column.
 */
#include "appcore/ui/widgets/HeaderStrip.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

namespace zelmo::ui
{

HeaderStrip::HeaderStrip(Kind kind, QHeaderView *header, QAbstractScrollArea *view, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_header(header), m_view(view)
{
    // A line edit built only to be measured: strips of both kinds get the same height.
    QLineEdit probe;
    setFixedHeight(probe.sizeHint().height());
    connect(header, &QHeaderView::sectionResized, this, &HeaderStrip::reposition);
    connect(header, &QHeaderView::sectionMoved, this, &HeaderStrip::reposition);
    connect(header, &QHeaderView::geometriesChanged, this, &HeaderStrip::reposition);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &HeaderStrip::reposition);
}

// Cells that stay in range are kept with their text: going from 5 columns to 3 deletes cells 3 and
// 4 and leaves 0 to 2 untouched.
void HeaderStrip::setColumnCount(int count)
{
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it.key() >= count) {
            delete it.value();
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    for (int c = 0; c < count; ++c) {
        if (m_cells.contains(c))
            continue;
        QWidget *w = nullptr;
        if (m_kind == Kind::Editors) {
            auto *edit = new QLineEdit(this);
            edit->setClearButtonEnabled(true);
            // textChanged also fires for text set by code, so setText() with a new text is
            // reported as textEdited() too.
            connect(edit, &QLineEdit::textChanged, this,
                    [this, c](const QString &t) { emit textEdited(c, t); });
            QAction *values =
                edit->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
            values->setObjectName(QStringLiteral("valueList"));
            values->setToolTip(QStringLiteral("Filtrer par valeur..."));
            connect(values, &QAction::triggered, this, [this, c, edit] {
                emit valueListRequested(c, edit->mapToGlobal(QPoint(0, edit->height())));
            });
            w = edit;
        } else {
            auto *label = new QLabel(this);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setFrameShape(QFrame::StyledPanel);
            w = label;
        }
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, c, w](const QPoint &pos) { emit menuRequested(c, w->mapToGlobal(pos)); });
        m_cells.insert(c, w);
    }
    reposition();
}

void HeaderStrip::setText(int column, const QString &text)
{
    QWidget *w = m_cells.value(column);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // Setting the same text again would move the cursor of someone typing in the cell.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        label->setText(text);
    }
}

QString HeaderStrip::text(int column) const
{
    QWidget *w = m_cells.value(column);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    return QString();
}

// Gives nullptr for a strip of labels as well as for an unknown column.
QLineEdit *HeaderStrip::editor(int column) const
{
    return qobject_cast<QLineEdit *>(m_cells.value(column));
}

void HeaderStrip::reposition()
{
    // Section positions count from the viewport's left edge, but the strip is placed against the
    // whole view. With the viewport starting at 30, a section at 50 puts its cell at x = 80.
    const int offset = m_view->viewport()->geometry().left();
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int logical = it.key();
        if (logical >= m_header->count() || m_header->isSectionHidden(logical)) {
            it.value()->hide();
            continue;
        }
        const int x = m_header->sectionViewportPosition(logical) + offset;
        it.value()->setGeometry(x, 0, m_header->sectionSize(logical), height());
        it.value()->show();
    }
}

void HeaderStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reposition();
}

} // namespace zelmo::ui
