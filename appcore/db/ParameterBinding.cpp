/*
 * Turns a Variant into the text PostgreSQL reads, either as a statement parameter or as one COPY
 * field. Both paths go through describe, so a value has the same text in each except for the
 * spelling of Booleans; the COPY path then adds its NULL mark and escaping and has no use for the
 * type OID.
 */
#include "appcore/db/ParameterBinding.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/db/PgTypes.h"

#include <QLocale>

#include <cmath>

namespace zelmo::db
{

namespace
{

QByteArray floatText(double v)
{
    if (std::isnan(v))
        return QByteArrayLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

QByteArray intArrayText(const QVector<qint64> &values)
{
    // An empty array gives `{}`, which is a value and not NULL.
    QByteArray out = "{";
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(values[i]);
    }
    return out + '}';
}

// The value's text and type; the text is unset for NULL.
BoundValue describe(const Variant &value, bool forCopy)
{
    using T = Variant::Type;
    switch (value.type()) {
    case T::Empty:
    case T::Null:
        return {};
    case T::Boolean:
        return {QByteArray(value.toBool() ? (forCopy ? "t" : "true") : (forCopy ? "f" : "false")),
                pgtype::Bool};
    case T::Integer:
        return {QByteArray::number(value.toInt64()), pgtype::Int4};
    case T::Int64:
        return {QByteArray::number(value.toInt64()), pgtype::Int8};
    case T::Float:
        return {floatText(value.toDouble()), pgtype::Float8};
    case T::Currency:
        return {QByteArray::fromStdString(value.toMoney().toString(4)), pgtype::Numeric};
    case T::Date:
        return {datetime::toDate(value.toDateTime()).toString(Qt::ISODate).toUtf8(), pgtype::Date};
    case T::DateTime:
        return {datetime::toDateTime(value.toDateTime())
                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                    .toUtf8(),
                pgtype::Timestamp};
    case T::Text:
        return {value.toString().toUtf8(), 0};
    case T::IntArray:
        return {intArrayText(value.toIntArray()), pgtype::Int8Array};
    }
    return {};
}

} // namespace

BoundValue bindValue(const Variant &value)
{
    return describe(value, false);
}

void appendCopyField(QByteArray &out, const Variant &value)
{
    const BoundValue bound = describe(value, true);
    if (!bound.text) {
        // The NULL mark must bypass the escaping loop below. A text value `\N` leaves that loop as
        // `\\N`, so the two stay distinct.
        out += "\\N";
        return;
    }
    const QByteArray &text = *bound.text;
    out.reserve(out.size() + text.size());
    // Going byte by byte is enough in UTF-8, where no byte of a multi-byte character equals an
    // ASCII one.
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace zelmo::db
