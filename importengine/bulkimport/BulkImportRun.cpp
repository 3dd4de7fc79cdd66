/*
 * Drives one import from start to stop: announces the source, settles the member names, posts each
 * record as JSON and reports the outcome.
 */
#include "importengine/bulkimport/BulkImportRun.h"

#include "importengine/bulkimport/BulkColumnNames.h"
#include "importengine/bulkimport/BulkJsonRow.h"
#include "importengine/bulkimport/BulkSource.h"

namespace zelmo::bulk
{

int RunBulkImport(QObject *sender, const QString &fileName, BulkSource &source, int headerLine,
                  QStringList names, const BulkImporterCallbacks &callbacks,
                  const std::function<void(int)> &progress)
{
    callbacks.cbStart(sender, fileName, source.sheetName());
    int sent = 0;
    bool stopCalled = false;
    try {
        if (names.isEmpty()) {
            for (const QString &header : source.headerTexts())
                names << NormaliseColumnName(header);
        }
        BulkJsonRow row(names);
        source.forEachRecord(std::max(headerLine, 0) + 1, 0, [&](int, const std::vector<QStringView> &cells) {
            ++sent;
            if (progress)
                progress(sent);
            callbacks.cbPost(sender, sent, row.build(cells));
            return true;
        });
        // Set before the call, so that when cbStop(true) throws, the handler below does not call
        // cbStop a second time.
        stopCalled = true;
        callbacks.cbStop(sender, true);
    } catch (...) {
        if (!stopCalled) {
            try {
                callbacks.cbStop(sender, false);
            } catch (...) {
                // The first failure is the one worth showing.
            }
        }
        throw;
    }
    return sent;
}

} // namespace zelmo::bulk
