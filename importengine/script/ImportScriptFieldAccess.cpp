/*
 * Turns the textual references of definition scripts into values of the run, and back. The first
 * character of a reference picks the target: "%" a global field, "+" an option, "#" a field found
 * through a level, anything else a field of the current zone, with an optional qualifier after a
 * dot. Field reads end in fieldValue, which answers with an empty value of the asked type when it
 * can't serve the request, while writes end in storeValue, which throws on a type mismatch. Only
 * references to the current zone's fields enter the per-call cache, and they hold for one zone and
 * one spelling of the name.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/ModelLookups.h"
#include "importengine/model/TImpZoneField.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/script/ImportScriptFunctions.h"

namespace zelmo::importengine
{

namespace
{

QString typeName(impFieldType t)
{
    switch (t) {
    case iftString:
        return QStringLiteral("String");
    case iftInteger:
        return QStringLiteral("Integer");
    case iftFloat:
        return QStringLiteral("Float");
    case iftBoolean:
        return QStringLiteral("Boolean");
    case iftDate:
        return QStringLiteral("Date");
    case iftNull:
        return QStringLiteral("Null");
    }
    return QString();
}

// Names the script routine in error messages; the default branch stands for the Boolean write.
QString putName(impFieldType t)
{
    switch (t) {
    case iftString:
        return QStringLiteral("codePutString");
    case iftInteger:
        return QStringLiteral("codePutInteger");
    case iftFloat:
        return QStringLiteral("codePutFloat");
    case iftDate:
        return QStringLiteral("codePutDate");
    default:
        return QStringLiteral("codePutBoolean");
    }
}

// An empty string passes the loop untouched and counts as blank too.
bool blankOrControl(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

Variant emptyOf(impFieldType t)
{
    switch (t) {
    case iftString:
        return Variant(QString());
    case iftInteger:
        return Variant(0);
    case iftFloat:
        return Variant(0.0);
    case iftDate:
        return Variant::fromDateTime(0);
    default:
        return Variant(false);
    }
}

// Null and empty input is answered before the switch, so the conversions below work only on real
// content.
Variant convertTo(impFieldType t, const Variant &v)
{
    if (v.isEmptyOrNull())
        return emptyOf(t);
    switch (t) {
    case iftString:
        return Variant(v.toString());
    case iftInteger:
        return Variant(v.toInt());
    case iftFloat:
        return Variant(v.toDouble());
    case iftDate:
        return Variant::fromDateTime(v.toDateTime());
    default:
        return Variant(v.toBool());
    }
}

bool isEmptyValue(const Variant &v)
{
    return v.isEmptyOrNull() || (v.type() == Variant::Type::Text && v.toString().isEmpty());
}

// The type must match exactly here: a String read of an Integer global throws, although fieldValue
// accepts that pair for zone fields. The reference returned is the importer's own object, so
// SetValue on it changes the run.
TImpGlobalField &globalOfType(ImportScriptContext &ctx, const QString &name, impFieldType expected)
{
    TImpGlobalField *g = ctx.importer.GlobalFields.findByName(name);
    if (!g)
        throw EImporterException(QStringLiteral("Champ global inconnu : %1").arg(name));
    if (g->ftype != expected)
        throw EImporterException(
            QStringLiteral("Type de champ incorrect pour %1. Attendu : %2, Effectif : %3")
                .arg(name, typeName(expected), typeName(g->ftype)));
    return *g;
}

// "#level.field.qualifier": the field among the zones of that level.
TImpZoneField *levelField(ImportScriptContext &ctx, const QString &name, const QString &who,
                          QString *qualifier)
{
    // "#order.total.old" is split twice: first into level "order" and rest "total.old", then into
    // field "total" and qualifier "old". An unknown level throws, but an unknown field comes back
    // as null for the caller to handle.
    const auto [levelName, rest] = SplitQualifiedName(name.mid(1));
    TImpLevel *level = ctx.importer.Levels.FindLevel(levelName);
    if (!level)
        throw EImporterException(
            QStringLiteral("%1: unknown level \"#%2\" (wanted \"%3\")").arg(who, levelName, name));
    const auto [field, q] = SplitQualifiedName(rest);
    *qualifier = q;
    return FindLevelField(ctx.importer, level, field);
}

// A qualifier that isn't recognised falls through to the current value without an error. That
// includes "lastnonempty" when the caller doesn't allow it, as in the non-String reads and
// ScriptIsNull.
const Variant &qualifiedValue(const TImpZoneField &f, const QString &qualifier, bool allowLastNonEmpty)
{
    if (qualifier == QLatin1String("old"))
        return f.OldValue;
    if (qualifier == QLatin1String("lastline"))
        return f.LastLineValue;
    if (allowLastNonEmpty && qualifier == QLatin1String("lastnonempty"))
        return f.LastNonEmptyValue;
    return f.Value;
}

// What a typed read gives for a field.
Variant fieldValue(impFieldType type, const TImpZoneField *f, const QString &qualifier)
{
    if (!f || !f->fFieldDef)
        return emptyOf(type);
    // Tested before the declared type, so a field marked ReadAsString gives its text whatever its
    // definition says. The qualifier plays no part on this path.
    if (type == iftString && f->ReadAsString)
        return Variant(f->Value.isEmptyOrNull() ? QString() : f->Value.toString());
    const impFieldType ft = f->fFieldDef->ftype;
    // Integer read as String is the one crossing of types allowed. A Float read of an Integer
    // field holding 5 gives 0.0, not 5.0.
    const bool accepted = ft == type || (type == iftString && ft == iftInteger);
    const Variant &v = qualifiedValue(*f, qualifier, type == iftString);
    if (!accepted || isEmptyValue(v))
        return emptyOf(type);
    // Goes through 64 bits because storeValue can keep integers wider than an int, and their
    // digits must survive in the text.
    if (type == iftString && ft == iftInteger)
        return Variant(QString::number(v.toInt64()));
    return convertTo(type, v);
}

[[noreturn]] void notOfType(impFieldType type, const QString &name)
{
    throw EImporterException(
        QStringLiteral("%1: %2 is not of type %3").arg(putName(type), name, typeName(type)));
}

// Stores by the field's declared type and leaves IsPostable to the caller. A field without a
// definition counts as iftNull, so the five typed writes are all refused for it.
void storeValue(impFieldType type, TImpZoneField &f, const QString &name, const QString &qualifier,
                const Variant &value)
{
    const impFieldType ft = f.fFieldDef ? f.fFieldDef->ftype : iftNull;
    if (type == iftString) {
        // This qualifier redirects the text to fCodeType and leaves the field's value as it was.
        if (qualifier == QLatin1String("codetype")) {
            if (ft != iftString)
                notOfType(type, name);
            f.fCodeType = value.toString();
        } else if (ft == iftString) {
            f.Value = Variant(value.toString());
        } else if (ft == iftBoolean) {
            // A String write may fill a Boolean field, with the text parsed on the way. Integer,
            // Float and Date fields refuse text, even though an Integer field can be read as
            // String.
            f.Value = ParseBooleanValue(value.toString());
        } else {
            notOfType(type, name);
        }
        return;
    }
    if (ft != type)
        notOfType(type, name);
    switch (type) {
    case iftInteger: {
        const qint64 i = value.toInt64();
        // Keeps the narrow form whenever it fits: 2147483647 is stored as an int, 2147483648 as a
        // 64-bit value.
        f.Value = (i >= INT_MIN && i <= INT_MAX) ? Variant(int(i)) : Variant(i);
        break;
    }
    case iftFloat:
        f.Value = Variant(value.toDouble());
        break;
    case iftDate:
        f.Value = Variant::fromDateTime(value.toDateTime());
        break;
    default:
        f.Value = Variant(value.toBool());
        break;
    }
}

// The field form of a reference as last resolved at one place of a script.
struct FieldReference {
    // The name exactly as the script passed it, so that a cache hit is recognised without
    // lower-casing first.
    QString rawName;
    const TImpZone *zone = nullptr;
    QString name;
    QString qualifier;
    // Not owned. Null records that the search was made and found nothing, which saves repeating it
    // on later reads.
    TImpZoneField *field = nullptr;
};

// The field `rawName` (lower-cased into `name`) designates from the current zone.
TImpZoneField *findField(ImportScriptContext &ctx, const QString &rawName, const QString &name,
                         QString *qualifier, std::shared_ptr<void> *cache)
{
    // The slot is type-erased, so the casts here and in cachedReference rely on nothing but a
    // FieldReference ever being put in it.
    if (cache) {
        if (!*cache)
            *cache = std::make_shared<FieldReference>();
        auto *ref = static_cast<FieldReference *>(cache->get());
        // Both parts of the key matter: the same call may build a different name on each turn, and
        // it may run for another zone, for instance after a reload moved ctx.zone.
        if (ref->zone != ctx.zone || ref->rawName != rawName) {
            const auto [field, q] = SplitQualifiedName(name);
            ref->rawName = rawName;
            ref->zone = ctx.zone;
            ref->name = name;
            ref->qualifier = q;
            ref->field = ctx.zone ? FindZoneField(ctx.zone, field) : nullptr;
        }
        *qualifier = ref->qualifier;
        return ref->field;
    }
    const auto [field, q] = SplitQualifiedName(name);
    *qualifier = q;
    return ctx.zone ? FindZoneField(ctx.zone, field) : nullptr;
}

// The reference a place of the script resolved last, when it still holds.
const FieldReference *cachedReference(ImportScriptContext &ctx, const QString &rawName,
                                      std::shared_ptr<void> *cache)
{
    // A newly made FieldReference has a null zone, so without this test a context with no zone
    // could match an entry that was never resolved.
    if (!cache || !*cache || !ctx.zone)
        return nullptr;
    const auto *ref = static_cast<const FieldReference *>(cache->get());
    return ref->zone == ctx.zone && ref->rawName == rawName ? ref : nullptr;
}

} // namespace

Variant ScriptReadField(impFieldType type, const TImpZoneField *field)
{
    return fieldValue(type, field, QString());
}

void ScriptWriteField(impFieldType type, TImpZoneField &field, const QString &name, const Variant &value)
{
    // Set before the store, so the mark remains even when storeValue throws on the type.
    field.IsPostable = true;
    storeValue(type, field, name, QString(), value);
}

Variant ScriptGetValue(ImportScriptContext &ctx, impFieldType type, const QString &rawName,
                       std::shared_ptr<void> *cache)
{
    // A hit can skip the prefix tests below, because "%", "+" and handled "#" names return before
    // findField and so never fill the cache.
    if (const FieldReference *ref = cachedReference(ctx, rawName, cache))
        return fieldValue(type, ref->field, ref->qualifier);
    const QString name = rawName.toLower();
    // A blank name gives the empty value at once for the non-String types; a String read stops
    // only on a name of no characters and otherwise goes on to the field search.
    if (name.isEmpty() || (type != iftString && blankOrControl(name)))
        return emptyOf(type);
    if (name.startsWith(QLatin1Char('%'))) {
        const QString g = name.mid(1);
        return convertTo(type, globalOfType(ctx, g, type).GetValue());
    }
    // Options can only be read: ScriptPutValue has no such branch and would look for a zone field
    // of that name.
    if (name.startsWith(QLatin1Char('+'))) {
        const QString o = name.mid(1);
        TImpOption *opt = ctx.importer.Options.findByName(o);
        if (!opt)
            throw EImporterException(QStringLiteral("Option inconnue : %1").arg(o));
        if (opt->ftype != type)
            throw EImporterException(
                QStringLiteral("Type inconnu pour l'option %1. Attendu : %2, effectif : %3")
                    .arg(o, typeName(type), typeName(opt->ftype)));
        return convertTo(type, opt->value);
    }
    if (type == iftString && name.startsWith(QLatin1Char('#'))) {
        QString qualifier;
        TImpZoneField *f = levelField(ctx, name, QStringLiteral("codeGetString"), &qualifier);
        return fieldValue(type, f, qualifier);
    }
    QString qualifier;
    const TImpZoneField *f = findField(ctx, rawName, name, &qualifier, cache);
    return fieldValue(type, f, qualifier);
}

void ScriptPutValue(ImportScriptContext &ctx, impFieldType type, const QString &rawName, const Variant &value,
                    std::shared_ptr<void> *cache)
{
    const FieldReference *ref = cachedReference(ctx, rawName, cache);
    // A remembered miss is not enough for a write. It falls through to the full path, which raises
    // the "not found" error.
    if (ref && ref->field) {
        ref->field->IsPostable = true;
        storeValue(type, *ref->field, ref->name, ref->qualifier, value);
        return;
    }
    const QString name = rawName.toLower();
    if (blankOrControl(name))
        return;
    if (type != iftBoolean && name.startsWith(QLatin1Char('%'))) {
        globalOfType(ctx, name.mid(1), type).SetValue(value);
        return;
    }
    // Only String and Date writes take the level form. Unlike the zone path below, this one
    // doesn't touch IsPostable.
    if ((type == iftString || type == iftDate) && name.startsWith(QLatin1Char('#'))) {
        QString qualifier;
        TImpZoneField *f = levelField(ctx, name, putName(type), &qualifier);
        if (!f)
            throw EImporterException(QStringLiteral("%1: %2 not found").arg(putName(type), name));
        storeValue(type, *f, name, qualifier, value);
        return;
    }
    QString qualifier;
    TImpZoneField *f = findField(ctx, rawName, name, &qualifier, cache);
    // A read of a missing field yields an empty value, but a write must fail, or the script's
    // value would vanish unnoticed.
    if (!f)
        throw EImporterException(QStringLiteral("%1: %2 not found").arg(putName(type), name));
    f->IsPostable = true;
    storeValue(type, *f, name, qualifier, value);
}

// Takes no type and uses no cache. Only the "%" prefix is recognised; any other name is looked up
// in the current zone, and a field that isn't found, or a context without a zone, counts as null.
bool ScriptIsNull(ImportScriptContext &ctx, const QString &rawName)
{
    const QString name = rawName.toLower();
    if (name.startsWith(QLatin1Char('%'))) {
        const QString g = name.mid(1);
        TImpGlobalField *global = ctx.importer.GlobalFields.findByName(g);
        if (!global)
            throw EImporterException(QStringLiteral("Champ global inconnu : %1").arg(g));
        // A typed host variable always holds a value.
        return global->IsVariant && global->GetValue().isEmptyOrNull();
    }
    const auto [field, qualifier] = SplitQualifiedName(name);
    const TImpZoneField *f = ctx.zone ? FindZoneField(ctx.zone, field) : nullptr;
    if (!f)
        return true;
    return qualifiedValue(*f, qualifier, false).isEmptyOrNull();
}

} // namespace zelmo::importengine
