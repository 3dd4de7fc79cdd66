/*
 * Connects the main window's "aBulkImport" action to the bulk import window, whose start, post and
 * stop callbacks write to a store on the data module's connection.
 */
#include "importengine/ui/bulkimport/BulkImportAction.h"

#include "appcore/bulkimport/BulkImportStore.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "importengine/ui/bulkimport/TFBulkImporter.h"

namespace zelmo::importengine
{

void RunBulkImporter(QWidget *parent, db::Connection &connection)
{
    // The callbacks hold this local store by reference, which works because DoImport blocks until
    // the window closes.
    bulkimport::BulkImportStore store(connection);
    TFBulkImporter importer(parent);
    importer.DoImport(
        [&](QObject *, const QString &fileName, const QString &tabName) { store.start(fileName, tabName); },
        [&](QObject *, int lineenumber, const QString &json) { store.post(lineenumber, json); },
        [&](QObject *, bool success) { store.stop(success); });
}

void registerBulkImportAction(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aBulkImport"), [&dm](ui::MdiArea &, QWidget *mainWindow) {
        if (dm.requireConnection())
            RunBulkImporter(mainWindow, dm.PgConnection1());
    });
}

} // namespace zelmo::importengine
