#include "importengine/run/PostedRecordJson.h"

#include "appcore/core/DateTimeValue.h"
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImporter.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/TImporterRunState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zelmo::importengine
{

namespace
{

// The record's bytes, written through a pointer: room is made first and the
// end set where the writing stopped. (A std::string would fill the room with
// zeros before each text is written; a statement posts millions of records.)
class Out
{
public:
    Out() = default;
    Out(const Out &other) { append(other.data(), other.size()); }
    Out &operator=(const Out &other)
    {
        if (this != &other) {
            m_size = 0;
            append(other.data(), other.size());
        }
        return *this;
    }
    Out &operator=(std::string_view text)
    {
        m_size = 0;
        append(text.data(), text.size());
        return *this;
    }
    Out &operator+=(std::string_view text)
    {
        append(text.data(), text.size());
        return *this;
    }
    Out &operator+=(const Out &other)
    {
        append(other.data(), other.size());
        return *this;
    }
    Out &operator+=(char c)
    {
        *room(1) = c;
        ++m_size;
        return *this;
    }

    // At least `n` writable bytes at the end; setEnd() then keeps what was written.
    char *room(std::size_t n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        return m_data.get() + m_size;
    }
    void setEnd(const char *end) { m_size = static_cast<std::size_t>(end - m_data.get()); }
    void append(const char *bytes, std::size_t n)
    {
        if (n == 0)
            return;
        std::memcpy(room(n), bytes, n);
        m_size += n;
    }

    const char *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    void grow(std::size_t needed)
    {
        const std::size_t capacity = std::max({needed, 2 * m_capacity, std::size_t(256)});
        auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
        if (m_size)
            std::memcpy(bigger.get(), m_data.get(), m_size);
        m_data = std::move(bigger);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

char *writeUtf8(char *w, char32_t cp)
{
    if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    return w;
}

// Eight UTF-16 units written as eight bytes when all of them go out as they
// are (printable ASCII other than '"' and '\\'); false, writing nothing, otherwise.
bool copyPlainAscii8(const char16_t *p, char *w)
{
#ifdef __SSE2__
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // 0x20 to 0x7F: the unit less 0x20 is at most 0x5F, which a saturating
    // subtraction of 0x5F turns into zero.
    const __m128i above = _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(0x20)), _mm_set1_epi16(0x5F));
    const __m128i printable = _mm_cmpeq_epi16(above, _mm_setzero_si128());
    const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                         _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
    if (_mm_movemask_epi8(_mm_andnot_si128(escaped, printable)) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(w), _mm_packus_epi16(units, units));
    return true;
#else
    (void)p;
    (void)w;
    return false;
#endif
}

void appendJsonString(Out &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    // Room for the worst case (a control character takes six bytes, a UTF-16
    // unit at most three), written through a pointer and trimmed afterwards:
    // appending byte by byte costs more than the whole record otherwise.
    char *w = out.room(6 * static_cast<std::size_t>(n) + 2);
    *w++ = '"';
    if (n >= 8) {
        // Most texts go out as they are: eight units at a time, the last
        // eight overlapping the ones before (the bytes written there are the
        // same). Any other text is written again, unit by unit, below.
        qsizetype i = 0;
        while (i + 8 <= n && copyPlainAscii8(p + i, w + i))
            i += 8;
        if (i == n || (i + 8 > n && copyPlainAscii8(p + n - 8, w + n - 8))) {
            w += n;
            *w++ = '"';
            out.setEnd(w);
            return;
        }
    }
    for (qsizetype i = 0; i < n; ++i) {
        if (i + 8 <= n && copyPlainAscii8(p + i, w)) {
            w += 8;
            i += 7;
            continue;
        }
        const char16_t c = p[i];
        if (c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\') {
            *w++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0x80) {
            char32_t cp = c;
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                cp = QChar::surrogateToUcs4(c, p[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(c)) {
                cp = 0xFFFD; // a lone half of a pair
            }
            w = writeUtf8(w, cp);
            continue;
        }
        *w++ = '\\';
        switch (c) {
        case u'"':
            *w++ = '"';
            break;
        case u'\\':
            *w++ = '\\';
            break;
        case u'\n':
            *w++ = 'n';
            break;
        case u'\r':
            *w++ = 'r';
            break;
        case u'\t':
            *w++ = 't';
            break;
        default:
            *w++ = 'u';
            *w++ = '0';
            *w++ = '0';
            *w++ = hex[c >> 4];
            *w++ = hex[c & 15];
        }
    }
    *w++ = '"';
    out.setEnd(w);
}

template <typename T> void appendNumber(Out &out, T value)
{
    // The longest shortest form of a double ("-2.2250738585072014e-308") or
    // a long long takes at most 24 characters.
    constexpr std::size_t room = 32;
    char *w = out.room(room);
    out.setEnd(std::to_chars(w, w + room, value).ptr);
}

void appendDate(Out &out, double days)
{
    if (!(days > -693594.0 && days < 2958466.0)) {
        appendJsonString(out, VariantToLogText(Variant::fromDateTime(days)));
        return;
    }
    int y = 0, m = 0, d = 0;
    if (!datetime::civilFromDays(static_cast<qint64>(std::trunc(days)), &y, &m, &d)) {
        appendJsonString(out, VariantToLogText(Variant::fromDateTime(days)));
        return;
    }
    const char text[] = {'"',
                         char('0' + y / 1000),
                         char('0' + y / 100 % 10),
                         char('0' + y / 10 % 10),
                         char('0' + y % 10),
                         '-',
                         char('0' + m / 10),
                         char('0' + m % 10),
                         '-',
                         char('0' + d / 10),
                         char('0' + d % 10),
                         '"'};
    out.append(text, sizeof text);
}

void appendValue(Out &out, const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Boolean:
        out += v.toBool() ? "true" : "false";
        break;
    case Variant::Type::Integer:
    case Variant::Type::Int64:
        appendNumber(out, static_cast<long long>(v.toInt64()));
        break;
    case Variant::Type::Float:
        // JSON has no NaN or infinity: such a value is no number at all.
        if (std::isfinite(v.toDouble()))
            appendNumber(out, v.toDouble());
        else
            out += "null";
        break;
    case Variant::Type::Currency:
        out += v.toMoney().toString();
        break;
    case Variant::Type::Text:
        if (const QString *text = v.textIf())
            appendJsonString(out, *text);
        else
            appendJsonString(out, v.toString());
        break;
    case Variant::Type::Date:
    case Variant::Type::DateTime:
        appendDate(out, v.toDateTime());
        break;
    default:
        appendJsonString(out, VariantToLogText(v));
        break;
    }
}

bool isTypedCodeField(const QString &name)
{
    return name == QLatin1String("rcode1") || name == QLatin1String("rcode2") ||
           name == QLatin1String("rcode3") || name == QLatin1String("tcode1");
}

} // namespace

QString ZoneIdentifier(const TImporter &imp, const TImpZone &zone)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(imp.Status().currFilenumber())
        .arg(imp.Status().status_tabname())
        .arg(imp.Status().SubSheetIndex())
        .arg(zone.fname);
}

