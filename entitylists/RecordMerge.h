#pragma once

#include "appcore/core/Variant.h"

#include <QString>
#include <QVector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// How a column of the kept record is filled from a merged record.
enum class MergeColumnKind { Text, Integer, Date };

// The filling rule for one column: returns true (and sets `kept`) when the
// merged value replaces the kept one. Texts fill a null or empty kept value
// with a non-empty merged one; integers and dates fill a null kept value.
// Booleans and floats have no kind: they are never filled.
bool fillKeptValue(MergeColumnKind kind, Variant &kept, const Variant &merged);

// Keys of a list's selection string ("12,5,40"); throws std::invalid_argument
// on anything else.
QVector<qint64> parseKeyList(const QString &idlist);

// Merges titles or releases into the kept one, in one transaction: every
// row that refers to a merged record is moved onto the kept record (the
// rows that would then duplicate one already there are removed first, the
// kept record's own staying), the kept record's empty columns are filled
// from the merged ones (in the order of `keys`), the merged records are
// deleted and the duplicate codes removed. Any failure rolls everything
// back and is thrown (db::DbError). `keep` must be one of `keys`.
void mergeTitles(db::Connection &connection, const QVector<qint64> &keys, qint64 keep);
void mergeReleases(db::Connection &connection, const QVector<qint64> &keys, qint64 keep);

} // namespace zelmo::entitylists
