/*
 * Keeps two tool buttons on a header's viewport, one for the hovered section and one for the
 * current section. The event filter tracks the mouse in m_hovered, and setCurrentSection() sets
 * m_current. Both paths, like the header's own layout signals, end in refresh(), which places or
 * hides the two tags. The section a tag stands for is kept in its "section" property, which the
 * click handler reads to emit filterRequested().
 */
#include "appcore/ui/widgets/HeaderFilterTags.h"

#include <QEvent>

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

namespace zelmo::ui
{

HeaderFilterTags::HeaderFilterTags(QHeaderView *header)
    : QObject(header), m_header(header), m_hoverTag(makeTag()), m_currentTag(makeTag())
{
    // Without mouse tracking, moves would be reported only while a button is pressed.
    m_header->setMouseTracking(true);
    m_header->viewport()->setMouseTracking(true);
    m_header->viewport()->installEventFilter(this);
    connect(m_header, &QHeaderView::sectionResized, this, &HeaderFilterTags::refresh);
    connect(m_header, &QHeaderView::sectionMoved, this, &HeaderFilterTags::refresh);
    connect(m_header, &QHeaderView::geometriesChanged, this, &HeaderFilterTags::refresh);
    connect(m_header, &QHeaderView::sectionCountChanged, this, [this] {
        if (m_current >= m_header->count())
            m_current = -1;
        // The section under the mouse may have changed with the count, so the next mouse move
        // finds it again.
        m_hovered = -1;
        refresh();
    });
}

// Reads m_header, which must therefore be initialised before the two tags.
QToolButton *HeaderFilterTags::makeTag()
{
    auto *tag = new QToolButton(m_header->viewport());
    tag->setObjectName(QStringLiteral("HeaderFilterTag"));
    tag->setArrowType(Qt::DownArrow);
    tag->setAutoRaise(true);
    tag->setFocusPolicy(Qt::NoFocus);
    tag->setToolTip(tr("Filtrer par valeur..."));
    tag->hide();
    connect(tag, &QToolButton::clicked, this, [this, tag] {
        // The section is read at the click, because the same button moves from section to section.
        const int section = tag->property("section").toInt();
        emit filterRequested(section, tag->mapToGlobal(QPoint(0, tag->height())));
    });
    return tag;
}

void HeaderFilterTags::setCurrentSection(int section)
{
    if (section == m_current)
        return;
    m_current = section;
    refresh();
}

QList<int> HeaderFilterTags::shownSections() const
{
    QList<int> sections;
    // isHidden() rather than isVisible(): a placed tag counts even while the header's window is
    // not on screen.
    for (QToolButton *tag : {m_hoverTag, m_currentTag})
        if (!tag->isHidden())
            sections << tag->property("section").toInt();
    return sections;
}

QToolButton *HeaderFilterTags::tagOf(int section) const
{
    for (QToolButton *tag : {m_hoverTag, m_currentTag})
        if (!tag->isHidden() && tag->property("section").toInt() == section)
            return tag;
    return nullptr;
}

bool HeaderFilterTags::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            // Past the last section this gives -1, which hides the hover tag.
            const int section =
                m_header->logicalIndexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (section != m_hovered) {
                m_hovered = section;
                refresh();
            }
        } else if (event->type() == QEvent::Leave) {
            // Leaving the header for its own tag keeps the tag.
            if (!m_hoverTag->underMouse()) {
                m_hovered = -1;
                refresh();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void HeaderFilterTags::refresh()
{
    placeTag(m_hoverTag, m_hovered);
    // One tag is enough where the mouse points at the focused column.
    placeTag(m_currentTag, m_current == m_hovered ? -1 : m_current);
}

void HeaderFilterTags::placeTag(QToolButton *tag, int section)
{
    if (section < 0 || section >= m_header->count() || m_header->isSectionHidden(section)) {
        tag->hide();
        return;
    }
    // With a header 24 high and a section at 100 that is 80 wide, side is 18 and the tag goes to x
    // = 180 - 18 - 2 = 160, y = 3.
    const int side = std::max(12, m_header->height() - 6);
    const int right = m_header->sectionViewportPosition(section) + m_header->sectionSize(section);
    tag->setProperty("section", section);
    tag->setGeometry(right - side - 2, (m_header->height() - side) / 2, side, side);
    tag->show();
    tag->raise();
}

} // namespace zelmo::ui
