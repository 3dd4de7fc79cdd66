#pragma once

#include <QString>

#include <utility>

namespace zelmo::importengine
{

class TImporter;
class TImpLevel;
class TImpZone;
class TImpZoneField;

// The field whose definition name equals `name` exactly, in the zone, then in
// its parent zone, and so on; none at the end of the chain.
TImpZoneField *FindZoneField(const TImpZone *zone, const QString &name);
// The field of that name among the zones of a level: the first zone of the
// level that has it, else FindZoneField on the parent of the level's last zone.
TImpZoneField *FindLevelField(const TImporter &importer, const TImpLevel *level, const QString &name);
// (name, qualifier): the text before and after the first ".".
std::pair<QString, QString> SplitQualifiedName(const QString &text);

} // namespace zelmo::importengine
