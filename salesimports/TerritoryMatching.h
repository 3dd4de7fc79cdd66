#pragma once

#include "appcore/core/Variant.h"

#include <QString>
#include <QVector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// One row of the page "Territories": a country text of the import's lines
// with the country its lines carry and the one proposed or chosen.
struct TerritoryRow {
    QString country_text;           // empty for lines without text
    QString country_text_displayed; // "<--Pays non renseigné-->" for those
    Variant saved_idpays;           // the lines' current country
    Variant new_idpays;             // proposal (learned) or the user's choice
};

// The distinct country texts of the import with what was learned for them
// in `corresppays` (compared folded), ordered by the displayed text.
// `emptyCountry` is the translated "Pays non renseigné".
QVector<TerritoryRow> LoadTerritories(db::Connection &connection, int idImport, const QString &emptyCountry);

// "Deviner": every row without a new country whose text is exactly (case
// ignored) a country's name, else its two-letter code, else its
// three-letter code, gets that country. Returns the rows changed.
int GuessTerritories(db::Connection &connection, QVector<TerritoryRow> &rows);

// "Forcer": every row without a new country gets `idpays` (Null leaves them).
int ForceTerritories(QVector<TerritoryRow> &rows, const Variant &idpays);

// "Apply", in one transaction: each line of the import whose folded text
// one of the rows names takes the country of the first such row (in row
// order) that has one; lines of other texts keep theirs. The pairs learned
// for the import's texts are then replaced by the lines' (folded text,
// country) pairs. Nothing is written when no row has a new country.
// Returns false then. Throws DbError after rolling back.
bool ApplyTerritories(db::Connection &connection, int idImport, const QVector<TerritoryRow> &rows);

} // namespace zelmo::salesimports
