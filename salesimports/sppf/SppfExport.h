#pragma once

#include <QString>

namespace zelmo
{
class RowSource;
}

namespace zelmo::salesimports
{

// "Déclarations SPPF - <year>.xlsx" in `folder` (a trailing '/').
QString sppfExportFileName(const QString &folder, int year);

// The review workbook of a declaration: sheet "Supports" with the releases
// query, sheet "Titres" with the titles query; a query not opened (nullptr)
// leaves its sheet empty. Replaces an existing file. Throws
// std::runtime_error when the file cannot be written.
void exportSppfDeclaration(const QString &fileName, const RowSource *releases, const RowSource *titles);

} // namespace zelmo::salesimports
