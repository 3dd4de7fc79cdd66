#pragma once

#include <QString>

namespace zelmo::salesimports
{

class CatalogueImport;

// The readers of distributors' catalogue exports. Each checks its file's
// structure first (throwing FileRefused before anything is written), then
// prepares the import, turns every release and track into find-or-create
// calls and ends with the summary. An error in a line throws LineFailed
// (Believe and Universal) or passes on as it is (IDOL).

// Believe workbook (.xls, .xlsx): first sheet, header in the first row.
void ImportBelieveSpreadsheet(CatalogueImport &import, const QString &path);
// Believe text export: UTF-8, ";" between fields, quoted fields allowed.
void ImportBelieveText(CatalogueImport &import, const QString &path);
// IDOL XML catalogue: `release` elements holding `tracks`/`track`.
void ImportIdolXml(CatalogueImport &import, const QString &path);
// Universal workbook: first sheet, header in the first row.
void ImportUniversalSpreadsheet(CatalogueImport &import, const QString &path);

} // namespace zelmo::salesimports
