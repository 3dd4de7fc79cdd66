/*
 * Gives a page its A4 size in millimetres and hands out a page's texts in stored order.
 */
#include "royaltystatements/report/ReportDocument.h"

namespace zelmo::royaltystatements::report
{

QSizeF a4SizeMm(QPageLayout::Orientation orientation)
{
    return orientation == QPageLayout::Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

QSizeF ReportPage::sizeMm() const
{
    return a4SizeMm(orientation);
}

QStringList ReportDocument::pageTexts(int index) const
{
    QStringList out;
    // An index outside 0 to pageCount() - 1 gives an empty list instead of reading past the
    // vector.
    if (index < 0 || index >= pageCount())
        return out;
    for (const ReportItem &item : pages[static_cast<size_t>(index)].items)
        if (const auto *t = std::get_if<ReportText>(&item))
            out << t->text;
    return out;
}

} // namespace zelmo::royaltystatements::report