// What the writer keeps between records: the head of the last zone's
// records, each field's key by its place in the zone, and the record's bytes.
struct PostedRecordJsonWriter::Cache {
    // The zone's name and identifier only change with the file, sheet,
    // sub-sheet or zone: the record's head is written once for them.
    QString zoneName;
    int file = -1;
    int subSheet = -1;
    QString tabName;
    Out head;
    std::vector<std::pair<QString, Out>> keys;
    Out record;

    void write(const TImporter &imp, const TImpZone &zone);
};

PostedRecordJsonWriter::PostedRecordJsonWriter() : m_cache(std::make_unique<Cache>())
{
}

PostedRecordJsonWriter::~PostedRecordJsonWriter() = default;

QByteArray PostedRecordJsonWriter::record(const TImporter &imp, const TImpZone &zone)
{
    m_cache->write(imp, zone);
    return QByteArray(m_cache->record.data(), static_cast<qsizetype>(m_cache->record.size()));
}

void PostedRecordJsonWriter::appendRecord(const TImporter &imp, const TImpZone &zone, std::string &out)
{
    m_cache->write(imp, zone);
    out.append(m_cache->record.data(), m_cache->record.size());
}

void PostedRecordJsonWriter::Cache::write(const TImporter &imp, const TImpZone &zone)
{
    if (head.empty() || zoneName != zone.fname || file != imp.Status().currFilenumber() ||
        subSheet != imp.Status().SubSheetIndex() || tabName != imp.Status().status_tabname()) {
        zoneName = zone.fname;
        file = imp.Status().currFilenumber();
        subSheet = imp.Status().SubSheetIndex();
        tabName = imp.Status().status_tabname();
        head = "{\"_zone\":";
        appendJsonString(head, zone.fname);
        head += ",\"_zoneid\":";
        appendJsonString(head, ZoneIdentifier(imp, zone));
        head += ",\"_serial\":";
    }
    Out &out = record;
    out = head;
    appendNumber(out, zone.fLevel ? zone.fLevel->Serial : 0);
    out += ",\"_line\":";
    appendNumber(out, zone.RecordLine >= 0 ? zone.RecordLine + 1 : imp.Status().currligne());
    for (int i = 0; i < zone.fFields.Count(); ++i) {
        const TImpZoneField *f = zone.fFields.GetItem(i);
        if (f->Value.isEmptyOrNull() || !f->fFieldDef)
            continue;
        if (keys.size() <= static_cast<std::size_t>(i))
            keys.resize(static_cast<std::size_t>(i) + 1);
        auto &[name, key] = keys[static_cast<std::size_t>(i)];
        if (key.empty() || (!name.isSharedWith(f->fFieldDef->fname) && name != f->fFieldDef->fname)) {
            name = f->fFieldDef->fname;
            key = ",";
            appendJsonString(key, name);
            key += ':';
        }
        out += key;
        appendValue(out, f->Value);
    }
    // The code types the sales import keeps with its reference codes.
    for (const TImpZoneField *f : zone.fFields) {
        if (f->fCodeType.isEmpty() || !f->fFieldDef || !isTypedCodeField(f->fFieldDef->fname))
            continue;
        out += ',';
        appendJsonString(out, f->fFieldDef->fname + QLatin1String("type"));
        out += ':';
        appendJsonString(out, f->fCodeType);
    }
    out += '}';
}

} // namespace zelmo::importengine
