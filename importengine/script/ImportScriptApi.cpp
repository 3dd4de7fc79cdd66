/*
 * Connects scripts to the import engine by registering routines and variables in a script
 * environment. Registration happens before the script is compiled, while the callbacks run later
 * and find the current import through the host pointer of the run, an ImportScriptContext.
 * Routines are thin adapters: they unpack arguments, call the matching Script function and wrap
 * its result. Field variables go to the field's Value directly where the types agree, and remember
 * which field they stand for as long as the zone stays the same.
 */
#include "importengine/script/ImportScriptApi.h"

#include "importengine/model/EImporterException.h"
#include "importengine/model/ModelLookups.h"
#include "importengine/model/TImporter.h"
#include "importengine/script/ImportScriptFunctions.h"

#include <memory>

namespace zelmo::importengine
{

using script::ScriptCall;
using script::ScriptType;
using script::ScriptValue;

namespace
{

ScriptValue fromVariant(const Variant &v)
{
    return ScriptValue::fromVariant(v);
}

// What a field variable reads: GetString/GetInteger/GetFloat/GetDate of the
// field, but Null where the field holds nothing (the script sees the type's
// empty value either way).
ScriptValue fieldAsScriptValue(impFieldType ftype, const TImpZoneField &f)
{
    const Variant &v = f.Value;
    // A text field marked ReadAsString never reads as Null: when it holds nothing the script gets
    // an empty string, so this test must precede the general Null one.
    if (ftype == iftString && f.ReadAsString)
        return ScriptValue::fromString(v.isEmptyOrNull() ? QString() : v.toString());
    if (v.isEmptyOrNull())
        return ScriptValue::null();
    switch (ftype) {
    case iftString:
        return ScriptValue::fromString(v.toString());
    case iftInteger:
        return ScriptValue::fromInt(v.toInt());
    case iftDate:
        // Dates travel as a double, in line with the Double type that addFieldVariables declares
        // for them.
        return ScriptValue::fromDouble(v.toDateTime());
    // Of the types that addFieldVariables binds, only iftFloat ends here.
    default:
        return ScriptValue::fromDouble(v.toDouble());
    }
}

// What assigning a field variable does: PutString/PutInteger/PutFloat/PutDate.
void storeScriptValue(impFieldType ftype, TImpZoneField &f, const QString &name, const ScriptValue &v)
{
    // The variable's type comes from the importer's definition of that name, while the field found
    // in the zone may carry no definition or one of another type. Only a matching field may take
    // the direct path below, which picks the member of v by ftype alone.
    if (!f.fFieldDef || f.fFieldDef->ftype != ftype) {
        ScriptWriteField(ftype, f, name, v.toVariant()); // raises the type error
        return;
    }
    // Set for every direct store, whatever the value, so that a field counts as postable once the
    // script has assigned it.
    f.IsPostable = true;
    switch (ftype) {
    case iftString:
        f.Value = Variant(v.s);
        break;
    case iftInteger:
        // Values that fit keep the plain int form and larger ones the wider form: 2147483647 is
        // stored as an int, 2147483648 as the type of v.i, so nothing is cut off.
        f.Value = (v.i >= INT_MIN && v.i <= INT_MAX) ? Variant(int(v.i)) : Variant(v.i);
        break;
    case iftDate:
        // Built through fromDateTime because Variant(v.d) would make a plain number, as in the
        // default branch.
        f.Value = Variant::fromDateTime(v.d);
        break;
    default:
        f.Value = Variant(v.d);
        break;
    }
}

// The context the run handed to the script that calls.
ImportScriptContext &contextOf(const ScriptCall &c)
{
    // Without a host there is no importer or zone to act on, so a routine that needs the context
    // fails with a clear message instead of following a null pointer.
    if (!c.host())
        throw EImporterException(QStringLiteral("No import run is under way"));
    // The pointer carries no type, so nothing checks this cast: whoever runs a script with these
    // routines must pass the address of an ImportScriptContext, as RunImportScript does.
    return *static_cast<ImportScriptContext *>(c.host());
}

} // namespace

// Each declaration text fixes the name, the parameter types and the order that the callback relies
// on: c.string(0) is the first declared parameter, c.variant(1) the second. Changing a declaration
// means changing the indexes and accessors with it. Functions set c.result; procedures leave it
// alone.
void addImportScriptFunctions(script::ScriptEnvironment &env)
{
    // The five getters differ only in the field type they ask ScriptGetValue for, which must agree
    // with the declared return type. The field is looked up by name at run time, so a name can
    // also be computed by the script.
    env.addRoutine(QStringLiteral("function GetString(name:String):String;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = fromVariant(ScriptGetValue(ctx, iftString, c.string(0), c.siteCache()));
    });
    env.addRoutine(QStringLiteral("function GetInteger(name:String):Integer;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = fromVariant(ScriptGetValue(ctx, iftInteger, c.string(0), c.siteCache()));
    });
    env.addRoutine(QStringLiteral("function GetFloat(name:String):Double;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = fromVariant(ScriptGetValue(ctx, iftFloat, c.string(0), c.siteCache()));
    });
    env.addRoutine(QStringLiteral("function GetDate(name:String):TDateTime;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = fromVariant(ScriptGetValue(ctx, iftDate, c.string(0), c.siteCache()));
    });
    // Boolean fields get no variable in addFieldVariables, so scripts read them by name here and
    // write them through PutBoolean.
    env.addRoutine(QStringLiteral("function GetBoolean(name:String):Boolean;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = fromVariant(ScriptGetValue(ctx, iftBoolean, c.string(0), c.siteCache()));
    });
    // The setters pass the value on as a Variant and leave the typed handling to ScriptPutValue,
    // which is told the field type separately.
    env.addRoutine(QStringLiteral("procedure PutString(name,value:String);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptPutValue(ctx, iftString, c.string(0), c.variant(1), c.siteCache());
    });
    env.addRoutine(QStringLiteral("procedure PutInteger(name:String; value:Integer);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptPutValue(ctx, iftInteger, c.string(0), c.variant(1), c.siteCache());
    });
    env.addRoutine(QStringLiteral("procedure PutBoolean(name:String; value:Boolean);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptPutValue(ctx, iftBoolean, c.string(0), c.variant(1), c.siteCache());
    });
    env.addRoutine(QStringLiteral("procedure PutFloat(name:String; value:Double);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptPutValue(ctx, iftFloat, c.string(0), c.variant(1), c.siteCache());
    });
    env.addRoutine(QStringLiteral("procedure PutDate(name:String; value:TDateTime);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptPutValue(ctx, iftDate, c.string(0), c.variant(1), c.siteCache());
    });
    env.addRoutine(QStringLiteral("function GetLastSerial(level:String):Integer;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = ScriptValue::fromInt(ScriptGetLastSerial(ctx, c.string(0)));
    });
    // Eval, DEval, power and the two regex functions work on their arguments alone. They never
    // call contextOf, so they can be used without an import run.
    env.addRoutine(QStringLiteral("function Eval(name:String):Integer;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromInt(ScriptEval(c.string(0))); });
    env.addRoutine(QStringLiteral("function DEval(name:String):Double;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromDouble(ScriptDEval(c.string(0))); });
    env.addRoutine(
        QStringLiteral("function power(value:double; exponent:Integer):Double;"),
        [](ScriptCall &c) { c.result = ScriptValue::fromDouble(ScriptPower(c.real(0), c.integer(1))); });
    // Gives scripts a direct test for Null, which a typed read such as GetInteger shows only as
    // the type's empty value.
    env.addRoutine(QStringLiteral("function IsNull(name:String):Boolean;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = ScriptValue::fromBool(ScriptIsNull(ctx, c.string(0)));
    });
    env.addRoutine(
        QStringLiteral("function TestRegex(str,expression,options:String):Boolean;"), [](ScriptCall &c) {
            c.result = ScriptValue::fromBool(ScriptTestRegex(c.string(0), c.string(1), c.string(2)));
        });
    env.addRoutine(QStringLiteral("function ReplaceRegex(str,expression,replacewith,options:String):string;"),
                   [](ScriptCall &c) {
                       c.result = ScriptValue::fromString(
                           ScriptReplaceRegex(c.string(0), c.string(1), c.string(2), c.string(3)));
                   });
    env.addRoutine(QStringLiteral("function reload(zonename:String; index:integer):Boolean;"),
                   [](ScriptCall &c) {
                       ImportScriptContext &ctx = contextOf(c);
                       c.result = ScriptValue::fromBool(ScriptReload(ctx, c.string(0), int(c.integer(1))));
                   });
    // Declared without parameters, so the callback reads no argument and acts through the context
    // alone; AbortThisLine and abortzone follow the same pattern.
    env.addRoutine(QStringLiteral("procedure resave;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptResave(ctx);
    });
    // Shares ScriptLog with the log procedure further down; only the last argument differs, true
    // here and false there.
    env.addRoutine(QStringLiteral("procedure debug(alog:String);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptLog(ctx, c.string(0), true);
    });
    env.addRoutine(QStringLiteral("procedure AbortThisLine;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptAbortThisLine(ctx);
    });
    env.addRoutine(QStringLiteral("procedure AbortWholeFile(s:string);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptAbortWholeFile(ctx, c.string(0));
    });
    env.addRoutine(QStringLiteral("procedure Fatal(s:string);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptFatal(ctx, c.string(0));
    });
    env.addRoutine(QStringLiteral("procedure abortzone;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptAbortZone(ctx);
    });
    env.addRoutine(QStringLiteral("procedure log(alog:String);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptLog(ctx, c.string(0), false);
    });
    // The lookup routines name their table by text in the first argument and reach it through the
    // context, so the tables belong to the import and not to the compiled script.
    env.addRoutine(QStringLiteral("function lookup_count(ALookupName:String):Integer;"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        c.result = ScriptValue::fromInt(ScriptLookupCount(ctx, c.string(0)));
    });
    env.addRoutine(QStringLiteral("procedure lookup_clear(ALookupName:String);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptLookupClear(ctx, c.string(0));
    });
    env.addRoutine(QStringLiteral("function Lookup_HasKey(ALookupname,AKey:String):Boolean;"),
                   [](ScriptCall &c) {
                       ImportScriptContext &ctx = contextOf(c);
                       c.result = ScriptValue::fromBool(ScriptLookupHasKey(ctx, c.string(0), c.string(1)));
                   });
    // Declared as Variant, unlike the field getters, so an entry comes back with whatever type it
    // was stored with by Lookup_Set.
    env.addRoutine(QStringLiteral("function Lookup_Get(ALookupname,AKey:String):Variant;"),
                   [](ScriptCall &c) {
                       ImportScriptContext &ctx = contextOf(c);
                       c.result = fromVariant(ScriptLookupGet(ctx, c.string(0), c.string(1)));
                   });
    env.addRoutine(QStringLiteral("function Lookup_GetKey(ALookupname:String; indice:Integer):String;"),
                   [](ScriptCall &c) {
                       ImportScriptContext &ctx = contextOf(c);
                       c.result = ScriptValue::fromString(ScriptLookupGetKey(ctx, c.string(0), c.integer(1)));
                   });
    env.addRoutine(QStringLiteral("procedure Lookup_Set(ALookupname,AKey:String; AValue:Variant);"),
                   [](ScriptCall &c) {
                       ImportScriptContext &ctx = contextOf(c);
                       ScriptLookupSet(ctx, c.string(0), c.string(1), c.variant(2));
                   });
    env.addRoutine(QStringLiteral("procedure lookup_dump(ALookupName:String);"), [](ScriptCall &c) {
        ImportScriptContext &ctx = contextOf(c);
        ScriptLookupDump(ctx, c.string(0));
    });
}

// Runs once per compiled script and takes the field definitions as they are at that moment; a
// definition added to the importer later has no variable in a script already compiled.
void addFieldVariables(script::ScriptEnvironment &env, const TImporter &importer)
{
    for (const TImpFieldDef *def : importer.FieldDefs) {
        ScriptType type;
        switch (def->ftype) {
        case iftString:
            type = ScriptType::String;
            break;
        case iftInteger:
            type = ScriptType::Integer;
            break;
        case iftFloat:
        case iftDate:
            type = ScriptType::Double;
            break;
        default:
            // Leaves the whole loop turn, not just the switch, so no variable is registered and
            // type is never used unset.
            continue; // Boolean and Null fields are reached through the functions only
        }
        // Name and type are copied because the callbacks outlive this loop and must not depend on
        // the definition object.
        const QString name = def->fname;
        const impFieldType ftype = def->ftype;
        // Which field the variable stands for in the zone last seen: zones
        // and their fields do not change during a run, and this runs for
        // every record.
        struct Binding {
            const TImpZone *zone = nullptr;
            TImpZoneField *field = nullptr;
            Variant kept = Variant::null(); // what the script put in it while no field was reachable
        };
        // Shared, because the reader and the writer below each hold their own copy of current:
        // both have to see the same cached field and the same kept value. Every variable has a
        // Binding of its own.
        auto binding = std::make_shared<Binding>();
        auto current = [name, binding](void *host) -> TImpZoneField * {
            TImpZone *zone = host ? static_cast<ImportScriptContext *>(host)->zone : nullptr;
            // No host or no current zone means no field, and the cached pair is left as it was for
            // the next call that has a zone.
            if (!zone)
                return nullptr;
            // The search runs only when the zone changes: records in zones A, A, B, A cost three
            // searches. A failed search is cached too, so a null field is not looked for again
            // until another zone comes by.
            if (binding->zone != zone) {
                binding->zone = zone;
                binding->field = FindZoneField(zone, name);
            }
            return binding->field;
        };
        env.addHostVariable(
            name, type,
            [=](void *host) {
                const TImpZoneField *f = current(host);
                // Until the script assigns something, kept is Null, and that is what an
                // unreachable field reads as.
                return f ? fieldAsScriptValue(ftype, *f) : ScriptValue::fromVariant(binding->kept);
            },
            [=](void *host, const ScriptValue &v) {
                if (TImpZoneField *f = current(host))
                    storeScriptValue(ftype, *f, name, v);
                else
                    binding->kept = v.toVariant();
            });
    }
}

// The value lives in the context of the run and not in the environment, so nothing is carried over
// between runs that use different contexts, and the caller can read what the script assigned once
// the run is over.
void addHelperValueVariable(script::ScriptEnvironment &env)
{
    // Outside a run the variable holds nothing and keeps nothing.
    env.addHostVariable(
        QStringLiteral("value"), ScriptType::Variant,
        [](void *host) {
            return host ? ScriptValue::fromVariant(static_cast<ImportScriptContext *>(host)->helperValue)
                        : ScriptValue::null();
        },
        [](void *host, const ScriptValue &v) {
            // Written straight into the context, so an assignment made before a script error still
            // stands afterwards.
            if (host)
                static_cast<ImportScriptContext *>(host)->helperValue = v.toVariant();
        });
}

} // namespace zelmo::importengine
