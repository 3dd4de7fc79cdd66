#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/script/ImportScriptContext.h"

#include <QString>

#include <memory>

namespace zelmo::importengine
{

class TImpZoneField;

// The functions definition scripts call to reach the run, through the
// context the run handed to the script. Errors are raised as
// EImporterException; the script that called stops there.

// The five typed reads (GetString ... GetBoolean): `type` is iftString,
// iftInteger, iftFloat, iftDate or iftBoolean. The result is the type's empty
// value ("", 0, 0.0, date 0, false) where the reference finds nothing.
// `cache`, when given, is the place of the call in the script: the field a
// name found there is found again without a search while the zone is the same.
Variant ScriptGetValue(ImportScriptContext &ctx, impFieldType type, const QString &name,
                       std::shared_ptr<void> *cache = nullptr);
// The five typed writes (PutString ... PutBoolean).
void ScriptPutValue(ImportScriptContext &ctx, impFieldType type, const QString &name, const Variant &value,
                    std::shared_ptr<void> *cache = nullptr);
bool ScriptIsNull(ImportScriptContext &ctx, const QString &name);
// The same for a field already found (the field variables of a script):
// what GetString ... GetDate give for it, and what PutString ... PutDate do
// to it (which marks it as having received a value). `name` is for messages.
Variant ScriptReadField(impFieldType type, const TImpZoneField *field);
void ScriptWriteField(impFieldType type, TImpZoneField &field, const QString &name, const Variant &value);

int ScriptGetLastSerial(ImportScriptContext &ctx, const QString &level);
int ScriptEval(const QString &text);
double ScriptDEval(const QString &text);
double ScriptPower(double value, qint64 exponent);
bool ScriptTestRegex(const QString &str, const QString &expression, const QString &options);
QString ScriptReplaceRegex(const QString &str, const QString &expression, const QString &replaceWith,
                           const QString &options);

bool ScriptReload(ImportScriptContext &ctx, const QString &zoneName, int index);
void ScriptResave(ImportScriptContext &ctx);
void ScriptLog(ImportScriptContext &ctx, const QString &text, bool isDebug);
void ScriptAbortThisLine(ImportScriptContext &ctx);
void ScriptAbortWholeFile(ImportScriptContext &ctx, const QString &text);
void ScriptFatal(ImportScriptContext &ctx, const QString &text);
void ScriptAbortZone(ImportScriptContext &ctx);

int ScriptLookupCount(ImportScriptContext &ctx, const QString &table);
void ScriptLookupClear(ImportScriptContext &ctx, const QString &table);
bool ScriptLookupHasKey(ImportScriptContext &ctx, const QString &table, const QString &key);
Variant ScriptLookupGet(ImportScriptContext &ctx, const QString &table, const QString &key);
QString ScriptLookupGetKey(ImportScriptContext &ctx, const QString &table, qint64 index);
void ScriptLookupSet(ImportScriptContext &ctx, const QString &table, const QString &key,
                     const Variant &value);
void ScriptLookupDump(ImportScriptContext &ctx, const QString &table);

} // namespace zelmo::importengine
