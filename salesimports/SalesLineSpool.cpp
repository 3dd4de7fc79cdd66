#include "salesimports/SalesLineSpool.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/db/CopyIn.h"
#include "appcore/db/ParameterBinding.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zelmo::salesimports
{

SalesLineSpool::SalesLineSpool(qint64 memoryLimit) : m_memoryLimit(memoryLimit)
{
}

SalesLineSpool::~SalesLineSpool() = default;

namespace
{

// The common values of a sales line written without the general binding's
// temporary texts: a statement has millions of lines.
void appendValue(QByteArray &out, const Variant &value)
{
    char buffer[64];
    switch (value.type()) {
    case Variant::Type::Empty:
    case Variant::Type::Null:
        out += "\\N";
        return;
    case Variant::Type::Integer:
    case Variant::Type::Int64: {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value.toInt64());
        out.append(buffer, r.ptr - buffer);
        return;
    }
    case Variant::Type::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            break;
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
        out.append(buffer, r.ptr - buffer);
        return;
    }
    case Variant::Type::Boolean:
        out += value.toBool() ? 't' : 'f';
        return;
    case Variant::Type::Date: {
        int y = 0, m = 0, d = 0;
        if (!datetime::civilFromDays(static_cast<qint64>(std::floor(value.toDateTime())), &y, &m, &d) ||
            y < 1 || y > 9999)
            break;
        const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
        out.append(buffer, n);
        return;
    }
    case Variant::Type::Text: {
        const QString *text = value.textIf();
        const char16_t *u = reinterpret_cast<const char16_t *>(text->constData());
        const qsizetype n = text->size();
        for (qsizetype i = 0; i < n; ++i)
            if (u[i] >= 0x80 || u[i] == '\\' || u[i] < 0x20)
                break; // escapes and non-ASCII texts take the general way
            else if (i + 1 == n) {
                const qsizetype start = out.size();
                out.resize(start + n);
                char *to = out.data() + start;
                for (qsizetype j = 0; j < n; ++j)
                    to[j] = static_cast<char>(u[j]);
                return;
            }
        if (n == 0)
            return;
        break;
    }
    default:
        break;
    }
    db::appendCopyField(out, value);
}

} // namespace

void SalesLineSpool::encode(QByteArray &out, const Row &row)
{
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += '\t';
        appendValue(out, row[i]);
    }
    out += '\n';
}

namespace
{

Variant typedValue(const QByteArray &text, SalesColumnType type)
{
    switch (type) {
    case SalesColumnType::Integer:
        return Variant(text.toInt());
    case SalesColumnType::Float:
        return Variant(text.toDouble());
    case SalesColumnType::Date:
        return Variant::fromDate(
            datetime::fromDate(QDate::fromString(QString::fromLatin1(text), Qt::ISODate)));
    case SalesColumnType::Boolean:
        return Variant(text == "t");
    case SalesColumnType::Text:
        return Variant(QString::fromUtf8(text));
    }
    return Variant::null();
}

} // namespace

SalesLineSpool::Row SalesLineSpool::decode(const QByteArray &line)
{
    const auto &columns = salesLineColumns();
    Row row;
    row.reserve(columns.size());
    QByteArray field;
    bool escaped = false;
    const auto endField = [&] {
        const size_t c = row.size();
        if (c >= columns.size())
            return;
        if (field == "\\N")
            row.push_back(Variant::null());
        else {
            QByteArray plain;
            plain.reserve(field.size());
            for (qsizetype i = 0; i < field.size(); ++i) {
                char ch = field[i];
                if (ch == '\\' && i + 1 < field.size()) {
                    const char n = field[++i];
                    ch = n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
                }
                plain += ch;
            }
            row.push_back(typedValue(plain, columns[c].type));
        }
        field.clear();
    };
    for (char ch : line) {
        if (ch == '\n')
            break;
        if (ch == '\t' && !escaped) {
            endField();
            continue;
        }
        escaped = ch == '\\' && !escaped;
        field += ch;
    }
    endField();
    while (row.size() < columns.size())
        row.push_back(Variant::null());
    return row;
}

