#pragma once

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

class CatalogueFeedback;

// The formats of the catalogue window's list, in its order.
enum class CatalogueFormat { None = -1, Believe = 0, Idol = 1, Universal = 2 };

// The message that ends a run stopped by an error: the run's transaction is
// rolled back.
QString nothingWrittenNote();

// Imports `path` in `format` as one transaction on a private copy of `main`
// (a Believe file whose extension is .xls or .xlsx is read as a workbook,
// any other as a text export). Messages go through the feedback's interaction: a
// refused file, or an error followed by nothingWrittenNote(). Returns true
// when the run was committed (also after an interruption).
bool runCatalogueImport(db::Connection &main, CatalogueFormat format, const QString &path, bool update,
                        CatalogueFeedback &feedback);

} // namespace zelmo::salesimports
