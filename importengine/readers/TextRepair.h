#pragma once

#include <QString>
#include <QStringList>

namespace zelmo::readers
{

// Puts each record of a delimited text on one line: inside a double-quoted
// value every CR and LF becomes the character 1 (the second character of a
// CR LF or LF CR pair is dropped). Always follows the double quote. A quote
// still open at the end of the text leaves its position in `unclosedQuote`
// (else -1): the rest of the file would have been taken into one value.
QString ReconcileCsvLines(const QString &text, qsizetype *unclosedQuote = nullptr);

// Joins the pieces of fixed-width lines that were cut short: a break after a
// non-empty line shorter than the longest one becomes a blank.
QString ReconcileFixedLines(const QString &text);

QString StripNulls(const QString &line);

// Drops the double quotes around a value of at least two characters when
// `unquote` is set; otherwise the value is returned as it is.
QString UnquoteValue(const QString &text, bool unquote);

// Splits a text into lines the way a list of lines loads it: CR, LF and
// CR LF each end a line; a break at the very end adds no empty line.
QStringList splitTextLines(const QString &text);

} // namespace zelmo::readers
