#pragma once

#include "appcore/core/Clock.h"
#include "salesimports/SalesImportValidation.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

struct SalesImportBatchSettings {
    int iddistributeur = 0;
    QString definitionFile;
    QDate saleDate; // invalid: today, by `clock`
    bool merge = false;
    QStringList files;
    const Clock *clock = &systemClock();
};

// The `name` of a definition file's `filter` element (its file name when
// it has none), as the list of definitions shows it.
QString definitionName(const QString &definitionFile);

// The sales import without a window: pre-import under the distributor's
// stored adjustments and the stored rates, then validation. Throws
// SalesImportError with the reason when anything fails; nothing is then
// written to `ventes` or `imports`. A value of a line that could not be read,
// a file whose headers were not found, a code too long for its column and a
// statement the distributor imported before are failures: the message lists
// each error of the lines and files ("<file>: Ligne <n>, champ ..."), one a
// line. `log`, when given, receives the run's log.
std::vector<CreatedSalesImport> RunSalesImportBatch(db::Connection &connection,
                                                    const SalesImportBatchSettings &settings,
                                                    QStringList *log = nullptr);

} // namespace zelmo::salesimports
