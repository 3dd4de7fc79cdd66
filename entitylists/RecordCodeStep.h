#pragma once

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// What a card remembers of a code column before the record was first edited:
// a text no real code matches, so a new record deletes nothing.
inline const QString kNoCodeYet = QStringLiteral("/*\\ Empty \\*/");

// Keeps a record's code row of `codes` in step with its code column (the
// ISRC of a title, the UPC of a release): when `newCode` differs from
// `oldCode` (case and all), the row of type `codeType` with the old code is
// deleted and, unless `newCode` is empty, one with the new code is inserted
// for the record, unless an equal row (type, code, record) is already there.
// `ownerColumn` is "idtitre" or "idsupport". Runs on the caller's
// transaction (the record's save); errors are thrown.
void syncRecordCode(db::Connection &connection, const QString &codeType, const QString &ownerColumn,
                    qint64 key, const QString &oldCode, const QString &newCode);

} // namespace zelmo::entitylists
