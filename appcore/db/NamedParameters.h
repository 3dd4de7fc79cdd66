#pragma once

#include "appcore/db/SqlFragment.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelmo::db
{

// A statement whose `:name` markers became `$1`, `$2`, ...
struct ParsedStatement {
    QString text;
    // Parameter names in `$n` order, lower-cased; a name used several
    // times appears once (all its markers share one `$n`).
    QStringList names;
};

// Rewrites `:name` markers to `$n`. Left alone: `::` casts, string literals
// ('...', E'...' with backslash escapes), quoted identifiers, -- and /* */
// comments (nested), dollar-quoted bodies ($$...$$, $tag$...$tag$), and a
// colon not followed by a letter or underscore (array slices, `:=`).
ParsedStatement rewriteNamedParameters(const QString &sql);

// Replaces `&name` macros (names compared without case) by their fragment,
// with the same skipping rules as above. A macro without a fragment and
// `&&` (an operator) are left as they stand.
QString expandMacros(const QString &sql, const QHash<QString, SqlFragment> &macros);

} // namespace zelmo::db
