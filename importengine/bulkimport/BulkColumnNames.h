#pragma once

#include <QString>
#include <QStringList>

namespace zelmo::bulk
{

// A header text as a JSON member name: accents folded, lower case, and
// every character but a-z, 0-9 and "_" dropped ("Prix unitaire" gives
// "prixunitaire").
QString NormaliseColumnName(const QString &header);

// The names the "Make headers unique" button writes back: trimmed, an empty
// one becomes "col", and a name taken by an earlier column gets the smallest
// number from 1 that frees it ("col", "col1", "col2"; "titre", "titre1").
QStringList MakeHeadersUnique(const QStringList &names);

// Member names for the JSON rows: a repeated name gets "_2", "_3", ... (the
// first keeps it), never one already used by another column, so that no
// member of a row hides another.
QStringList DistinctJsonKeys(const QStringList &names);

// Caption of preview column `p` (0-based): its letters, ".", p + 1, a blank
// and the raw header text ("A.1 Titre").
QString PreviewColumnCaption(int p, const QString &rawHeader);

} // namespace zelmo::bulk
