#pragma once

#include <QString>

namespace zelmo
{

// Field extraction from one line of text. Field numbers count from 1; a
// number below 1 or past the last field gives an empty text. Characters are
// carried unchanged (no trip through a single-byte code page).

// Fields separated by `separator`, a backslash escaping the next character:
// "\," inside a field is a comma of the field (the backslash dropped), a
// backslash before any other character stays in the text, a final lone
// backslash is dropped.
QString ExtractEscapedField(const QString &text, int n, QChar separator);

// As ExtractEscapedField, any character of `separators` separating fields. A
// set of exactly three characters "$hh" whose hexadecimal value is at least 1
// stands for the one character of that code ("$09" is TAB).
QString ExtractEscapedFieldMulti(const QString &text, int n, const QString &separators);

// CSV-style quoted fields: a field that begins with `quote` runs to a quote
// followed by the separator or the end of the text; a doubled quote inside it
// is one quote; an unterminated quoted field keeps everything to the end. A
// text of exactly one character is returned whole whatever `n` is.
QString icwq(const QString &text, int n, QChar separator, QChar quote);

// The text after the n-th occurrence (n from 1) of `c`; empty when `c` occurs
// fewer than n times, that occurrence ends the text, or n is below 1.
QString TextAfterNthChar(const QString &text, int n, QChar c);

} // namespace zelmo
