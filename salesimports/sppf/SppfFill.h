#pragma once

#include "salesimports/sppf/SppfAnalysis.h"

#include <QString>

#include <map>
#include <stdexcept>

namespace zelmo
{
class RowSource;
}

namespace zelmo::salesimports
{

// Units of one workbook line: digital and physical, per half-year.
struct TCounts {
    qint32 digs1 = 0;
    qint32 digs2 = 0;
    qint32 phys1 = 0;
    qint32 phys2 = 0;
};
using SppfLineCounts = std::map<int, TCounts>; // by `ligne`

// A sum of units that a workbook cell cannot take (past 32 bits).
class SppfCountOverflow : public std::overflow_error
{
public:
    explicit SppfCountOverflow(const QString &message) : std::overflow_error(message.toStdString()) {}
};

// `sum` + `amount`, throwing SppfCountOverflow past the 32-bit range.
void addUnits(qint32 &sum, qint64 amount, int ligne);

// Walks the releases query: an error row (to declare, no workbook row) goes
// to `errorRow`; a declared row with a workbook line adds its units once per
// release, on the first line the query gives it.
SppfLineCounts countReleases(const RowSource &releases,
                             const std::function<void(const QString &nom, const QString &ean)> &errorRow);
// Walks the titles query: a declared title with a workbook line adds its
// digital units once, on the first line the query gives it; its other lines
// go to `errorRow` like the titles that found no line.
SppfLineCounts countTitles(const RowSource &titles,
                           const std::function<void(const QString &nom, const QString &isrc)> &errorRow);

struct SppfFillRequest {
    SppfFiles files;
    bool overwrite = true;
    SppfAnalysisResult analysis;         // of the analysis run just before
    const RowSource *releases = nullptr; // the releases query, when opened
    const RowSource *titles = nullptr;   // the titles query, when opened
    QString errorWorkbook;               // where the errors go
};

struct SppfFillOutcome {
    bool errorsFound = false;
    QStringList leftUntouched; // workbooks the analysis found not compatible
};

// Writes the counts into the chosen workbooks, in place, and the rows that
// should be declared but found no workbook row into the error workbook
// (saved only when there are some). Throws SppfCountOverflow before saving
// the workbook being filled, XlsxPatchError for a workbook that cannot be
// read or written.
SppfFillOutcome fillSppfWorkbooks(const SppfFillRequest &request);

// "Traitement terminé", or where the errors are; names the workbooks left
// untouched.
QString sppfFillMessage(const SppfFillOutcome &outcome, const QString &errorWorkbook);

} // namespace zelmo::salesimports
