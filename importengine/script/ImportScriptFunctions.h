#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"

#include <QString>

#include <memory>

namespace zelmo::importengine
{

class TImpZoneField;

// The functions definition scripts call to reach the run, through
// CurrentImporter and CurrentZone. Errors are raised as EImporterException;
// the script that called stops there.

// The five typed reads (GetString ... GetBoolean): `type` is iftString,
// iftInteger, iftFloat, iftDate or iftBoolean. The result is the type's empty
// value ("", 0, 0.0, date 0, false) where the reference finds nothing.
// `cache`, when given, is the place of the call in the script: the field a
// name found there is found again without a search while the zone is the same.
Variant ScriptGetValue(impFieldType type, const QString &name, std::shared_ptr<void> *cache = nullptr);
// The five typed writes (PutString ... PutBoolean).
void ScriptPutValue(impFieldType type, const QString &name, const Variant &value,
                    std::shared_ptr<void> *cache = nullptr);
bool ScriptIsNull(const QString &name);
// The same for a field already found (the field variables of a script):
// what GetString ... GetDate give for it, and what PutString ... PutDate do
// to it (which marks it as having received a value). `name` is for messages.
Variant ScriptReadField(impFieldType type, const TImpZoneField *field);
void ScriptWriteField(impFieldType type, TImpZoneField &field, const QString &name, const Variant &value);

int ScriptGetLastSerial(const QString &level);
int ScriptEval(const QString &text);
double ScriptDEval(const QString &text);
double ScriptPower(double value, qint64 exponent);
bool ScriptTestRegex(const QString &str, const QString &expression, const QString &options);
QString ScriptReplaceRegex(const QString &str, const QString &expression, const QString &replaceWith,
                           const QString &options);

bool ScriptReload(const QString &zoneName, int index);
void ScriptResave();
void ScriptLog(const QString &text, bool isDebug);
void ScriptAbortThisLine();
void ScriptAbortWholeFile(const QString &text);
void ScriptFatal(const QString &text);
void ScriptAbortZone();

int ScriptLookupCount(const QString &table);
void ScriptLookupClear(const QString &table);
bool ScriptLookupHasKey(const QString &table, const QString &key);
Variant ScriptLookupGet(const QString &table, const QString &key);
QString ScriptLookupGetKey(const QString &table, qint64 index);
void ScriptLookupSet(const QString &table, const QString &key, const Variant &value);
void ScriptLookupDump(const QString &table);

} // namespace zelmo::importengine
