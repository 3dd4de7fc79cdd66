#pragma once

#include "importengine/script/ScriptEnvironment.h"

namespace zelmo::script
{

// The routines every script may call whatever its host: text and number
// routines (IntToStr, Copy, Format, ...) and the constants they use.
void addTextAndNumberLibrary(ScriptEnvironment &env);
// The date and time routines: TDateTime, EncodeDate ... FormatDateTime.
void addDateTimeLibrary(ScriptEnvironment &env);

// Delphi's Format for the "array of const" arguments a script passes.
QString formatText(const QString &format, const std::vector<ScriptValue> &args);

} // namespace zelmo::script
