/*
 * Builds bands of drawing items and stacks them down A4 pages. Band items use coordinates relative
 * to the band; put() turns them into page coordinates by adding the margin and the current height
 * m_y. beginSection() must come first, since it opens the page that place() and newPage() write
 * to. Each page break closes the page with the foot and opens the next with the head. finish()
 * closes the last page, fills in the page numbers and hands the document over.
 */
#include "royaltystatements/report/ReportLayout.h"

#include <stdexcept>

namespace zelmo::royaltystatements::report
{

namespace
{

// Works on a copy, so a band can be placed more than once. A line has two end points to move; the
// other item types are moved through their `rect`, which a new item type would need too.
ReportItem shifted(ReportItem item, QPointF by)
{
    std::visit(
        [&](auto &i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, ReportLine>) {
                i.from += by;
                i.to += by;
            } else {
                i.rect.translate(by);
            }
        },
        item);
    return item;
}

} // namespace

// The band grows to the lowest edge of its items: a cell at y 4 with height 5 makes it at least 9
// high. Returning the band lets calls be chained.
ReportBand &ReportBand::text(const QRectF &rect, const QString &text, const ReportFont &font,
                             Qt::Alignment alignment, bool frame, const QColor &fill)
{
    items.emplace_back(ReportText{rect, text, font, alignment, frame, fill});
    height = std::max(height, rect.bottom());
    return *this;
}

ReportBand &ReportBand::wrappedText(const QRectF &rect, const QString &text, const ReportFont &font,
                                    Qt::Alignment alignment, bool frame)
{
    items.emplace_back(ReportText{rect, text, font, alignment, frame, QColor(), true});
    height = std::max(height, rect.bottom());
    return *this;
}

ReportBand &ReportBand::line(const QPointF &from, const QPointF &to, double width)
{
    items.emplace_back(ReportLine{from, to, width});
    height = std::max({height, from.y(), to.y()});
    return *this;
}

ReportBand &ReportBand::image(const QRectF &rect, const QImage &img)
{
    items.emplace_back(ReportImage{rect, img});
    height = std::max(height, rect.bottom());
    return *this;
}

ReportBand &ReportBand::checkBox(const QRectF &rect, bool checked)
{
    items.emplace_back(ReportCheckBox{rect, checked});
    height = std::max(height, rect.bottom());
    return *this;
}

ReportBand &ReportBand::append(const ReportBand &other)
{
    for (const ReportItem &item : other.items)
        items.push_back(shifted(item, QPointF(0, height)));
    // Heights add up here, unlike in the other builders: a band of 9 given one of 6 becomes 15.
    height += other.height;
    return *this;
}

void ReportLayout::beginSection(QPageLayout::Orientation orientation, BandMaker head, BandMaker foot)
{
    // The open page still gets the foot of its own section, so it is closed before the makers are
    // replaced.
    if (m_pageOpen)
        closePage();
    m_orientation = orientation;
    m_head = std::move(head);
    m_foot = std::move(foot);
    openPage();
}

void ReportLayout::openPage()
{
    m_doc.pages.push_back(ReportPage{m_orientation, {}});
    m_pageOpen = true;
    m_y = kPageMarginMm;
    // The foot is made here only for its height, and again in closePage() to be drawn. Both must
    // come out equally high, or the foot would not fill the space kept for it.
    m_footHeight = m_foot ? m_foot().height : 0;
    if (m_head) {
        const ReportBand head = m_head();
        put(head, m_y);
        m_y += head.height;
    }
}

void ReportLayout::closePage()
{
    if (m_foot) {
        const ReportBand foot = m_foot();
        // The foot rests on the bottom margin: on a portrait page a foot of 12 starts at 297 - 10
        // - 12 = 275, just where contentBottom() ends the content.
        put(foot, a4SizeMm(m_orientation).height() - kPageMarginMm - foot.height);
    }
    m_pageOpen = false;
}

void ReportLayout::newPage()
{
    if (!m_pageOpen)
        throw std::logic_error("report layout: no section begun");
    closePage();
    openPage();
}

double ReportLayout::contentWidth() const
{
    return a4SizeMm(m_orientation).width() - 2 * kPageMarginMm;
}

double ReportLayout::contentBottom() const
{
    return a4SizeMm(m_orientation).height() - kPageMarginMm - m_footHeight;
}

double ReportLayout::remainingHeight() const
{
    return contentBottom() - m_y;
}

void ReportLayout::put(const ReportBand &band, double y)
{
    ReportPage &page = m_doc.pages.back();
    for (const ReportItem &item : band.items)
        page.items.push_back(shifted(item, QPointF(kPageMarginMm, y)));
}

void ReportLayout::place(const ReportBand &band)
{
    if (!m_pageOpen)
        throw std::logic_error("report layout: no section begun");
    // A band taller than an empty page goes where it starts and is cut by the page.
    if (band.height > remainingHeight() && m_y > kPageMarginMm + (m_head ? m_head().height : 0) + 0.01)
        newPage();
    // The check above breaks the page only if something already stands below the head; 0.01
    // absorbs rounding in the sums. Without it a band of 300 would open new pages without ever
    // fitting.
    put(band, m_y);
    m_y += band.height;
}

void ReportLayout::placeTogether(const std::vector<ReportBand> &bands)
{
    double total = 0;
    for (const ReportBand &b : bands)
        total += b.height;
    // One break at most is made up front. Bands whose total exceeds a whole page are then split
    // between pages by place().
    if (total > remainingHeight())
        newPage();
    for (const ReportBand &b : bands)
        place(b);
}

void ReportLayout::addOutline(int level, const QString &text)
{
    const ReportOutlineEntry entry{text, std::max(0, currentPageIndex()), m_y, {}};
    QList<ReportOutlineEntry> *list = &m_doc.outline;
    // Follows the last entry at each level and stops early at an empty list, so a level 2 entry
    // with no level 1 before it becomes a child of the last root entry.
    for (int l = 0; l < level && !list->isEmpty(); ++l)
        list = &list->last().children;
    list->append(entry);
}

ReportDocument ReportLayout::finish()
{
    if (m_pageOpen)
        closePage();
    const QString count = QString::number(m_doc.pageCount());
    for (size_t p = 0; p < m_doc.pages.size(); ++p) {
        const QString number = QString::number(p + 1);
        for (ReportItem &item : m_doc.pages[p].items)
            if (auto *t = std::get_if<ReportText>(&item); t && t->text.contains(QLatin1Char('['))) {
                // The closing bracket keeps "[PAGE]" from matching inside "[PAGES]", so the order
                // of the two replacements does not matter.
                t->text.replace(QLatin1String("[PAGE]"), number);
                t->text.replace(QLatin1String("[PAGES]"), count);
            }
    }
    ReportDocument out = std::move(m_doc);
    // Leaves an empty document behind, so the next beginSection() starts again at page 1.
    m_doc = ReportDocument();
    return out;
}

} // namespace zelmo::royaltystatements::report
