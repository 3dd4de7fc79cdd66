#include "importengine/script/ImportScriptApi.h"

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

} // namespace

void addImportScriptFunctions(script::ScriptEnvironment &env)
{
    env.addRoutine(QStringLiteral("function GetString(name:String):String;"),
                   [](ScriptCall &c) { c.result = fromVariant(ScriptGetValue(iftString, c.string(0))); });
    env.addRoutine(QStringLiteral("function GetInteger(name:String):Integer;"),
                   [](ScriptCall &c) { c.result = fromVariant(ScriptGetValue(iftInteger, c.string(0))); });
    env.addRoutine(QStringLiteral("function GetFloat(name:String):Double;"),
                   [](ScriptCall &c) { c.result = fromVariant(ScriptGetValue(iftFloat, c.string(0))); });
    env.addRoutine(QStringLiteral("function GetDate(name:String):TDateTime;"),
                   [](ScriptCall &c) { c.result = fromVariant(ScriptGetValue(iftDate, c.string(0))); });
    env.addRoutine(QStringLiteral("function GetBoolean(name:String):Boolean;"),
                   [](ScriptCall &c) { c.result = fromVariant(ScriptGetValue(iftBoolean, c.string(0))); });
    env.addRoutine(QStringLiteral("procedure PutString(name,value:String);"),
                   [](ScriptCall &c) { ScriptPutValue(iftString, c.string(0), c.variant(1)); });
    env.addRoutine(QStringLiteral("procedure PutInteger(name:String; value:Integer);"),
                   [](ScriptCall &c) { ScriptPutValue(iftInteger, c.string(0), c.variant(1)); });
    env.addRoutine(QStringLiteral("procedure PutBoolean(name:String; value:Boolean);"),
                   [](ScriptCall &c) { ScriptPutValue(iftBoolean, c.string(0), c.variant(1)); });
    env.addRoutine(QStringLiteral("procedure PutFloat(name:String; value:Double);"),
                   [](ScriptCall &c) { ScriptPutValue(iftFloat, c.string(0), c.variant(1)); });
    env.addRoutine(QStringLiteral("procedure PutDate(name:String; value:TDateTime);"),
                   [](ScriptCall &c) { ScriptPutValue(iftDate, c.string(0), c.variant(1)); });
    env.addRoutine(QStringLiteral("function GetLastSerial(level:String):Integer;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromInt(ScriptGetLastSerial(c.string(0))); });
    env.addRoutine(QStringLiteral("function Eval(name:String):Integer;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromInt(ScriptEval(c.string(0))); });
    env.addRoutine(QStringLiteral("function DEval(name:String):Double;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromDouble(ScriptDEval(c.string(0))); });
    env.addRoutine(
        QStringLiteral("function power(value:double; exponent:Integer):Double;"),
        [](ScriptCall &c) { c.result = ScriptValue::fromDouble(ScriptPower(c.real(0), int(c.integer(1)))); });
    env.addRoutine(QStringLiteral("function IsNull(name:String):Boolean;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromBool(ScriptIsNull(c.string(0))); });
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
                       c.result = ScriptValue::fromBool(ScriptReload(c.string(0), int(c.integer(1))));
                   });
    env.addRoutine(QStringLiteral("procedure resave;"), [](ScriptCall &) { ScriptResave(); });
    env.addRoutine(QStringLiteral("procedure debug(alog:String);"),
                   [](ScriptCall &c) { ScriptLog(c.string(0), true); });
    env.addRoutine(QStringLiteral("procedure AbortThisLine;"), [](ScriptCall &) { ScriptAbortThisLine(); });
    env.addRoutine(QStringLiteral("procedure AbortWholeFile(s:string);"),
                   [](ScriptCall &c) { ScriptAbortWholeFile(c.string(0)); });
    env.addRoutine(QStringLiteral("procedure Fatal(s:string);"),
                   [](ScriptCall &c) { ScriptFatal(c.string(0)); });
    env.addRoutine(QStringLiteral("procedure abortzone;"), [](ScriptCall &) { ScriptAbortZone(); });
    env.addRoutine(QStringLiteral("procedure log(alog:String);"),
                   [](ScriptCall &c) { ScriptLog(c.string(0), false); });
    env.addRoutine(QStringLiteral("function lookup_count(ALookupName:String):Integer;"),
                   [](ScriptCall &c) { c.result = ScriptValue::fromInt(ScriptLookupCount(c.string(0))); });
    env.addRoutine(QStringLiteral("procedure lookup_clear(ALookupName:String);"),
                   [](ScriptCall &c) { ScriptLookupClear(c.string(0)); });
    env.addRoutine(QStringLiteral("function Lookup_HasKey(ALookupname,AKey:String):Boolean;"),
                   [](ScriptCall &c) {
                       c.result = ScriptValue::fromBool(ScriptLookupHasKey(c.string(0), c.string(1)));
                   });
    env.addRoutine(QStringLiteral("function Lookup_Get(ALookupname,AKey:String):Variant;"),
                   [](ScriptCall &c) { c.result = fromVariant(ScriptLookupGet(c.string(0), c.string(1))); });
    env.addRoutine(QStringLiteral("function Lookup_GetKey(ALookupname:String; indice:Integer):String;"),
                   [](ScriptCall &c) {
                       c.result = ScriptValue::fromString(ScriptLookupGetKey(c.string(0), int(c.integer(1))));
                   });
    env.addRoutine(QStringLiteral("procedure Lookup_Set(ALookupname,AKey:String; AValue:Variant);"),
                   [](ScriptCall &c) { ScriptLookupSet(c.string(0), c.string(1), c.variant(2)); });
    env.addRoutine(QStringLiteral("procedure lookup_dump(ALookupName:String);"),
                   [](ScriptCall &c) { ScriptLookupDump(c.string(0)); });
}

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
            continue; // Boolean and Null fields are reached through the functions only
        }
        const QString name = def->fname;
        const impFieldType ftype = def->ftype;
        // What the script put in a variable whose field it cannot reach.
        auto kept = std::make_shared<Variant>(Variant::null());
        auto reachable = [name] { return CurrentZone && FindZoneField(CurrentZone, name); };
        env.addVariable(
            name, type,
            [=] {
                if (!reachable())
                    return *kept;
                return ScriptGetValue(ftype, name);
            },
            [=](const Variant &v) {
                if (!reachable()) {
                    *kept = v;
                    return;
                }
                ScriptPutValue(ftype, name, v);
            });
    }
}

Variant &ScriptHelperValue()
{
    static Variant value = Variant::null();
    return value;
}

void addHelperValueVariable(script::ScriptEnvironment &env)
{
    env.addVariable(
        QStringLiteral("value"), ScriptType::Variant, [] { return ScriptHelperValue(); },
        [](const Variant &v) { ScriptHelperValue() = v; });
}

} // namespace zelmo::importengine
