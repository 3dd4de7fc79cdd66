#pragma once

#include <QString>

#include <vector>

namespace zelmo::setup
{

// One statement of an SQL script, without its closing semicolon.
struct ScriptStatement {
    QString text;
    int line = 1;      // line of the script where the statement starts (from 1)
    qsizetype end = 0; // offset in the script just past the statement's semicolon
};

// Cuts an SQL script into its statements the way the server reads it: a
// semicolon ends a statement only outside quoted texts ('...', E'...' with
// backslash escapes), quoted identifiers ("..."), comments (-- to the end
// of the line, nested /* */), dollar-quoted bodies ($$...$$, $tag$...$tag$)
// and parentheses. Pieces holding only blanks and comments are dropped; a
// last statement without a semicolon is kept. An unterminated quote or
// comment runs to the end of the script, where the server reports it.
std::vector<ScriptStatement> splitSqlScript(const QString &script);

} // namespace zelmo::setup
