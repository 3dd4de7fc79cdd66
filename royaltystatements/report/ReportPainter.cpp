/*
 * Draws the items of a laid-out page with QPainter, scaling millimetres to device dots. Items are
 * painted in stored order, so a later one covers an earlier one. The same routine serves any
 * device, and renderReportPage() wraps it around an image in memory.
 */
#include "royaltystatements/report/ReportPainter.h"

#include "royaltystatements/report/ReportFonts.h"

#include <QPainter>

namespace zelmo::royaltystatements::report
{

namespace
{

constexpr double kTextPaddingMm = 0.6;

} // namespace

void paintReportPage(QPainter &painter, const ReportPage &page, double dotsPerInch)
{
    // Dots per millimetre: 600 dpi gives about 23.6, so a 0.2 mm line is about 4.7 dots wide.
    const double k = dotsPerInch / 25.4;
    auto r = [k](const QRectF &mm) {
        return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const ReportItem &item : page.items) {
        if (const auto *t = std::get_if<ReportText>(&item)) {
            const QRectF box = r(t->rect);
            // Fill first, then frame, then text, so that the fill hides neither. An empty text
            // still gets its fill and frame.
            if (t->fill.isValid())
                painter.fillRect(box, t->fill);
            if (t->frame) {
                painter.setPen(QPen(Qt::black, 0.2 * k));
                painter.drawRect(box);
            }
            if (!t->text.isEmpty()) {
                painter.setFont(reportQFont(t->font));
                painter.setPen(Qt::black);
                const double pad = kTextPaddingMm * k;
                // The padding narrows the box at left and right only, keeping text off the frame;
                // vertical alignment uses the full height.
                painter.drawText(box.adjusted(pad, 0, -pad, 0),
                                 int(t->alignment) | (t->wrap ? int(Qt::TextWordWrap) : 0), t->text);
            }
        } else if (const auto *l = std::get_if<ReportLine>(&item)) {
            painter.setPen(QPen(Qt::black, l->width * k));
            painter.drawLine(l->from * k, l->to * k);
        } else if (const auto *i = std::get_if<ReportImage>(&item)) {
            if (!i->image.isNull())
                painter.drawImage(r(i->rect), i->image);
        } else if (const auto *c = std::get_if<ReportCheckBox>(&item)) {
            const QRectF box = r(c->rect);
            painter.setPen(QPen(Qt::black, 0.2 * k));
            painter.drawRect(box);
            if (c->checked) {
                painter.drawLine(box.topLeft(), box.bottomRight());
                painter.drawLine(box.bottomLeft(), box.topRight());
            }
        }
    }
    painter.restore();
}

QImage renderReportPage(const ReportPage &page, double dotsPerInch)
{
    const QSizeF mm = page.sizeMm();
    // At 96 dpi a portrait page is 794 by 1123 pixels.
    QImage image(qRound(mm.width() / 25.4 * dotsPerInch), qRound(mm.height() / 25.4 * dotsPerInch),
                 QImage::Format_RGB32);
    const int dpm = qRound(dotsPerInch / 0.0254);
    // Font sizes are in points, which Qt converts with the image's own resolution. It must match
    // `dotsPerInch`, or the text would be scaled differently from the boxes around it.
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage holds undefined pixels, and the page paints no background of its own.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintReportPage(painter, page, dotsPerInch);
    return image;
}

} // namespace zelmo::royaltystatements::report
