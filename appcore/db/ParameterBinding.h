#pragma once

#include "appcore/core/Variant.h"

#include <QByteArray>

#include <optional>

namespace zelmo::db
{

// How one Variant travels to the server as a text-format parameter.
// Empty and Null both bind as SQL NULL (an unassigned value has nothing to
// send); they stay apart only in memory. Integers bind as int4/int8,
// Float as float8, Currency as exact numeric text ("12.3400"), Boolean as
// bool, Date as date, DateTime as timestamp, Text as an untyped literal
// (the server infers its type from the context), IntArray as int8[] "{1,2}".
struct BoundValue {
    std::optional<QByteArray> text; // nullopt: SQL NULL
    unsigned int typeOid = 0;       // 0: let the server infer it
};

BoundValue bindValue(const Variant &value);

// The same text, as COPY's text format wants it (NULL as \N, tab, newline,
// carriage return and backslash escaped), appended to `out`.
void appendCopyField(QByteArray &out, const Variant &value);

} // namespace zelmo::db
