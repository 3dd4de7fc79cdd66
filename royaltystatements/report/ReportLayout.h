#pragma once

#include "royaltystatements/report/ReportDocument.h"

#include <functional>

namespace zelmo::royaltystatements::report
{

// A horizontal strip of a page: its items are placed relative to the strip's
// top-left corner inside the margins.
struct ReportBand {
    double height = 0;
    std::vector<ReportItem> items;

    ReportBand &text(const QRectF &rect, const QString &text, const ReportFont &font = {},
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool frame = false,
                     const QColor &fill = QColor());
    // A text broken into lines at word boundaries inside its rectangle.
    ReportBand &wrappedText(const QRectF &rect, const QString &text, const ReportFont &font,
                            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool frame = false);
    ReportBand &line(const QPointF &from, const QPointF &to, double width = 0.2);
    ReportBand &image(const QRectF &rect, const QImage &image);
    ReportBand &checkBox(const QRectF &rect, bool checked);
    // Puts `other` below what this band holds and grows the band.
    ReportBand &append(const ReportBand &other);
};

// Lays bands out once, top to bottom, into pages: page head and foot of the
// current section on every page, a new page when a band does not fit, bands
// kept together, an outline, and the page numbers filled in at the end.
class ReportLayout
{
public:
    using BandMaker = std::function<ReportBand()>;

    // Starts a section on a new page: its orientation and the bands its
    // pages begin and end with (made afresh for each page).
    void beginSection(QPageLayout::Orientation orientation, BandMaker head = {}, BandMaker foot = {});
    // Changes the head of the current section from the next page on.
    void setPageHead(BandMaker head) { m_head = std::move(head); }
    void newPage();
    // Places a band, on a new page when it does not fit.
    void place(const ReportBand &band);
    // Places bands on one page when they fit on one.
    void placeTogether(const std::vector<ReportBand> &bands);

    double contentWidth() const;
    double remainingHeight() const;
    int currentPageIndex() const { return static_cast<int>(m_doc.pages.size()) - 1; }

    // An outline entry at the current position: level 0 at the root, each
    // deeper level under the last entry one level up.
    void addOutline(int level, const QString &text);

    // Ends the last page and fills "[PAGE]" and "[PAGES]" in.
    ReportDocument finish();

private:
    void closePage();
    void openPage();
    double contentBottom() const;
    void put(const ReportBand &band, double y);

    ReportDocument m_doc;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    BandMaker m_head;
    BandMaker m_foot;
    double m_y = 0;
    double m_footHeight = 0;
    bool m_pageOpen = false;
};

} // namespace zelmo::royaltystatements::report
