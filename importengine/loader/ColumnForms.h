#pragma once

#include <QString>

namespace zelmo::importengine
{

// How the column attributes of a definition are read. Each routine raises
// EImporterException with the text that names `zone` (and `field`).

// A zone's `col`: its column (-1 for "auto"). `hasHeader`: the zone has a
// header pattern, which "auto" needs.
int ZoneColumnFromText(const QString &text, bool hasHeader, const QString &zone);

// A zone's `isactivecol`; `length` is left alone by the one-column forms.
void ZoneIsActiveColumnFromText(const QString &text, const QString &zone, int &start, int &length);

// A field's `col`. Forms resolved by the header search ("-n", "+n") leave
// `start` and `length` as they were.
void FieldColumnFromText(const QString &text, bool hasHeader, const QString &zone, const QString &field,
                         int &start, int &length);

// A field's `isactivecol`.
void FieldIsActiveColumnFromText(const QString &text, bool hasHeader, const QString &zone,
                                 const QString &field, int &start, int &length);

} // namespace zelmo::importengine
