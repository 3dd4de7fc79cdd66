#pragma once

namespace zelmo::importengine
{

class TImporter;

// Whether the next run of `imp` writes its detail lines (every field read
// and stored, as debug lines) to the log callback. They cost a formatted text
// per field and line; a host that drops debug lines turns them off first.
void SetDetailLines(TImporter &imp, bool enabled);

} // namespace zelmo::importengine