void SalesLineSpool::append(int serial, const Row &row)
{
    m_serials.push_back(serial);
    m_offsets.push_back(m_fileSize + m_buffer.size());
    if (m_buffer.capacity() - m_buffer.size() < 4096)
        m_buffer.reserve(std::max<qsizetype>(m_buffer.size() * 2, 1 << 20));
    encode(m_buffer, row);
    if (m_buffer.size() >= m_memoryLimit)
        spill();
}

void SalesLineSpool::spill()
{
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zelmo-sales-XXXXXX"));
        if (!m_file->open())
            throw std::runtime_error("Impossible de créer le fichier temporaire des ventes");
    }
    m_file->seek(m_fileSize);
    if (m_file->write(m_buffer) != m_buffer.size())
        throw std::runtime_error("Impossible d'écrire le fichier temporaire des ventes");
    m_fileSize += m_buffer.size();
    m_buffer.clear();
}

qint64 SalesLineSpool::indexOf(int serial) const
{
    // Serials grow with the records; the last line of a serial wins.
    auto it = std::upper_bound(m_serials.begin(), m_serials.end(), serial);
    if (it != m_serials.begin() && *(it - 1) == serial)
        return qint64(it - m_serials.begin()) - 1;
    for (qint64 i = qint64(m_serials.size()) - 1; i >= 0; --i)
        if (m_serials[size_t(i)] == serial)
            return i;
    return -1;
}

QByteArray SalesLineSpool::lineAt(qint64 index)
{
    const auto r = m_replaced.constFind(index);
    if (r != m_replaced.constEnd())
        return *r;
    const qint64 start = m_offsets[size_t(index)];
    const qint64 end =
        size_t(index) + 1 < m_offsets.size() ? m_offsets[size_t(index) + 1] : m_fileSize + m_buffer.size();
    if (start >= m_fileSize)
        return m_buffer.mid(start - m_fileSize, end - start);
    if (!m_file->seek(start))
        throw std::runtime_error("Impossible de relire le fichier temporaire des ventes");
    const QByteArray fromFile = m_file->read(std::min(end, m_fileSize) - start);
    return end > m_fileSize ? fromFile + m_buffer.left(end - m_fileSize) : fromFile;
}

bool SalesLineSpool::find(int serial, Row *row)
{
    const qint64 i = indexOf(serial);
    if (i < 0)
        return false;
    *row = decode(lineAt(i));
    return true;
}

void SalesLineSpool::replace(int serial, const Row &row)
{
    const qint64 i = indexOf(serial);
    if (i < 0)
        return;
    QByteArray line;
    encode(line, row);
    m_replaced.insert(i, line);
}

void SalesLineSpool::writeTo(db::CopyIn &copy, const std::function<void(int percent)> &onProgress)
{
    const qint64 total = m_fileSize + m_buffer.size();
    int lastPercent = -1;
    const auto report = [&](qint64 done) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent != lastPercent && onProgress) {
            lastPercent = percent;
            onProgress(percent);
        }
    };
    if (m_replaced.isEmpty()) {
        constexpr qint64 Block = 1 << 20;
        if (m_file) {
            m_file->seek(0);
            qint64 done = 0;
            while (done < m_fileSize) {
                const QByteArray block = m_file->read(std::min(Block, m_fileSize - done));
                if (block.isEmpty())
                    throw std::runtime_error("Impossible de relire le fichier temporaire des ventes");
                copy.writeEncodedRows(block.constData(), block.size(), 0);
                done += block.size();
                report(done);
            }
        }
        for (qint64 done = 0; done < m_buffer.size(); done += Block) {
            const qint64 n = std::min(Block, m_buffer.size() - done);
            copy.writeEncodedRows(m_buffer.constData() + done, n, 0);
            report(m_fileSize + done + n);
        }
    } else {
        for (qint64 i = 0; i < count(); ++i) {
            const QByteArray line = lineAt(i);
            copy.writeEncodedRows(line.constData(), line.size(), 1);
            if (i % 10000 == 0)
                report(m_offsets[size_t(i)]);
        }
    }
    report(total);
}

void SalesLineSpool::clear()
{
    m_buffer.clear();
    m_buffer.squeeze();
    m_file.reset();
    m_fileSize = 0;
    m_serials.clear();
    m_serials.shrink_to_fit();
    m_offsets.clear();
    m_offsets.shrink_to_fit();
    m_replaced.clear();
}

} // namespace zelmo::salesimports
