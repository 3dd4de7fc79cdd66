#pragma once

class QWidget;

namespace zelmo
{
class TDM;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::importengine
{

// Runs the bulk importer modally over `parent`; its rows are stored on
// `connection` (one imports row of type "BulkImport" and its bulkdata rows,
// committed together when the import ends well, else rolled back).
void RunBulkImporter(QWidget *parent, db::Connection &connection);

// Gives the main window's action "aBulkImport" its handler, on the data
// module's connection. To be called before the main window is created.
void registerBulkImportAction(TDM &dm);

} // namespace zelmo::importengine
