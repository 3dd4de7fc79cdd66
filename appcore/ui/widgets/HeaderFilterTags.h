#pragma once

#include <QObject>
#include <QPoint>

class QHeaderView;
class QToolButton;

namespace zelmo::ui
{

// Filter buttons drawn as smart tags on a grid's header: a small drop-down
// button at the right end of the section under the mouse and of the
// section of the focused column, and nowhere else, so that a header keeps
// its whole caption until the user points at it or works in its column.
class HeaderFilterTags : public QObject
{
    Q_OBJECT
public:
    explicit HeaderFilterTags(QHeaderView *header);

    // The focused column (logical index; -1: none).
    void setCurrentSection(int section);
    // The sections whose tag shows now, hovered first (for tests).
    QList<int> shownSections() const;
    QToolButton *tagOf(int section) const;
    // Puts the tags back over their sections (after a scroll).
    void refresh();

signals:
    // A tag was pressed: the section's value list belongs under `globalPos`.
    void filterRequested(int section, const QPoint &globalPos);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void placeTag(QToolButton *tag, int section);
    QToolButton *makeTag();

    QHeaderView *m_header;
    QToolButton *m_hoverTag;
    QToolButton *m_currentTag;
    int m_hovered = -1;
    int m_current = -1;
};

} // namespace zelmo::ui
