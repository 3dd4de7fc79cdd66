#pragma once

#include "appcore/core/Money.h"
#include "appcore/core/UserInteraction.h"
#include "salesimports/SalesImportTables.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// An `imports` row written by a validation.
struct CreatedSalesImport {
    int idimport = 0;
    QString filename;
    qint64 lines = 0;
    double amount = 0;
};

struct SalesValidationSettings {
    int iddistributeur = 0;
    QString definitionName; // the `subtype`
    QDate saleDate;
    bool mergeAllFiles = false;
    std::optional<Money> contreValeurGlobale; // merged only
    // The file focused in the report names the merged import.
    int focusedFile = 0;
    // The pre-import whose lines are validated, and the distributor's
    // imports when it began (see SalesPreImport).
    quint64 tmpTableToken = 0;
    QList<int> importsAtStart;
    // A file the distributor imported before (the same bytes or records, or for the
    // imports made before their files' hashes were kept the same name, line
    // count and total): Ask whether to import it again (No leaves it out),
    // or Refuse the whole validation with a SalesImportError naming the
    // earlier import.
    enum class ImportedBefore { Ask, Refuse };
    ImportedBefore whenImportedBefore = ImportedBefore::Ask;
    // Where those questions go: the wizard hands its window's interaction.
    UserInteraction *interaction = &consoleInteraction();
};

// Inserts one sales `imports` row and returns its key. Too long a file
// name or subtype is cut to the column. `fileHashes` are the SHA-256 of the
// import's files, `recordHashes` the fingerprints of their records (empty
// ones are not kept).
int AddImportRecord(db::Connection &connection, const QString &fileName,
                    const SalesValidationSettings &settings, const QStringList &fileHashes = {},
                    const QStringList &recordHashes = {});

// Copies the lines of `tmpventes` into `ventes` with their `imports` rows,
// in one transaction under the distributor's advisory lock, each file's
// lines in the order they were read. Returns the rows created, in order; an
// empty list when the user declined to go on or left every file out.
// Throws SalesImportError (or DbError) after rolling everything back.
std::vector<CreatedSalesImport> ValidateImport(db::Connection &connection,
                                               const SalesValidationSettings &settings,
                                               const std::vector<SalesImportFile> &files);

} // namespace zelmo::salesimports
