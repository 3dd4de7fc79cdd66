#pragma once

#include <QString>

namespace zelmo::db
{
class Connection;
class ResultSet;
} // namespace zelmo::db

namespace zelmo::salesimports
{

enum class CorrespondenceKind { Titles, Releases };

// The codes of titles or of releases with what the statements said and the
// catalogue entry, newest first; only `provider`'s when it is not empty.
db::ResultSet readCorrespondenceCodes(db::Connection &connection, CorrespondenceKind kind,
                                      const QString &provider);

// Deletes a code in one transaction. The sales lines matched through it keep
// their title or release but lose the code's key, which would otherwise
// point to nothing.
void deleteCorrespondenceCode(db::Connection &connection, int idcode);

// The learned country texts, newest first.
db::ResultSet readCountryCorrespondences(db::Connection &connection);
void deleteCountryCorrespondence(db::Connection &connection, int idCorrespPays);

} // namespace zelmo::salesimports
