/*
 * Converts between Variant and QVariant, with one case per type. The way from Qt first turns
 * missing or blank input into Null, then reads the rest by the wanted type. A failed reading is
 * reported through `ok`.
 */
#include "appcore/data/QtValueConversion.h"

#include "appcore/core/DateTimeValue.h"

#include <QDate>
#include <QDateTime>

namespace zelmo
{

QVariant toQVariant(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        return QVariant();
    case Variant::Type::Boolean:
        return value.toBool();
    case Variant::Type::Integer:
        return value.toInt();
    case Variant::Type::Int64:
        return value.toInt64();
    case Variant::Type::Float:
        return value.toDouble();
    case Variant::Type::Currency:
        return QString::fromStdString(value.toMoney().toString(4));
    case Variant::Type::Date:
        return datetime::toDate(value.toDateTime());
    case Variant::Type::DateTime:
        return datetime::toDateTime(value.toDateTime());
    case Variant::Type::Text:
        return value.toString();
    case Variant::Type::IntArray: {
        QVariantList list;
        for (qint64 k : value.toIntArray())
            list << k;
        return list;
    }
    }
    return QVariant();
}

// Missing input is a success: Null with `ok` true. Unreadable input is Null too, but with `ok`
// false, so a caller that must tell them apart has to look at `ok`.
Variant fromQVariant(const QVariant &value, Variant::Type type, bool *ok)
{
    if (ok)
        *ok = true;
    if (!value.isValid() || value.isNull())
        return Variant::null();
    const QString text = value.toString().trimmed();
    // Text is exempt: an empty or blank string remains a value there, and its spaces are kept
    // because the default case reads `value`, not the trimmed `text`.
    if (text.isEmpty() && type != Variant::Type::Text)
        return Variant::null();
    bool good = true;
    Variant out;
    switch (type) {
    case Variant::Type::Boolean:
        out = Variant(value.toBool());
        break;
    case Variant::Type::Integer: {
        const qlonglong n = value.toLongLong(&good);
        // Checked on the 64-bit number before narrowing: 3000000000 fails here, and the narrowed
        // `out` is dropped at the end.
        good = good && n >= INT_MIN && n <= INT_MAX;
        out = Variant(int(n));
        break;
    }
    case Variant::Type::Int64:
        out = Variant(qint64(value.toLongLong(&good)));
        break;
    case Variant::Type::Float: {
        // A decimal comma is accepted: "3,5" reads as 3.5. Mixed separators are not: "1.234,5"
        // becomes "1.234.5" and fails.
        QString t = text;
        t.replace(u',', u'.');
        out = Variant(t.toDouble(&good));
        break;
    }
    case Variant::Type::Currency: {
        const auto m = Money::parse(text.toStdString());
        good = m.has_value();
        out = good ? Variant(*m) : Variant::null();
        break;
    }
    case Variant::Type::Date: {
        const QDate d = value.toDate();
        good = d.isValid();
        out = Variant::fromDate(datetime::fromDate(d));
        break;
    }
    case Variant::Type::DateTime: {
        const QDateTime dt = value.toDateTime();
        good = dt.isValid();
        out = Variant::fromDateTime(datetime::fromDateTime(dt));
        break;
    }
    default:
        out = Variant(value.toString());
        break;
    }
    if (ok)
        *ok = good;
    return good ? out : Variant::null();
}

} // namespace zelmo
