/*
 * Resolves field names against zones, their parents and levels. Every search compares names
 * exactly, unlike TImpZone::FindFieldByName, so callers must supply the definition's own spelling.
 */
#include "importengine/model/ModelLookups.h"

#include "importengine/model/TImporter.h"

#include <QSet>

namespace zelmo::importengine
{

namespace
{

// Fields without a definition are skipped; among duplicates the first wins.
TImpZoneField *ownField(const TImpZone *zone, const QString &name)
{
    for (TImpZoneField *f : zone->fFields) {
        if (f->fFieldDef && f->fFieldDef->fname == name)
            return f;
    }
    return nullptr;
}

} // namespace

TImpZoneField *FindZoneField(const TImpZone *zone, const QString &name)
{
    // The loader refuses a zone that is its own parent; the set also stops
    // any longer loop a script could not escape.
    QSet<const TImpZone *> seen;
    for (const TImpZone *z = zone; z && !seen.contains(z); z = z->fParent) {
        seen.insert(z);
        if (TImpZoneField *f = ownField(z, name))
            return f;
    }
    return nullptr;
}

TImpZoneField *FindLevelField(const TImporter &importer, const TImpLevel *level, const QString &name)
{
    const TImpZone *lastOfLevel = nullptr;
    // Own fields of all the level's zones come before any parent. With zones A (parent P) and B
    // (parent Q), the order is A, B, then Q's chain; P is not tried through A.
    for (const TImpZone *z : importer.Zones) {
        if (z->fLevel != level)
            continue;
        if (TImpZoneField *f = ownField(z, name))
            return f;
        lastOfLevel = z;
    }
    if (!lastOfLevel || !lastOfLevel->fParent)
        return nullptr;
    return FindZoneField(lastOfLevel->fParent, name);
}

std::pair<QString, QString> SplitQualifiedName(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {text, QString()};
    // "a.b.c" gives ("a", "b.c"), and ".x" gives an empty name with qualifier "x".
    return {text.left(dot), text.mid(dot + 1)};
}

} // namespace zelmo::importengine
