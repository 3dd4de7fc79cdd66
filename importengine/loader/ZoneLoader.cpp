/*
 * Turns one zone element of a definition into a TImpZone held by the importer. LoadZone drives the
 * work: it registers the zone, settles its attributes, then reads fields, record conditions and
 * scripts. The zone's type, level and clone state come first because they decide what each field
 * must declare and where its definition comes from. Names are resolved at once against the
 * importer's zones, levels, subzones and field definitions, so whatever a zone refers to must
 * already be loaded. Grammar errors found here are thrown as EImporterException, and the half-read
 * zone is not taken out of the list again.
 */
#include "importengine/loader/ColumnForms.h"
#include "importengine/loader/DefinitionLoader.h"
#include "importengine/loader/XmlAttributes.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/NameComparison.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"

namespace zelmo::importengine
{

namespace
{

// The zone loaded before `self` whose name equals `name` exactly.
TImpZone *earlierZone(const TImporter &importer, const TImpZone *self, const QString &name)
{
    // The zone being loaded is already in the list, so it has to be skipped: a zone A with
    // clone="A" finds nothing and is reported as naming an unknown zone.
    for (TImpZone *z : importer.Zones) {
        if (z != self && z->fname == name)
            return z;
    }
    return nullptr;
}

// A zone without a level counts as not "none", so the null test must come before the name is read.
bool isLevelNone(const TImpZone &zone)
{
    return zone.fLevel && zone.fLevel->fname == QLatin1String("none");
}

// A "!" in front inverts a check pattern: negating removes it or adds one.
QString negated(const QString &pattern)
{
    // "^X" becomes "!^X", and "!^X" becomes "^X". Only one leading mark is handled, so negating
    // twice gives back the first pattern.
    return pattern.startsWith(QLatin1Char('!')) ? pattern.mid(1) : QLatin1Char('!') + pattern;
}

// Maps the type keyword of a table zone's field. The match is exact, and NewField lower-cases the
// text first, so "STR" is accepted there. When ok is false the returned iftString is only a filler
// and must not be used.
impFieldType tableFieldType(const QString &keyword, bool *ok)
{
    *ok = true;
    if (keyword == QLatin1String("str"))
        return iftString;
    if (keyword == QLatin1String("int"))
        return iftInteger;
    if (keyword == QLatin1String("flt"))
        return iftFloat;
    if (keyword == QLatin1String("dat"))
        return iftDate;
    if (keyword == QLatin1String("boo"))
        return iftBoolean;
    *ok = false;
    return iftString;
}

} // namespace

// The order of the steps matters: fields need the zone's type, level and clone state, and script
// labels need its final name.
void TImpDefinitionLoader::LoadZone(const pugi::xml_node &node, int position)
{
    auto owned = std::make_unique<TImpZone>();
    TImpZone &zone = *owned;
    zone.fImporter = &m_importer;
    // A starting value only; LoadZoneAttributes may replace it when it reads the level and type.
    zone.fZoneType = ztData;
    // The importer takes ownership here, before anything is read. From now on the zone is used
    // through the reference, since owned is empty after the move.
    m_importer.Zones.Add(std::move(owned));

    LoadZoneAttributes(zone, node, position);
    for (pugi::xml_node field : node.children("field"))
        LoadField(zone, field);
    for (pugi::xml_node newrec : node.children("newrec"))
        LoadNewrec(zone, newrec);
    LoadZoneScripts(zone, node);
    // Tested last, on the zone's whole list rather than on this element's children, so any
    // conditions already held after cloning count too. The demand applies to every zone type.
    if (zone.fNewrecConditions.isEmpty())
        throw EImporterException(
            QStringLiteral("Il manque une newrec condition pour la zone %1").arg(zone.fname));
}

// Attributes are read in dependency order: the clone is copied first so that what this element
// states afterwards overrides the copy, and an attribute left out leaves the copied value alone.
void TImpDefinitionLoader::LoadZoneAttributes(TImpZone &zone, const pugi::xml_node &node, int position)
{
    // A zone's children are found through its name: without one the
    // definition cannot be read reliably.
    if (!xml::has(node, "name"))
        throw EImporterException(
            QStringLiteral("Zone sans attribut \"name\" (zone n° %1 de la définition)").arg(position + 1));
    const QString name = xml::text(node, "name");
    // Duplicates are looked for with folded names, while clone and parent references go through
    // earlierZone and must be spelled exactly. The zone itself is in the list and has to be left
    // out.
    for (TImpZone *z : m_importer.Zones) {
        if (z != &zone && sameNameAsciiFolded(z->fname, name))
            throw EImporterException(QStringLiteral("Zone %1 redeclared").arg(name));
    }
    // An attribute that is present but empty passes the has test above, so it is refused here,
    // with the same message as a duplicate.
    if (name.isEmpty())
        throw EImporterException(QStringLiteral("Zone %1 redeclared").arg(name));
    zone.fname = name;

    if (xml::has(node, "clone") || xml::has(node, "clonenohelper")) {
        // When both attributes are present, clone wins and clonenohelper is not read.
        const bool withHelpers = xml::has(node, "clone");
        const QString sourceName = xml::text(node, withHelpers ? "clone" : "clonenohelper");
        const TImpZone *source = earlierZone(m_importer, &zone, sourceName);
        if (!source)
            throw EImporterException((withHelpers
                                          ? QStringLiteral("Zone %1 : clone=%2 : zone inconnue")
                                          : QStringLiteral("Zone %1 : clonenohelper=%2 : zone inconnue"))
                                         .arg(name, sourceName));
        zone.CloneFrom(*source, withHelpers);
        // Set again after the copy, so that the zone ends up with its own name whatever CloneFrom
        // brought along.
        zone.fname = name;
    }

    if (!xml::has(node, "level")) {
        // A clone may leave the level out and stays with the one it has after CloneFrom; any other
        // zone must name one.
        if (!zone.fIsClone)
            throw EImporterException(QStringLiteral("Zone sans attribut \"level\" : %1").arg(name));
    } else {
        const QString levelName = xml::text(node, "level");
        TImpLevel *level = m_importer.Levels.FindLevel(levelName);
        if (!level)
            throw EImporterException(
                QStringLiteral("Niveau incorrect pour la zone %1 : %2").arg(name, levelName));
        zone.fLevel = level;
        level->AtLeastOneZoneForThisLevel = true;
        // Only a zone at level "none" states its type, and it must do so even when it is a clone.
        // At other levels the type attribute is not looked at.
        if (levelName == QLatin1String("none")) {
            if (!xml::has(node, "type"))
                throw EImporterException(QStringLiteral("Manque le \"type\" pour la zone 0 %1").arg(name));
            const QString type = xml::text(node, "type");
            if (type == QLatin1String("sheetswitch"))
                zone.fZoneType = ztSheetSwitch;
            else if (type == QLatin1String("table"))
                zone.fZoneType = ztTable;
            else if (type == QLatin1String("none"))
                zone.fZoneType = ztNone;
            else
                throw EImporterException(
                    QStringLiteral("Type de zone \"%1\" inconnu, zone %2").arg(type, name));
        } else if (!zone.fIsClone) {
            // A clone given an ordinary level skips this and keeps the type it has after
            // CloneFrom.
            zone.fZoneType = ztData;
        }
    }

    // Must precede col: whether a header regex exists, from this element or from the clone's
    // source, is passed on when the column text is interpreted.
    if (xml::has(node, "ghregex"))
        zone.fghregex = xml::text(node, "ghregex");
    if (xml::has(node, "col")) {
        zone.fCol = xml::text(node, "col");
        zone.fStart = ZoneColumnFromText(zone.fCol, !zone.fghregex.isEmpty(), name);
    }
    if (xml::has(node, "subzone")) {
        const QString sub = xml::text(node, "subzone");
        zone.fSubZone = m_importer.SubZones.FindsubZoneByName(sub);
        if (!zone.fSubZone)
            throw EImporterException(QStringLiteral("zone %1 : subzone %2 inconnue").arg(name, sub));
    }
    // The column and its regex go together: stating isactivecol obliges this element to state
    // isactiveregex as well, even in a clone that already has one. The row delta is optional and
    // falls back to 0.
    if (xml::has(node, "isactivecol")) {
        zone.fIsActiveCol = xml::text(node, "isactivecol");
        ZoneIsActiveColumnFromText(zone.fIsActiveCol, name, zone.fIsActiveStart, zone.fIsActiveLength);
        if (!xml::has(node, "isactiveregex"))
            throw EImporterException(
                QStringLiteral("Il manque isactiveregex=\"\" pour la zone %1").arg(name));
        zone.fIsActiveRegex = xml::text(node, "isactiveregex");
        zone.fIsActiveRowDelta = xml::integer(node, "isactiverowdelta");
    }
    if (xml::has(node, "parent")) {
        const QString parentName = xml::text(node, "parent");
        // A zone that were its own parent would send the search for a
        // field's value round in a circle.
        if (parentName == name)
            throw EImporterException(
                QStringLiteral("La zone %1 ne peut pas être sa propre parente").arg(name));
        // Only zones loaded before this one can be found, so each link set here points backwards
        // and a chain of parents comes to an end.
        zone.fParent = earlierZone(m_importer, &zone, parentName);
        if (!zone.fParent)
            throw EImporterException(QStringLiteral("parent non trouvée pour la zone %1").arg(name));
    }
    if (xml::has(node, "zonegroup"))
        zone.fZoneGroupIdentifier = xml::text(node, "zonegroup");
}

// A field name that already exists is an error in an ordinary zone. In a clone it means the
// element adjusts the existing field: only the attributes it states are changed. A name the clone
// does not have yet creates a new field.
void TImpDefinitionLoader::LoadField(TImpZone &zone, const pugi::xml_node &node)
{
    if (!xml::has(node, "name"))
        throw EImporterException(QStringLiteral("Champ sans nom dans la zone %1").arg(zone.fname));
    const QString name = xml::text(node, "name");
    TImpZoneField *field = zone.FindFieldByName(name);
    if (field) {
        if (!zone.fIsClone)
            throw EImporterException(QStringLiteral("Zone %1 : champ %2 redéclaré").arg(zone.fname, name));
        // Has to run before the helper loop below, which would otherwise lose the helpers this
        // element adds. Without the flag the existing helpers stay.
        if (xml::flag(node, "clearhelpers"))
            field->fHelpers.Clear();
    } else {
        field = &NewField(zone, node, name);
    }
    LoadFieldAttributes(zone, *field, node);
    for (pugi::xml_node helper : node.children("helper"))
        LoadHelper(zone, *field, helper);
}

// Creates a field and ties it to a definition. A table zone makes its own definition from the type
// attribute; other zones must find one that the importer already has under the lower-case name.
// The zone owns the field, and the returned reference points into it.
TImpZoneField &TImpDefinitionLoader::NewField(TImpZone &zone, const pugi::xml_node &node, const QString &name)
{
    const QString lowerName = name.toLower();
    auto owned = std::make_unique<TImpZoneField>();
    TImpZoneField &field = *owned;
    field.fZone = &zone;

    if (zone.fZoneType == ztTable) {
        if (!xml::has(node, "type"))
            throw EImporterException(
                QStringLiteral("Zone %1 : manque un type pour le champ %2").arg(zone.fname, name));
        const QString typeText = xml::text(node, "type").toLower();
        bool ok = false;
        const impFieldType type = tableFieldType(typeText, &ok);
        if (!ok)
            throw EImporterException(QStringLiteral("Zone %1 : type inconnu \"%2\" pour le champ %3")
                                         .arg(zone.fname, typeText, lowerName));
        // Only strings carry a length. A missing, zero or unreadable length gives 200, and
        // length="50" gives 50; for other types it stays 0.
        int length = 0;
        if (type == iftString) {
            length = xml::integer(node, "length");
            if (length == 0)
                length = 200;
        }
        // Zone "Rates" with field "Code" registers "rates.code". The prefix keeps equal field
        // names of different table zones apart.
        field.fFieldDef = m_importer.AddFieldDef(nullptr, zone.fname.toLower() + QLatin1Char('.') + lowerName,
                                                 type, nullptr, length);
    }

    zone.fFields.Add(std::move(owned));
    // A table zone's field keeps its own definition, also when the host has a
    // field of the same name: table lookups find its column as
    // "<zone>.<field>", and the table's rows never reach the host.
    if (zone.fZoneType != ztTable) {
        // The definition's level is compared with the zone's just below, so both must point to the
        // same level object.
        if (TImpFieldDef *hostDef = m_importer.FieldDefs.findByName(lowerName))
            field.fFieldDef = hostDef;
    }
    // A zone at level "none" may use fields of any level. A missing definition passes this test
    // and is reported by the next one.
    if (field.fFieldDef && field.fFieldDef->flevel != zone.fLevel && !isLevelNone(zone))
        throw EImporterException(
            QStringLiteral("Niveau incorrect pour le champ %1 dans la zone %2").arg(lowerName, zone.fname));
    if (!field.fFieldDef)
        throw EImporterException(QStringLiteral("Champ %1 inconnu (zone %2)").arg(lowerName, zone.fname));
    return field;
}

// Serves new fields and fields of a clone alike. Most settings are written only when their
// attribute is present, so sticky="0" switches off a value the clone had, while leaving sticky out
// keeps it.
void TImpDefinitionLoader::LoadFieldAttributes(TImpZone &zone, TImpZoneField &field,
                                               const pugi::xml_node &node)
{
    const QString zoneName = zone.fname;
    const QString fieldName = field.Name();
    // Read before col and isactivecol, since both column readers are told whether the field has a
    // header regex.
    if (xml::has(node, "ghregex"))
        field.fghregex = xml::text(node, "ghregex");
    if (xml::has(node, "col")) {
        field.fCol = xml::text(node, "col");
        FieldColumnFromText(field.fCol, !field.fghregex.isEmpty(), zoneName, fieldName, field.fOriginalStart,
                            field.fLength);
    } else if (!zone.fIsClone) {
        // The test looks at the zone: inside a clone col may be left out, and the field's column
        // settings then stay as they are.
        throw EImporterException(
            QStringLiteral("Il manque \"col=...\" zone %1, champ %2").arg(zoneName, fieldName));
    }
    if (xml::has(node, "subzone")) {
        const QString sub = xml::text(node, "subzone");
        field.fSubZone = m_importer.SubZones.FindsubZoneByName(sub);
        if (!field.fSubZone)
            throw EImporterException(
                QStringLiteral("zone %1, champ %2 : subzone %3 inconnue").arg(zoneName, fieldName, sub));
    }
    if (xml::has(node, "isactivecol")) {
        field.fIsActiveCol = xml::text(node, "isactivecol");
        FieldIsActiveColumnFromText(field.fIsActiveCol, !field.fghregex.isEmpty(), zoneName, fieldName,
                                    field.fIsActiveStart, field.fIsActiveLength);
        if (!xml::has(node, "isactiveregex"))
            throw EImporterException(
                QStringLiteral("Il manque isactiveregex=\"\", champ %1.%2").arg(zoneName, fieldName));
        field.fIsActiveRegex = xml::text(node, "isactiveregex");
        field.fIsActiveRowDelta = xml::integer(node, "isactiverowdelta");
    }
    // Once on, ReadAsString stays on: a check or helper may need the text.
    if (xml::flag(node, "readasstring"))
        field.ReadAsString = true;
    if (xml::has(node, "sticky"))
        field.fIsSticky = xml::flag(node, "sticky");
    // NewField throws rather than return a field without a definition, so a new field can be read
    // here without a null test.
    const impFieldType type = field.fFieldDef->ftype;
    // The readasstring attribute must have been handled by now, as it decides the form of the
    // value: with it, "12" on an integer field is kept as text, without it the text is converted
    // to the field's type. A null text gives a null value in either case.
    if (xml::has(node, "forcedvalue")) {
        const QString text = xml::text(node, "forcedvalue");
        if (IsNullText(text))
            field.forcedvalue = Variant::null();
        else
            field.forcedvalue = field.ReadAsString ? Variant(text) : TypedValueFromText(type, text);
    }
    if (xml::has(node, "defaultvalue")) {
        const QString text = xml::text(node, "defaultvalue");
        field.defaultvalue = field.ReadAsString ? Variant(text) : TypedValueFromText(type, text);
    }
    if (xml::has(node, "optional"))
        field.Optional = xml::flag(node, "optional");
    if (xml::has(node, "excludezone"))
        field.fExcludeZone = xml::flag(node, "excludezone");
    // Depends on the importer's ReconcileLines, which must therefore be set before the zones are
    // loaded. keepcrlf="0" is neither checked nor applied.
    if (xml::flag(node, "keepcrlf")) {
        if (!m_importer.ReconcileLines)
            throw EImporterException(QStringLiteral("keepcrlf is only valid when reconcile=\"1\" : %1.%2")
                                         .arg(zoneName, fieldName));
        field.keepcrlf = true;
    }
    if (xml::has(node, "fillbeforeheadersfound"))
        field.FillBeforeHeadersFound = xml::flag(node, "fillbeforeheadersfound");
    // codetype is accepted only beside keytype on the same element. A clone that changes just the
    // codetype of a field must repeat its keytype. The key names are matched exactly, so "Primary"
    // is refused.
    if (xml::has(node, "keytype")) {
        const QString key = xml::text(node, "keytype");
        if (key == QLatin1String("primary"))
            field.KeyType = ktPrimary;
        else if (key == QLatin1String("unique"))
            field.KeyType = ktUnique;
        else if (key == QLatin1String("fallback"))
            field.KeyType = ktFallback;
        else
            throw EImporterException(
                QStringLiteral(
                    "Invalid KeyType \"%1\" (valid are \"primary\", \"unique\" and \"fallback\") : %2.%3")
                    .arg(key, zoneName, fieldName));
        if (xml::has(node, "codetype"))
            field.fCodeType = xml::text(node, "codetype");
    } else if (xml::has(node, "codetype")) {
        throw EImporterException(QStringLiteral("codetype \"%1\" indicated without KeyType : %2.%3")
                                     .arg(xml::text(node, "codetype"), zoneName, fieldName));
    }
    if (xml::has(node, "allowemptypkey"))
        field.AllowEmptyPKey = xml::flag(node, "allowemptypkey");
    LoadFieldChecks(zone, field, node);
}

// A field has a single check: one type, one pattern and one action. The long form, checktype with
// onfail, is read first, then the short forms, and each one found replaces the check before it.
// With acceptif="^A" and fatalif="^Z" the field ends with the pattern "!^Z" and faFatalError.
void TImpDefinitionLoader::LoadFieldChecks(TImpZone &zone, TImpZoneField &field, const pugi::xml_node &node)
{
    const QString zoneName = zone.fname;
    const QString fieldName = field.Name();
    if (xml::has(node, "checktype")) {
        const QString check = xml::text(node, "checktype");
        if (check == QLatin1String("regex")) {
            if (!xml::has(node, "checkregex"))
                throw EImporterException(
                    QStringLiteral("Il manque \"checkregex\" pour le champ %1.%2").arg(zoneName, fieldName));
            field.fCheckType = ctRegex;
            field.fCheckRegex = xml::text(node, "checkregex");
            // A regex check needs the cell's text, so the field is switched to text reading
            // whatever its readasstring attribute says.
            field.ReadAsString = true;
        } else if (check == QLatin1String("change")) {
            field.fCheckType = ctChange;
        }
        // Required whenever checktype is given, whichever check it names.
        if (!xml::has(node, "onfail"))
            throw EImporterException(
                QStringLiteral("Il manque l'action OnFail champ %1.%2").arg(zoneName, fieldName));
        static const struct {
            const char *name;
            impFailAction action;
        } actions[] = {{"null", faNull},
                       {"empty", faEmpty},
                       {"ignorerec", faIgnoreRec},
                       {"ignoretab", faIgnoreTab},
                       {"ignorezone", faIgnoreZone},
                       {"abortfile", faAbortFile},
                       {"fatalerror", faFatalError}};
        const QString onFail = xml::text(node, "onfail");
        bool known = false;
        // The names in the table are all different, so at most one entry matches and running on to
        // the end does no harm. Matching is exact.
        for (const auto &a : actions) {
            if (onFail == QLatin1String(a.name)) {
                field.fOnFail = a.action;
                known = true;
            }
        }
        if (!known)
            throw EImporterException(
                QStringLiteral("OnFail : action iconnue %1, champ %2.%3").arg(onFail, zoneName, fieldName));
        if (xml::has(node, "onfailmessage"))
            field.fOnFailMessage = xml::text(node, "onfailmessage");
    }
    // Shared by the four short forms below. It leaves fOnFailMessage alone; the two fatal forms
    // set it themselves.
    const auto setRegexCheck = [&field](const QString &pattern, impFailAction action) {
        field.fCheckType = ctRegex;
        field.fCheckRegex = pattern;
        field.fOnFail = action;
        field.ReadAsString = true;
    };
    // The pattern states what a good record looks like; a value that fails it drops the record.
    if (xml::has(node, "acceptif"))
        setRegexCheck(xml::text(node, "acceptif"), faIgnoreRec);
    // The check fails on what does not match, so the condition has to be turned round:
    // ignoreif="^Total" is stored as "!^Total", which fails for "Total 2" and drops that record.
    if (xml::has(node, "ignoreif"))
        setRegexCheck(negated(xml::text(node, "ignoreif")), faIgnoreRec);
    // Used by the fatal forms only. They always write a message, so one left by an earlier check
    // or by the clone's source does not survive.
    const QString fatalMessage =
        xml::has(node, "onfailmessage") ? xml::text(node, "onfailmessage") : QStringLiteral("%s");
    if (xml::has(node, "fatalifnot")) {
        setRegexCheck(xml::text(node, "fatalifnot"), faFatalError);
        field.fOnFailMessage = fatalMessage;
    }
    // The mirror of fatalifnot: fatalif="^ERR" is stored as "!^ERR", and fatalif="!^OK" as "^OK".
    if (xml::has(node, "fatalif")) {
        setRegexCheck(negated(xml::text(node, "fatalif")), faFatalError);
        field.fOnFailMessage = fatalMessage;
    }
    // Kept in its own member, so it can stand beside any of the checks above.
    if (xml::has(node, "saveif"))
        field.fSaveRegex = xml::text(node, "saveif");
}

// Takes the first onpost and the first onopen child. An absent element leaves the program pointer
// as it is, while an empty element is still compiled, with an empty source. The label carries the
// zone's name into the compiler's messages.
void TImpDefinitionLoader::LoadZoneScripts(TImpZone &zone, const pugi::xml_node &node)
{
    if (const pugi::xml_node onPost = node.child("onpost"))
        zone.OnPostProg = m_importer.CompileScript(QStringLiteral("la zone %1.OnPost").arg(zone.fname),
                                                   xml::elementText(onPost));
    if (const pugi::xml_node onOpen = node.child("onopen"))
        zone.OnOpenProg = m_importer.CompileScript(QStringLiteral("la zone %1.OnOpen").arg(zone.fname),
                                                   xml::elementText(onOpen));
}

} // namespace zelmo::importengine
