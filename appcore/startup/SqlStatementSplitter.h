#pragma once

#include <QString>
#include <QStringList>

namespace zelmo
{

// Cuts an SQL script into its statements at the semicolons that end them,
// leaving alone those inside quoted texts ('...', E'...'), quoted names,
// dollar-quoted bodies ($$...$$, $tag$...$tag$) and comments (--, nested
// /* */). Statements made only of blanks and comments are dropped.
QStringList splitSqlStatements(const QString &script);

} // namespace zelmo
