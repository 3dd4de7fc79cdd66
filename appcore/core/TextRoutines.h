#pragma once

#include <QString>

namespace zelmo
{

// Small text routines. Texts are compared as UTF-16 code units, exactly and
// case-sensitively.

// True when the text begins with the prefix exactly; an empty prefix gives true.
bool StartsWithCase(const QString &text, const QString &prefix);

// The character `count` times; empty for a count of 0 or less.
QString RepeatChar(QChar c, int count);

// Cut to the FIRST `length` characters, or padded on the left (PadLeftTo) or
// on the right (PadRightTo) with `pad` up to `length` characters.
QString PadLeftTo(const QString &text, QChar pad, int length);
QString PadRightTo(const QString &text, QChar pad, int length);

// Appends `separator` when `text` is not empty, then always `item`.
void AppendWithSeparator(QString &text, const QString &separator, const QString &item);

// Folds accented Latin letters (and Æ Œ Š Ž Ÿ Ŷ) to plain ASCII letters; the
// acute-accented Á Í Ó Ú á í ó ú (but not É é) and every other character are
// copied unchanged.
QString StripAccents(const QString &text);

// Escapes backspace, TAB, LF, FF, CR, the double quote and the backslash for a
// JSON string body, and the other control characters as \u00XX; everything
// else ("/" and non-ASCII included) is copied. No surrounding quotes are added.
QString EscapeJsonString(const QString &text);

// Replaces & < > ' " by their XML entities in one pass.
QString EscapeXmlText(const QString &text);

// Spreadsheet column letters of a 0-based index: A..Z, AA..ZZ, AAA.. ; "?"
// below 0.
QString SpreadsheetColumnName(int index);

} // namespace zelmo
