#pragma once

#include "appcore/core/UserInteraction.h"

#include <QHash>
#include <QString>

namespace zelmo
{
class CodeCaches;
class QueryHelpers;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::salesimports
{

// The UPC codes of `codes` that belong to a release, looked up by code.
class SppfUpcCodes
{
public:
    void load(db::Connection &connection);
    bool contains(const QString &code) const { return m_releaseOfCode.contains(code); }
    int size() const { return int(m_releaseOfCode.size()); }

private:
    QHash<QString, int> m_releaseOfCode;
};

// The repairs of the declaration window, each for the focused program row
// and the focused SPPF row of one group. The UPDATEs go through
// ExecRequeteP, which shows a server error ("Erreur SQL"); the repair then
// stops. Other server errors are thrown.

// "Copier le code EAN": the SPPF release's EAN becomes the release's code
// and its UPC (provider "SPPF"); refused with "Un support lié à ce code UPC
// existe déjà" when a release already has that UPC. Reloads `upcCodes`.
// Returns whether it was copied.
bool copySppfEanToRelease(QueryHelpers &helpers, CodeCaches &codes, SppfUpcCodes &upcCodes, int idsupport,
                          const QString &ean, const QString &sppfNom);
// "Copier le code SPPF" of releases: stored as uniquesppfidgood, then a notice.
void copySppfCodeToRelease(QueryHelpers &helpers, int idsupport, const QString &codesppf);
// "Ajouter le code ISRC": the SPPF title's ISRC registered for the title.
void addSppfIsrcToTitle(CodeCaches &codes, int idtitre, const QString &sppfNom, const QString &sppfArtist,
                        const QString &codeisrc);
// "Copier le code SPPF" of titles: stored as uniquesppfid, then a notice.
void copySppfCodeToTitle(QueryHelpers &helpers, int idtitre, const QString &codesppf);

// "Copier le code ISRC": writes `isrc` in red bold into column T of row
// `ligne` of the titles workbook and into the work table's row. Refused with
// a message (nothing written) when the SPPF row already has an ISRC or the
// workbook is not an .xlsx package. Returns whether it was written; errors
// of the workbook or the server are thrown.
bool copyIsrcToTitresWorkbook(db::Connection &connection, const QString &titresWorkbook, int ligne,
                              const QString &isrc, const QString &sppfIsrc, UserInteraction &interaction);

// The message that refuses to write a workbook saved in the old .xls format.
QString sppfXlsRefusedMessage(const QString &path);

} // namespace zelmo::salesimports
