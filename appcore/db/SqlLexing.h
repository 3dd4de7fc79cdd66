#pragma once

#include <QString>

namespace zelmo::db
{

// Lexical pieces of PostgreSQL statement text shared by everything that
// scans statements (parameter markers, macros, script splitting).

bool isSqlIdentifierStart(QChar c);
bool isSqlIdentifierChar(QChar c);

// Length of the inert part of `sql` starting at `pos`, or 0 when none starts
// there: a string literal ('...', E'...' with backslash escapes), a quoted
// identifier, a -- or (nested) /* */ comment, or a dollar-quoted body
// ($$...$$, $tag$...$tag$; not $1). An unterminated one runs to the end.
int inertSqlLength(const QString &sql, int pos);

} // namespace zelmo::db
