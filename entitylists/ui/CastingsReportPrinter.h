#pragma once

#include "entitylists/CastingsReportData.h"

class QPagedPaintDevice;
class QWidget;

namespace zelmo::entitylists
{

// The castings report of a release, landscape A4: the title line
// "NbTitres forcé : " + count, then the cross table of titles (rows) and
// contracts (columns) with the ratio in each cell, over as many pages as
// the rows need.
void paintCastingsReport(const CastingsReportData &data, QPagedPaintDevice &device);

// Writes the report as a PDF file; false when the file cannot be written.
bool writeCastingsReportPdf(const CastingsReportData &data, const QString &path);

// Shows the report in a print preview (print, page set-up, zoom, pages) with
// one more command that saves it as a PDF file.
void previewCastingsReport(const CastingsReportData &data, QWidget *parent);

} // namespace zelmo::entitylists
