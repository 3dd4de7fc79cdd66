#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <variant>
#include <vector>

namespace zelmo::royaltystatements::report
{

// The two faces a statement prints with: amounts and labels in the narrow
// face, totals in the regular one.
enum class ReportFace { Narrow, Sans };

struct ReportFont {
    ReportFace face = ReportFace::Narrow;
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Geometry is in millimetres from the page's top-left corner.
struct ReportText {
    QRectF rect;
    QString text;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool frame = false;
    QColor fill;       // invalid: no fill
    bool wrap = false; // broken into lines at word boundaries
};

struct ReportLine {
    QPointF from;
    QPointF to;
    double width = 0.2;
};

struct ReportImage {
    QRectF rect;
    QImage image;
};

struct ReportCheckBox {
    QRectF rect;
    bool checked = false;
};

using ReportItem = std::variant<ReportText, ReportLine, ReportImage, ReportCheckBox>;

// One laid-out page. The texts "[PAGE]" and "[PAGES]" are replaced by the
// page number and the page count once the whole document is laid out.
struct ReportPage {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<ReportItem> items;

    QSizeF sizeMm() const;
};

// A navigation entry: its text, the page (0-based) and height it points at,
// and its entries one level down.
struct ReportOutlineEntry {
    QString text;
    int page = 0;
    double y = 0;
    QList<ReportOutlineEntry> children;
};

// A prepared document: pages, outline and the properties its PDF carries.
struct ReportDocument {
    std::vector<ReportPage> pages;
    QList<ReportOutlineEntry> outline;
    QString title;
    QString subject;
    QString author;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Every text of page `index` in drawing order (page numbers filled in).
    QStringList pageTexts(int index) const;
};

// A4 with 10 mm margins on every side.
constexpr double kPageMarginMm = 10.0;
QSizeF a4SizeMm(QPageLayout::Orientation orientation);

} // namespace zelmo::royaltystatements::report
