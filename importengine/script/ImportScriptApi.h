#pragma once

#include "appcore/core/Variant.h"
#include "importengine/script/ScriptEnvironment.h"

namespace zelmo::importengine
{

class TImporter;

// The 32 functions of the import engine, with their declarations as
// definition writers know them ("function GetString(name:String):String;", ...).
void addImportScriptFunctions(script::ScriptEnvironment &env);

// One variable per field definition of `importer` that has a script type
// (text, integer, float, date), bound to the field of that name in the
// current zone or its parents: reading gives what GetString/GetInteger/
// GetFloat/GetDate give, assigning stores like PutString/... . A field that
// is never assigned keeps its value, Null included. A variable whose field
// is not reachable from the current zone keeps what the script put in it.
void addFieldVariables(script::ScriptEnvironment &env, const TImporter &importer);

// The variable `value` that code helpers hand to their script and take back
// (ImportScriptContext::helperValue).
void addHelperValueVariable(script::ScriptEnvironment &env);

} // namespace zelmo::importengine
