#pragma once

#include <QChar>
#include <QString>

namespace zelmo::readers
{

// The candidate (from `candidates`, or comma, semicolon, TAB, semicolon,
// vertical bar when empty) that occurs most often in `line`, the first one
// on a tie; the character 0 when none occurs. "tab" and "$09" in the
// candidates stand for the TAB character.
QChar DetectCsvDelimiter(const QString &line, const QString &candidates);

} // namespace zelmo::readers
