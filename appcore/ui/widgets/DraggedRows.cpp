/*
 * Packs rows dragged out of a grid into the program's own binary MIME format and unpacks them on
 * the receiving side. toMimeData() writes the source name, the column names, a row count and then
 * the values row by row, and fromMimeData() reads them back in exactly that order, so writeValue()
 * and readValue() must change together. The lookups all go through columnIndex(), which makes a
 * column name match whatever its case.
 */
#include "appcore/ui/widgets/DraggedRows.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace zelmo::ui
{

const QString DraggedRows::MimeType = QStringLiteral("application/x-zelmo-grid-rows");

namespace
{

// Values cross as a type tag and the text or number, so keys stay integers
// and amounts stay exact.
void writeValue(QDataStream &out, const Variant &v)
{
    // The tag is the enum's number, so renumbering Variant::Type changes the format. An Integer 7
    // becomes a 4-byte tag and an 8-byte 7.
    out << qint32(v.type());
    switch (v.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        break;
    case Variant::Type::Boolean:
        out << v.toBool();
        break;
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        out << qint64(v.toInt64());
        break;
    case Variant::Type::Float:
    case Variant::Type::Date:
    case Variant::Type::DateTime:
        out << (v.type() == Variant::Type::Float ? v.toDouble() : v.toDateTime());
        break;
    case Variant::Type::Currency:
        out << qint64(v.toMoney().raw());
        break;
    case Variant::Type::IntArray: {
        const QVector<qint64> a = v.toIntArray();
        out << a;
        break;
    }
    case Variant::Type::Text:
        out << v.toString();
        break;
    }
}

Variant readValue(QDataStream &in)
{
    qint32 type = 0;
    in >> type;
    switch (Variant::Type(type)) {
    case Variant::Type::Empty:
        return Variant();
    case Variant::Type::Null:
        return Variant::null();
    case Variant::Type::Boolean: {
        bool b = false;
        in >> b;
        return Variant(b);
    }
    case Variant::Type::Integer:
    case Variant::Type::Int64: {
        qint64 n = 0;
        in >> n;
        // Both integer types were widened to 64 bits on the way out; the tag restores the narrower
        // one.
        return Variant::Type(type) == Variant::Type::Integer ? Variant(int(n)) : Variant(n);
    }
    case Variant::Type::Float:
    case Variant::Type::Date:
    case Variant::Type::DateTime: {
        double d = 0;
        in >> d;
        if (Variant::Type(type) == Variant::Type::Float)
            return Variant(d);
        return Variant::Type(type) == Variant::Type::Date ? Variant::fromDate(d) : Variant::fromDateTime(d);
    }
    case Variant::Type::Currency: {
        qint64 raw = 0;
        in >> raw;
        return Variant(Money::fromRaw(raw));
    }
    case Variant::Type::IntArray: {
        QVector<qint64> a;
        in >> a;
        return Variant(a);
    }
    case Variant::Type::Text: {
        QString s;
        in >> s;
        return Variant(s);
    }
    }
    // An unknown tag leaves the length of its value unknown, so nothing after it can be read. The
    // status ends the row loop in fromMimeData() and makes it return false.
    in.setStatus(QDataStream::ReadCorruptData);
    return Variant();
}

} // namespace

int DraggedRows::columnIndex(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool DraggedRows::hasColumn(const QString &name) const
{
    return columnIndex(name) >= 0;
}

QString DraggedRows::firstColumnOf(const QStringList &names) const
{
    for (const QString &n : names) {
        if (hasColumn(n))
            return n;
    }
    return QString();
}

Variant DraggedRows::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    // A missing column, a row out of range and a row too short all give null, which the caller
    // cannot tell from a stored null.
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows.at(row).size())
        return Variant::null();
    return rows.at(row).at(c);
}

// The result can be shorter than rows, so a position in it is not a row number.
QVector<qint64> DraggedRows::keys(const QString &column) const
{
    QVector<qint64> out;
    const int c = columnIndex(column);
    if (c < 0)
        return out;
    for (const auto &row : rows) {
        bool ok = false;
        const qint64 k = c < row.size() ? row.at(c).toInt64(&ok) : 0;
        if (ok && !row.at(c).isEmptyOrNull())
            out.append(k);
    }
    return out;
}

QMimeData *DraggedRows::toMimeData() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << sourceName << columns << qint32(rows.size());
    for (const auto &row : rows) {
        // Short rows are padded with nulls to the column count, since the reader takes
        // columns.size() values per row: with 3 columns, a row of 2 values is written as 3.
        for (int c = 0; c < columns.size(); ++c)
            writeValue(out, c < row.size() ? row.at(c) : Variant::null());
    }
    auto *mime = new QMimeData;
    mime->setData(MimeType, bytes);
    return mime;
}

bool DraggedRows::fromMimeData(const QMimeData *mime, DraggedRows *out)
{
    if (!mime || !mime->hasFormat(MimeType))
        return false;
    QDataStream in(mime->data(MimeType));
    DraggedRows rows;
    qint32 count = 0;
    in >> rows.sourceName >> rows.columns >> count;
    for (qint32 r = 0; r < count && in.status() == QDataStream::Ok; ++r) {
        QVector<Variant> row;
        row.reserve(rows.columns.size());
        for (int c = 0; c < rows.columns.size(); ++c)
            row.append(readValue(in));
        rows.rows.append(std::move(row));
    }
    // *out is assigned only after a complete read, so a failure leaves the caller's rows
    // untouched. A count of zero still succeeds.
    if (in.status() != QDataStream::Ok)
        return false;
    *out = std::move(rows);
    return true;
}

} // namespace zelmo::ui
