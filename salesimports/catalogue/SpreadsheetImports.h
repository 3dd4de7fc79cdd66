#pragma once

#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

class CatalogueFeedback;

// The three imports of plain workbooks (first sheet). Each is one
// transaction on a private copy of `main`: an error rolls everything back
// and is shown followed by nothingWrittenNote(). Returns true when the run
// was committed. Messages and notices go through the feedback's
// interaction.

// Titles, one per row after the header: A artist, B title, C ISRC, D
// duration, F aggregator reference, G type, H project, I free text. Titles
// whose ISRC is already known are skipped. Ends with "Import terminé".
bool ImportTitresFromSpreadsheet(db::Connection &main, const QString &path, CatalogueFeedback &feedback);

// SPPF's titles export: columns found by their headers in the first ten
// rows; creates unknown ISRCs, completes known ones when `update`, and
// registers the ISRC and SPPF key codes (provider "SPPF").
bool ImportTitresSppf(db::Connection &main, const QString &path, bool update, CatalogueFeedback &feedback);

// Artists, contracts and payees: one artist and contract per group of rows
// sharing the contract number in B (or per row with `separateContracts`),
// one payee per row. Ends with "Import terminé".
bool ImportBeneficiaires(db::Connection &main, const QString &path, bool separateContracts,
                         CatalogueFeedback &feedback);

} // namespace zelmo::salesimports
