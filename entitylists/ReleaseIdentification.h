#pragma once

#include <QString>

namespace zelmo
{
class CodeCaches;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// What a sales line says of its release, as the identification dialog shows it.
struct ReleaseLineFacts {
    QString title; // the line's release title
    QString artists;
    QString ean;      // the line's UPC
    QString codeType; // its first release code's type ("REF", ...)
    QString code;
};

// The code list a hand identification registers: "UPC:" and the UPC, then
// "type:code", each only when given, joined by ",".
QString identificationCodeList(const ReleaseLineFacts &line);

// Registers the line's codes for the release (no import, `signature` as the
// provider). Errors are thrown.
void registerIdentifiedRelease(CodeCaches &codes, qint64 idsupport, const QString &signature,
                               const ReleaseLineFacts &line);

// Fills the release's empty columns from the line: `ref` from the code when
// its type is "REF", `codeean` from the UPC, `nom` from the title,
// `interprete` from the artists; a column null or empty takes a non-empty
// value, a set one stays. Returns false when the release does not exist.
// Errors are thrown.
bool documentRelease(db::Connection &connection, qint64 idsupport, const ReleaseLineFacts &line);

} // namespace zelmo::entitylists
