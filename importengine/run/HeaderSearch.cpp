/*
 * Places zones and fields on the columns where their header cells stand in the current line. Zones
 * go first, because field columns written "+n" or "-n" count from the zone's column and field
 * patterns can contain the zone's group identifier. Fields follow, and then "name+n" references,
 * which need the named field's column. Once the columns are settled, active zones are filled in
 * header mode and the fields marked FillBeforeHeadersFound get their final values. A column stays
 * unresolved until its header is found, so the search can be repeated line after line.
 */
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/run/FieldHelpers.h"
#include "importengine/run/ImportRun.h"

#include <algorithm>

namespace zelmo::importengine
{

namespace
{

// Stands in a field's header pattern for the fActiveZoneGroupIdentifier of its zone.
const QString zgTag = QStringLiteral("%zg%");

// The columns of a "3|5~7" span: single columns and ranges, ends swapped
// when reversed, in column order.
QVector<int> spanColumns(const QString &reference)
{
    // "3|7~5" gives 3, 5, 6, 7. An item that reads as zero adds no column, because the loop below
    // starts at 1 at the lowest.
    QVector<int> columns;
    for (const QString &item : reference.split(QLatin1Char('|'))) {
        const qsizetype tilde = item.indexOf(QLatin1Char('~'));
        int a = StrToIntOrZero(tilde < 0 ? item : item.left(tilde));
        int b = tilde < 0 ? a : StrToIntOrZero(item.mid(tilde + 1));
        if (a > b)
            std::swap(a, b);
        for (int c = std::max(a, 1); c <= b; ++c)
            columns.append(c);
    }
    // Overlapping items such as "3~5|4" list a column twice. The sort must come first, since
    // std::unique drops only neighbouring duplicates.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

// "name+n": the field's name and n, or an empty name when the text is not one.
std::pair<QString, int> relativeReference(const QString &reference)
{
    const qsizetype plus = reference.indexOf(QLatin1Char('+'));
    // A leading plus, as in "+2", has no name before it and counts from the zone instead.
    if (plus <= 0)
        return {};
    return {reference.left(plus), StrToIntOrZero(reference.mid(plus + 1))};
}

TImpZoneField *fieldNamed(const TImpZone *zone, const QString &name)
{
    // The first field with exactly this name wins; fields without a definition are passed over.
    for (TImpZoneField *f : zone->fFields) {
        if (f->fFieldDef && f->fFieldDef->fname == name)
            return f;
    }
    return nullptr;
}

} // namespace

int ImportRun::lineColumnCount(int &cache)
{
    // A negative cache means the line has not been counted yet, so lines whose columns are all
    // fixed never pay for the count.
    if (cache < 0)
        cache = m_src.CountLineColumns(m_imp.Status().currligne());
    return cache;
}

void ImportRun::searchHeaders()
{
    if (m_debug)
        m_imp.Log(QStringLiteral("SearchHeaders"), true);
    m_imp.Status().SetAction(QStringLiteral("Recherche des en-têtes"));
    if (m_imp.OnProgress)
        m_imp.OnProgress(&m_imp, petNewline);
    // Kept local because the count holds for the current line only; the next line may have another
    // width.
    int columnCount = -1;
    for (TImpZone *z : m_imp.Zones) {
        if (!z->fghregex.isEmpty())
            searchZoneHeader(z, columnCount);
    }
    // Runs for all zones, including those whose header is not found, since a field can have a
    // column of its own.
    for (TImpZone *z : m_imp.Zones)
        searchFieldHeaders(z, columnCount);
    for (TImpZone *z : m_imp.Zones) {
        if (z->ZoneIsActive)
            fillZoneWithData(z, true);
    }
    fillBeforeHeadersFound();
    if (m_debug)
        m_imp.Log(QStringLiteral("Exit SearchHeaders"), true);
}

void ImportRun::searchZoneHeader(TImpZone *zone, int &columnCount)
{
    // Zero means the zone has no column to search.
    if (zone->fStart == 0)
        return;
    // A known column limits the test to that one cell; a negative start searches from column 1 to
    // the end of the line.
    const int first = zone->fStart >= 1 ? zone->fStart : 1;
    const int last = zone->fStart >= 1 ? zone->fStart : lineColumnCount(columnCount);
    for (int col = first; col <= last; ++col) {
        if (!MatchCellRegex(m_src, zone, zone->fghregex, col, 0, 0, hwAfterHeaderRead, nullptr))
            continue;
        zone->ghfound = true;
        // The leftmost match fixes the column, so later header lines test this cell only.
        zone->fStart = col;
        zone->fActiveZoneGroupIdentifier = zone->fZoneGroupIdentifier;
        if (m_debug)
            m_imp.Log(QStringLiteral("  ghregex found, zone %1 (%2)").arg(zone->fname).arg(col), true);
        return;
    }
}

void ImportRun::searchFieldHeaders(TImpZone *zone, int &columnCount)
{
    for (TImpZoneField *f : zone->fFields) {
        // "+n" and "-n" count from the zone's column once it is known.
        const bool relative = f->fOriginalStart == 0 &&
                              (f->fCol.startsWith(QLatin1Char('+')) || f->fCol.startsWith(QLatin1Char('-')));
        // Computed again on each call, as the zone may have been placed only now. A field already
        // found by its own header pattern keeps its column.
        if (relative && zone->fStart >= 1 && !(f->ghfound && !f->fghregex.isEmpty())) {
            const int n = StrToIntOrZero(f->fCol.mid(1));
            // With the zone in column 4, "+2" gives 6 and "-1" gives 3, while "-5" gives -1, which
            // is logged and leaves the field without a column.
            const int col = f->fCol.startsWith(QLatin1Char('+')) ? zone->fStart + n : zone->fStart - n;
            if (col < 0) {
                m_imp.Log(QStringLiteral("  field %1.%2 : invalid negative column reference %3")
                              .arg(zone->fname, f->Name(), f->fCol));
                f->fStart = 0;
            } else {
                f->fStart = col;
            }
        }
        if (f->fStart == 0 || f->ghfound)
            continue;
        // A start of 1 or more tests one cell, -1 the whole line and -3 the listed span. For -2
        // the list stays empty, because that field takes its place from another one further down.
        QVector<int> columns;
        if (f->fStart >= 1) {
            columns.append(f->fStart);
        } else if (f->fStart == -1) {
            const int count = lineColumnCount(columnCount);
            for (int c = 1; c <= count; ++c)
                columns.append(c);
        } else if (f->fStart == -3) {
            columns = spanColumns(f->fCol);
        }
        // Works on a copy, so the field's own pattern keeps the tag and can take another
        // identifier later.
        QString regex = f->fghregex;
        if (regex.contains(zgTag))
            regex.replace(zgTag, zone->fActiveZoneGroupIdentifier);
        // The first matching column wins. Without a match fStart is unchanged, and a field at -1
        // or -3 is searched again on the next call.
        for (int col : std::as_const(columns)) {
            if (MatchCellRegex(m_src, zone, regex, col, f->fLength, 0, hwAfterHeaderRead, &f->fHelpers)) {
                f->ghfound = true;
                f->fStart = col;
                if (m_debug)
                    m_imp.Log(QStringLiteral("  field %1.%2 header found @col %3")
                                  .arg(zone->fname, f->Name())
                                  .arg(col),
                              true);
                break;
            }
            if (m_debug)
                m_imp.Log(QStringLiteral("  field %1.%2 header NOT found @%3 : expecting ")
                                  .arg(zone->fname, f->Name())
                                  .arg(col) +
                              QStringLiteral("\"%1\", found \"%2\"")
                                  .arg(regex, CellTestText(m_src, col, f->fLength, 0)),
                          true);
        }
    }
    // "name+n": n columns after a field of the same zone once that one is placed.
    for (TImpZoneField *f : zone->fFields) {
        // Needs the loop above to be finished, since the named field may stand later in the list.
        // With that field in column 5, "name+2" gives 7; while it has no column, -2 stays and the
        // next call tries again.
        if (f->fStart == -2) {
            const auto [name, n] = relativeReference(f->fCol);
            const TImpZoneField *base = name.isEmpty() ? nullptr : fieldNamed(zone, name);
            if (base && base->fStart >= 1)
                f->fStart = base->fStart + n;
        }
        // The cell that decides whether the field is active can be given in the same way, and is
        // resolved separately from the field's own column.
        if (f->fIsActiveStart == -2) {
            const auto [name, n] = relativeReference(f->fIsActiveCol);
            const TImpZoneField *base = name.isEmpty() ? nullptr : fieldNamed(zone, name);
            if (base && base->fStart >= 1)
                f->fIsActiveStart = base->fStart + n;
        }
    }
}

void ImportRun::fillBeforeHeadersFound()
{
    for (TImpZone *z : m_imp.Zones) {
        for (TImpZoneField *f : z->fFields) {
            if (!f->FillBeforeHeadersFound)
                continue;
            // A sticky field left empty repeats its previous value.
            if (f->fIsSticky && f->Value.isEmptyOrNull())
                f->Value = f->OldValue;
            else if (f->Value.type() == Variant::Type::Text && f->Value.toString() == QLatin1String("*NULL*"))
                f->Value = Variant(QString());
            // Stored after the "*NULL*" replacement, so a sticky field then repeats the empty text
            // and not an older value.
            f->OldValue = f->Value;
            const bool emptyText = f->Value.type() == Variant::Type::Text && f->Value.toString().isEmpty();
            // Empty values leave LastNonEmptyValue as it was, so it outlasts lines without
            // content.
            if (!f->Value.isEmptyOrNull() && !emptyText)
                f->LastNonEmptyValue = f->Value;
        }
    }
}

} // namespace zelmo::importengine
