#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpHelper.h"
#include "importengine/regex/ImportRegex.h"

#include <QString>

namespace zelmo::importengine
{

class TImporter;
class TImporterSource;
class TImpZone;

// The pattern of a definition text, compiled once per run and kept: the run
// tests the same few patterns on every line. An invalid pattern raises
// EImporterException with the regex engine's message.
const ImportRegex &CachedImportRegex(const QString &text,
                                     ImportRegex::Prefixes prefixes = ImportRegex::Prefixes::Exclusive);

// Applies the helpers of stage `when` in `helpers` (may be null) to `value`.
// A value the helpers changed to text is read back as the type it came in;
// a text that cannot be read so gives Null, and the reason goes to
// `unreadable` when given (the caller reports it as the line's error).
Variant ApplyHelpers(TImporter &imp, TImpZone *zone, impHelpersWhen when, const TImpHelperList *helpers,
                     Variant value, QString *unreadable = nullptr);

// The cell test: `regex` (with its "!" or "/i/" prefix) against the trimmed
// text at start/length/rowDelta after the helpers of stage `when`.
bool MatchCellRegex(TImporterSource &source, TImpZone *zone, const QString &regex, int start, int length,
                    int rowDelta, impHelpersWhen when, const TImpHelperList *helpers);

// The cell's text as the cell test sees it (before helpers): trimmed of every
// character below code 33 at both ends.
QString CellTestText(TImporterSource &source, int start, int length, int rowDelta);

} // namespace zelmo::importengine
