#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"

#include <QString>

namespace zelmo::importengine
{

// The functions definition scripts call to reach the run, through
// CurrentImporter and CurrentZone. Errors are raised as EImporterException;
// the script that called stops there.

// The five typed reads (GetString ... GetBoolean): `type` is iftString,
// iftInteger, iftFloat, iftDate or iftBoolean. The result is the type's empty
// value ("", 0, 0.0, date 0, false) where the reference finds nothing.
Variant ScriptGetValue(impFieldType type, const QString &name);
// The five typed writes (PutString ... PutBoolean).
void ScriptPutValue(impFieldType type, const QString &name, const Variant &value);
bool ScriptIsNull(const QString &name);

int ScriptGetLastSerial(const QString &level);
int ScriptEval(const QString &text);
double ScriptDEval(const QString &text);
double ScriptPower(double value, int exponent);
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
QString ScriptLookupGetKey(const QString &table, int index);
void ScriptLookupSet(const QString &table, const QString &key, const Variant &value);
void ScriptLookupDump(const QString &table);

} // namespace zelmo::importengine
