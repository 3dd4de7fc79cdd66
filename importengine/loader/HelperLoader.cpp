/*
 * Reads a field's helpers and a zone's conditions for starting a new record. Both loaders look up
 * the written keyword in a constant table, take the attributes that this type needs, and add the
 * object to its owner only after the checks have passed. References to lookup tables and other
 * fields are resolved to pointers on the spot, so the targets must already be loaded. A keyword or
 * needed attribute that is missing raises an exception naming the zone, and for helpers the field
 * too.
 */
#include "importengine/loader/DefinitionLoader.h"
#include "importengine/loader/XmlAttributes.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"

namespace zelmo::importengine
{

namespace
{

// One row per helper keyword. A new helper type needs a row here, and also a case in the switch of
// `LoadHelper` if it takes attributes.
struct HelperKind {
    const char *name;
    impHelpersType type;
    bool readsText; // the helper works on the value's text
};

// Keywords are compared exactly, in lower case as written here; "Trim" is refused as unknown.
const HelperKind helperKinds[] = {
    {"lowercase", htLower, true},
    {"uppercase", htUpper, true},
    {"trim", htTrim, true},
    {"round2", htRound2, false},
    {"round8", htRound8, false},
    {"eval", htEval, true},
    {"regex", htRegex, true},
    {"regexeval", htRegexEval, true},
    {"regexelse", htRegexElse, true},
    {"userdefined", htUserDefined, false},
    {"lookup", htLookup, true},
    {"split", htSplit, true},
    {"lpad", htLeftPad, true},
    {"rpad", htRightPad, true},
    {"concat", htConcat, true},
    {"code", htCode, false},
    {"log", htLog, false},
    {"tablelookup", htTableLookup, false},
};

// hwNone has no row, because `LoadHelper` uses it to mean that no keyword matched.
const struct {
    const char *name;
    impHelpersWhen when;
} helperStages[] = {{"afterheaderread", hwAfterHeaderRead},
                    {"afterread", hwAfterRead},
                    {"beforepost", hwBeforePost},
                    {"beforecheckactive", hwBeforeCheckActive},
                    {"userdefined", hwUserDefined}};

const struct {
    const char *name;
    impNewrecConditionType type;
} conditionTypes[] = {{"regex", nrctRegex},
                      {"always", nrctAlways},
                      {"never", nrctNever},
                      {"change", nrctChange},
                      {"empty", nrctEmpty},
                      {"notempty", nrctNotEmpty},
                      {"everynthline", nrctEveryNthLine}};

// Raises `message` unless the attribute is there; returns its value.
QString required(const pugi::xml_node &node, const char *name, const QString &message)
{
    // Only presence is checked: an attribute that is there but empty passes, and a caller that
    // cannot use an empty text must test for it.
    if (!xml::has(node, name))
        throw EImporterException(message);
    return xml::text(node, name);
}

} // namespace

void TImpDefinitionLoader::LoadHelper(TImpZone &zone, TImpZoneField &field, const pugi::xml_node &node)
{
    const QString place = zone.fname + QLatin1Char('.') + field.Name();
    const QString typeText =
        required(node, "type", QStringLiteral("Helper sans \"type\" pour %1").arg(place));
    // Stays null when no row matches. The loop does not stop at a match, which is harmless while
    // the keywords in the table are distinct.
    const HelperKind *kind = nullptr;
    for (const HelperKind &k : helperKinds) {
        if (typeText == QLatin1String(k.name))
            kind = &k;
    }
    if (!kind)
        throw EImporterException(
            QStringLiteral("Type de helper inconnu \"%1\" pour %2").arg(typeText, place));
    const QString whenText =
        required(node, "when", QStringLiteral("Helper sans \"when\" pour %1").arg(place));
    impHelpersWhen when = hwNone;
    for (const auto &s : helperStages) {
        if (whenText == QLatin1String(s.name))
            when = s.when;
    }
    if (when == hwNone)
        throw EImporterException(QStringLiteral("Helper.when \"%1\" inconnu pour %2").arg(whenText, place));

    // Held locally until the end, so an exception on the way frees the helper and the field's list
    // is left unchanged.
    auto owned = std::make_unique<TImpHelper>();
    TImpHelper &h = *owned;
    // A back pointer without ownership: the field holds the helper and has to stay at the same
    // address.
    h.fParentZoneField = &field;
    h.fWhen = when;
    h.fType = kind->type;
    // Builds the usual message for a missing attribute. It captures by reference, so it must not
    // outlive this call.
    const auto missing = [&](const char *attribute) {
        return QStringLiteral("Helper %1 sans attribut \"%2\" : %3")
            .arg(typeText, QLatin1String(attribute), place);
    };

    switch (kind->type) {
    case htRegex:
    case htRegexEval:
    case htRegexElse:
        h.fFind = required(node, "find", missing("find"));
        h.fReplace = required(node, "replace", missing("replace"));
        if (kind->type == htRegexElse)
            h.fReplaceElse = required(node, "else", missing("else"));
        break;
    case htUserDefined:
        h.fUDName = required(node, "udname",
                             QStringLiteral("Helper userdefined sans attribut \"udname\" : %1").arg(place));
        break;
    case htLookup: {
        const QString name = required(
            node, "lookup", QStringLiteral("Helper lookup sans attribut \"lookup\" : %1").arg(place));
        // Works because `Load` reads the lookups before the zones; the name is resolved now, so
        // the run needs no search.
        h.fLookup = m_importer.LookupTables.FindByName(name);
        if (!h.fLookup)
            throw EImporterException(
                QStringLiteral("Helper lookup %1 : table de lookup %2 non trouvée").arg(place, name));
        // Optional, unlike the table's name.
        h.fKeepIfLookupFail = xml::flag(node, "keep");
        break;
    }
    case htSplit:
        h.fSplitChars = required(
            node, "splitchars",
            QStringLiteral("Manque l'attribut \"splitchars\" pour le helper \"split\" pour %1").arg(place));
        // Kept as text, not converted to a number here.
        h.fSplitCount = required(
            node, "count",
            QStringLiteral("Manque l'attribut \"count\" pour le helper \"split\" pour %1").arg(place));
        h.fSplitDefaultTo1 = xml::flag(node, "defaultto1");
        break;
    case htLeftPad:
    case htRightPad: {
        const QString fill = required(
            node, "fill",
            QStringLiteral("Manque l'attribut \"fill\" pour le helper \"%1\" pour %2").arg(typeText, place));
        // Needed because the next step takes the first character, and an empty text has none. Of a
        // longer text just that character is used: "0x" pads with "0".
        if (fill.isEmpty())
            throw EImporterException(
                QStringLiteral("L'attribut \"fill\" est vide pour le helper \"%1\" pour %2")
                    .arg(typeText, place));
        h.fPadChar = fill.at(0);
        // Called for its check alone; the value is read again as an integer just below.
        required(node, "length",
                 QStringLiteral("Manque l'attribut \"length\" pour le helper \"%1\" pour %2")
                     .arg(typeText, place));
        h.fPadLength = xml::integer(node, "length");
        break;
    }
    case htConcat: {
        const QString other =
            required(node, "addfield",
                     QStringLiteral("Attribute \"addfield\" is missing for helper \"%1\" pour %2")
                         .arg(typeText, place));
        // Finds just the fields the zone already holds, so a name that is not yet loaded is
        // refused like an unknown one.
        h.fSecondZoneField = zone.FindFieldByName(other);
        if (!h.fSecondZoneField)
            throw EImporterException(
                QStringLiteral("Unknown \"addfield\" field \"%1\" for %2").arg(other, place));
        // The separator shares the member that the regex helpers use for their replacement. It is
        // optional.
        h.fReplace = xml::text(node, "separator");
        break;
    }
    case htCode:
        // The script is the text of the element itself, and a fault in it surfaces while loading.
        h.OnHlpProg = m_importer.CompileScript(QStringLiteral("le helper \"code\" de %1").arg(place),
                                               xml::elementText(node));
        break;
    case htLog:
        h.fLogPrefix = xml::text(node, "logprefix");
        break;
    case htTableLookup:
        // These three names are stored without being resolved, unlike the one for "lookup":
        // `CreateZoneTables` builds the zones' tables only after the last zone is loaded.
        h.fTable = required(
            node, "table", QStringLiteral("Helper TableLookup: manque l'attribut \"table\" : %1").arg(place));
        h.fKeyField = required(
            node, "key", QStringLiteral("Helper TableLookup: manque l'attribut \"key\" : %1").arg(place));
        h.fValueField = required(
            node, "value", QStringLiteral("Helper TableLookup: manque l'attribut \"value\" : %1").arg(place));
        break;
    // Reached by "lowercase", "uppercase", "trim", "round2", "round8" and "eval", which take no
    // attributes of their own.
    default:
        break;
    }
    // Set but not cleared, since one text helper is enough: a field with "trim" and "round2" is
    // read as a string whichever comes first.
    if (kind->readsText)
        field.ReadAsString = true;
    field.fHelpers.Add(std::move(owned));
}

void TImpDefinitionLoader::LoadNewrec(TImpZone &zone, const pugi::xml_node &node)
{
    if (xml::has(node, "operator")) {
        const QString op = xml::text(node, "operator");
        if (op == QLatin1String("and"))
            zone.fNewrecOperator = nroAnd;
        else if (op == QLatin1String("or"))
            zone.fNewrecOperator = nroOr;
        else
            throw EImporterException(
                QStringLiteral("newrec operator doit être \"and\" ou \"or\", zone %1").arg(zone.fname));
    } else {
        // Without an `operator` the conditions are joined by "and", and the value is written even
        // if the zone held another.
        zone.fNewrecOperator = nroAnd;
    }

    for (pugi::xml_node cond : node.children("condition")) {
        const QString typeText = required(
            cond, "type",
            QStringLiteral("Il manque un attribut \"type\" à une newrec condition, zone %1").arg(zone.fname));
        // A separate flag is needed because `fType` has no value here that means "not found".
        bool known = false;
        auto c = std::make_unique<TImpNewrecCondition>();
        for (const auto &t : conditionTypes) {
            if (typeText == QLatin1String(t.name)) {
                c->fType = t.type;
                known = true;
            }
        }
        if (!known)
            throw EImporterException(
                QStringLiteral("type inconnu pour la newrec condition, zone %1").arg(zone.fname));
        if (c->fType == nrctRegex)
            c->fregex =
                required(cond, "regex",
                         QStringLiteral("Il manque l'attribut \"regex\" pour la newrec condition, zone %1")
                             .arg(zone.fname));
        // These three types work on one field of the zone. For the others a `field` attribute is
        // not read.
        if (c->fType == nrctRegex || c->fType == nrctChange || c->fType == nrctNotEmpty) {
            const QString fieldName =
                required(cond, "field",
                         QStringLiteral("Il manque un attribut \"field\" à une newrec condition, zone %1")
                             .arg(zone.fname))
                    .toLower();
            for (TImpZoneField *f : zone.fFields) {
                // The written name was lowered but `Name()` is compared as it is: "Amount" in the
                // definition looks for a field called "amount".
                if (f->Name() == fieldName) {
                    // The condition only points to the field, which stays owned elsewhere. The
                    // field must already be in the zone, so fields have to be loaded before this
                    // method is called.
                    c->fField = f;
                    break;
                }
            }
            if (!c->fField)
                throw EImporterException(
                    QStringLiteral("Champ inconnu pour Newrec condition, zone %1").arg(zone.fname));
        }
        if (c->fType == nrctEveryNthLine) {
            // The value is tested and not the presence: 3 is accepted, while 0 would make the
            // modulo a division by zero.
            c->NthLineModulo = xml::integer(cond, "nthline");
            // The run takes the line number modulo this: it must be positive.
            if (c->NthLineModulo <= 0)
                throw EImporterException(
                    QStringLiteral("La condition \"everynthline\" doit avoir un \"nthline\" positif, zone %1")
                        .arg(zone.fname));
        }
        // Conditions keep the order of the definition. If a later one is faulty, those already
        // added stay in the zone.
        zone.fNewrecConditions.Add(std::move(c));
    }
}

} // namespace zelmo::importengine
