#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// What a provisions import did.
struct ProvisionsImportResult {
    // "Colonne "N°Contrat" introuvable", ... in the headers' order: nothing
    // was read when this is not empty.
    QStringList missingColumns;
    int written = 0;
    // Rows with a contract but no constitution date, not written.
    QStringList rejectedRows;
};

// A provision that could not be written: the whole file is rolled back.
class ProvisionsImportError : public std::runtime_error
{
public:
    explicit ProvisionsImportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Reads the provisions for returns of the workbook's first sheet (headers
// "N°Contrat", "PPR sur période", "Date constitution", "Date libération" in
// its first row, the last of equal headers winning) and, per row with a
// positive contract, replaces the contract's provision at that constitution
// date. One transaction: a failure throws FileRefused (unreadable file) or
// ProvisionsImportError (naming the row) and leaves `provisions` as it was.
ProvisionsImportResult importProvisions(db::Connection &connection, const QString &path);

} // namespace zelmo::salesimports
