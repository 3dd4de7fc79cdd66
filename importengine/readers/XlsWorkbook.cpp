/*
 * Reads the cells of a BIFF8 .xls workbook into a SheetStore. The constructor takes the Workbook
 * stream out of the compound file and walks its global records once, which yields the sheet
 * offsets, the shared strings and one set of flags per XF. Reading a sheet jumps to its offset,
 * gathers its cells in a temporary list, sorts them and only then fills the store. RecordReader
 * cuts the stream into records, and SegmentReader reads values that run on into CONTINUE records.
 * Both work on views of the stream's bytes, so the stream must stay unchanged while they are in
 * use.
 */
#include "importengine/readers/XlsWorkbook.h"

#include "importengine/readers/CompoundFile.h"
#include "importengine/readers/NumberFormat.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace zelmo::readers
{

namespace
{

// Record numbers as they stand in the stream; a type not listed here falls to the default branches
// and is stepped over by its length. Formula is a record number, not to be mixed up with the cell
// flag SheetStore::Formula.
enum RecordType : quint16 {
    Formula = 0x0006,
    Eof = 0x000A,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Continue = 0x003C,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    RString = 0x00D6,
    Number = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    String = 0x0207,
    Rk = 0x027E,
    Format = 0x041E,
    Bof = 0x0809,
};

// Days added to a date serial of the 1904 system to get the same day in the 1900 system: 1 January
// 1904 is 0 in the first and 1462 in the second.
constexpr double Epoch1904Offset = 1462.0;

// One record without its four-byte header. The data is a view into the stream, not a copy, so it
// is valid only as long as the stream's buffer.
struct Record {
    quint16 type = 0;
    QByteArrayView data;
};

// Walks the records of the Workbook stream from an offset.
class RecordReader
{
public:
    // Keeps a reference to the stream. The offset may come straight from the file, since next()
    // checks it before reading.
    RecordReader(const QByteArray &stream, qsizetype offset) : m_stream(stream), m_pos(offset) {}
    bool next(Record &r)
    {
        // Fewer than four bytes left cannot hold a header and end the walk quietly, whereas a
        // header whose data would pass the end is an error.
        if (m_pos < 0 || m_pos + 4 > m_stream.size())
            return false;
        const auto *p = reinterpret_cast<const uchar *>(m_stream.constData() + m_pos);
        r.type = qFromLittleEndian<quint16>(p);
        const quint16 length = qFromLittleEndian<quint16>(p + 2);
        if (m_pos + 4 + length > m_stream.size())
            throw SourceReadError("classeur endommagé : un enregistrement dépasse la fin du flux");
        r.data = QByteArrayView(m_stream.constData() + m_pos + 4, length);
        // The position moves past the whole record whatever the caller does with it, so an unknown
        // or half-read record cannot put the walk out of step.
        m_pos += 4 + length;
        return true;
    }
    // The type of the record that follows, 0 at the end.
    quint16 peekType() const
    {
        // Lets a caller see whether a CONTINUE follows without consuming a record that belongs to
        // the main loop. The 0 given at the end differs from Continue, so the gathering loops stop
        // there.
        if (m_pos + 4 > m_stream.size())
            return 0;
        return qFromLittleEndian<quint16>(m_stream.constData() + m_pos);
    }

private:
    const QByteArray &m_stream;
    qsizetype m_pos;
};

// Reads across a record and the CONTINUE records that carry on its data. A
// string's characters that go on in the next record start there with a new
// flags byte telling whether they are 8 or 16 bits wide.
class SegmentReader
{
public:
    void add(QByteArrayView segment) { m_segments.push_back(segment); }
    bool atEnd()
    {
        settle();
        return m_segment >= m_segments.size();
    }
    quint8 u8()
    {
        // Moves to the next segment first, so a number may be split between two records: u16 and
        // u32 are built from single bytes, low byte first, and need no care at a boundary.
        settle();
        if (m_segment >= m_segments.size())
            throw SourceReadError("classeur endommagé : un enregistrement est tronqué");
        return static_cast<quint8>(m_segments[m_segment][m_pos++]);
    }
    quint16 u16()
    {
        const quint16 lo = u8();
        return static_cast<quint16>(lo | (u8() << 8));
    }
    quint32 u32()
    {
        const quint32 lo = u16();
        return lo | (quint32(u16()) << 16);
    }
    // Counts in 64 bits because the caller's sum can exceed 32 bits: 65535 runs of 4 bytes plus an
    // extension of up to 4294967295 bytes. It may cross several segments and throws if they run
    // out.
    void skip(quint64 n)
    {
        while (n > 0) {
            settle();
            if (m_segment >= m_segments.size())
                throw SourceReadError("classeur endommagé : un enregistrement est tronqué");
            const quint64 here = std::min<quint64>(n, quint64(m_segments[m_segment].size() - m_pos));
            m_pos += static_cast<qsizetype>(here);
            n -= here;
        }
    }
    // Reads `count` characters, not bytes. With count 5 and three 8-bit characters left in the
    // segment, those three are read, then the next segment's first byte is taken as flags; if its
    // low bit is set, the last two are read as 16-bit units.
    QString chars(quint16 count, bool wide)
    {
        QString out;
        out.reserve(count);
        while (out.size() < count) {
            // Crosses the boundary itself instead of calling settle(), which would step to the
            // next segment without consuming the flags byte and so turn that byte into a
            // character.
            if (m_segment < m_segments.size() && m_pos >= m_segments[m_segment].size()) {
                ++m_segment;
                m_pos = 0;
                if (m_segment >= m_segments.size())
                    break;
                wide = m_segments[m_segment].size() > 0 && (m_segments[m_segment][0] & 1);
                m_pos = 1;
                continue;
            }
            if (m_segment >= m_segments.size())
                break;
            const QByteArrayView seg = m_segments[m_segment];
            if (wide) {
                // A 16-bit character has to lie whole within one segment; a lone byte at the end
                // of a segment is refused rather than joined to the next one.
                if (m_pos + 2 > seg.size())
                    throw SourceReadError("classeur endommagé : un texte est tronqué");
                out += QChar(qFromLittleEndian<quint16>(seg.data() + m_pos));
                m_pos += 2;
            } else {
                // The cast to uchar keeps bytes from 0x80 up in the range 128 to 255; a signed
                // char would give a wrong code unit.
                out += QChar(static_cast<uchar>(seg[m_pos]));
                ++m_pos;
            }
        }
        if (out.size() < count)
            throw SourceReadError("classeur endommagé : un texte est tronqué");
        return out;
    }
    // An XLUnicodeRichExtendedString (shared strings, labels, formula strings).
    QString unicodeString()
    {
        const quint16 count = u16();
        const quint8 flags = u8();
        // The run count and the extension size are present only when their flag is set, and both
        // stand before the characters while the data they measure comes after. They must be read
        // in this order, and the data skipped, for the next string to start at the right place.
        const quint16 runs = (flags & 0x08) ? u16() : 0;
        const quint32 ext = (flags & 0x04) ? u32() : 0;
        QString s = chars(count, flags & 0x01);
        skip(quint64(runs) * 4 + ext);
        return s;
    }

private:
    void settle()
    {
        // A loop rather than a single test, so that empty segments are passed over too. Afterwards
        // either a byte can be read at m_pos or no segment is left.
        while (m_segment < m_segments.size() && m_pos >= m_segments[m_segment].size()) {
            ++m_segment;
            m_pos = 0;
        }
    }
    std::vector<QByteArrayView> m_segments;
    size_t m_segment = 0;
    qsizetype m_pos = 0;
};

// Bounds-checked read at a fixed place in one record; it throws on a short record, so callers need
// no size check of their own for the fields they read this way.
quint16 u16At(QByteArrayView d, qsizetype at)
{
    if (at + 2 > d.size())
        throw SourceReadError("classeur endommagé : un enregistrement est tronqué");
    return qFromLittleEndian<quint16>(d.data() + at);
}

quint32 u32At(QByteArrayView d, qsizetype at)
{
    if (at + 4 > d.size())
        throw SourceReadError("classeur endommagé : un enregistrement est tronqué");
    return qFromLittleEndian<quint32>(d.data() + at);
}

// Joins the two halves by value, low half first, then copies the bits, which avoids an unaligned
// read. The bounds are checked by u32At.
double doubleAt(QByteArrayView d, qsizetype at)
{
    const quint64 bits = quint64(u32At(d, at)) | (quint64(u32At(d, at + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Unpacks a number squeezed into 32 bits. Bit 1 says the upper 30 bits are a signed integer,
// otherwise they are the top bits of a double whose other bits are zero; bit 0 asks for a division
// by 100. For example 49383 is 12345 * 4 + 3, so it gives 12345 and then 123.45.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

// Turns the one-byte error code of BOOLERR and FORMULA records into the text shown in a cell; an
// unknown code still gives an error text, so the cell is not lost.
QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#ERROR!");
    }
}

// A cell as read from the sheet's records, before the rows are sorted.
struct PendingCell {
    quint16 row;
    quint16 column;
    enum class Kind : quint8 { Number, Text, Boolean, Error } kind;
    std::uint8_t flags;
    // Holds the value of a Number and 1 or 0 for a Boolean; Text and Error cells leave it at 0 and
    // use `text`.
    double number;
    QString text;
};

} // namespace

XlsWorkbook::XlsWorkbook(const QString &path) : OneSheetAtATimeWorkbook(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceReadError(
            QStringLiteral("ouverture impossible : %1").arg(file.errorString()).toStdString());
    const CompoundFile cf(file.readAll());
    if (!cf.readStream({QStringLiteral("Workbook")}, m_stream)) {
        // A Book stream with no Workbook stream marks the older format. It gets its own exception
        // type so that a caller can tell it from a damaged file; readGlobals raises the same type
        // when the version in the BOF record is not 0x0600.
        QByteArray older;
        if (cf.readStream({QStringLiteral("Book")}, older))
            throw OlderBiffError("classeur Excel 5/95");
        throw SourceReadError("le fichier ne contient pas de classeur (pas de flux Workbook)");
    }
    readGlobals();
}

void XlsWorkbook::readGlobals()
{
    RecordReader reader(m_stream, 0);
    Record r;
    if (!reader.next(r) || r.type != Bof)
        throw SourceReadError("classeur endommagé : il ne commence pas par un enregistrement BOF");
    if (u16At(r.data, 0) != 0x0600)
        throw OlderBiffError("classeur Excel 5/95");

    // Formats and XFs are only collected in the loop and matched after it, so the result does not
    // depend on which of the two records comes first.
    QHash<int, QString> formats;
    std::vector<int> xfFormats;
    while (reader.next(r)) {
        switch (r.type) {
        case Eof:
            // Leaves the switch only and reaches the break below it, which ends the loop. The
            // other cases either continue or throw, so a new case must do the same or it would
            // stop the reading of the globals.
            break;
        case FilePass:
            throw SourceReadError("le classeur est protégé par un mot de passe");
        case DateMode:
            m_date1904 = u16At(r.data, 0) == 1;
            continue;
        case Format: {
            SegmentReader s;
            s.add(r.data);
            const int id = s.u16();
            formats.insert(id, s.unicodeString());
            continue;
        }
        case Xf:
            // One entry for each XF record, in stream order: cells refer to an XF by this
            // position, so none may be skipped.
            xfFormats.push_back(u16At(r.data, 2));
            continue;
        case BoundSheet: {
            const quint32 offset = u32At(r.data, 0);
            if (r.data.size() < 8 || static_cast<quint8>(r.data[5]) != 0)
                continue; // charts, macro and VB sheets hold no cells
            // The name's length is a single byte here, unlike the 16-bit count that
            // unicodeString() expects, so the name is read by hand. The size test above guarantees
            // that the flags byte at position 7 exists.
            const quint8 count = static_cast<quint8>(r.data[6]);
            SegmentReader s;
            s.add(r.data.sliced(7));
            const quint8 flags = s.u8();
            m_sheets.push_back({s.chars(count, flags & 0x01), offset});
            continue;
        }
        case Sst: {
            SegmentReader s;
            s.add(r.data);
            // Takes in every CONTINUE that follows before any string is read, since a string may
            // begin in one record and end in another. The size of the record does not matter to
            // the outer loop, as the reader has already moved on.
            while (reader.peekType() == Continue && reader.next(r))
                s.add(r.data);
            // The first count is the number of uses in the workbook and is not needed; the second
            // is the number of distinct strings.
            s.u32();
            const quint32 unique = s.u32();
            try {
                // Strings are added in file order because LABELSST cells refer to them by
                // position. The declared count is only an upper limit: when the data ends earlier,
                // on a string boundary, the loop stops without an error.
                for (quint32 i = 0; i < unique && !s.atEnd(); ++i)
                    m_sst.add(s.unicodeString());
            } catch (const TooMuchText &e) {
                throw SourceReadError(QStringLiteral("la table des textes partagés dépasse %1 caractères")
                                          .arg(e.limit())
                                          .toStdString());
            }
            continue;
        }
        default:
            continue;
        }
        break;
    }
    // Turns each XF's format into cell flags once, so that reading a cell takes just one lookup. A
    // format code written in the file wins over the built-in meaning of the same number.
    for (int f : xfFormats) {
        const NumberFormatKind kind =
            formats.contains(f) ? numberFormatCodeKind(formats.value(f)) : builtinNumberFormatKind(f);
        m_xfFlags.push_back(static_cast<std::uint8_t>((kind.percent ? SheetStore::Percent : 0) |
                                                      (kind.date ? SheetStore::Date : 0) |
                                                      SheetStore::paddedDigitsFlags(kind.paddedDigits)));
    }
}

std::unique_ptr<SheetStore> XlsWorkbook::readSheet(int index, CellBudget &budget)
{
    // An XF index beyond the table gives no flags, so the cell is read as a plain value instead of
    // failing.
    auto flagsOf = [this](quint16 xf) -> std::uint8_t { return xf < m_xfFlags.size() ? m_xfFlags[xf] : 0; };
    std::vector<PendingCell> cells;
    auto addNumber = [&](quint16 row, quint16 col, quint16 xf, double v, std::uint8_t extra) {
        const std::uint8_t f = flagsOf(xf) | extra;
        // Only numbers with a date format are shifted: in a 1904 workbook a date of 0 becomes
        // 1462, while a plain 100 stays 100. `extra` lets a formula's number add its flag on the
        // same path.
        if (m_date1904 && (f & SheetStore::Date))
            v += Epoch1904Offset;
        cells.push_back({row, col, PendingCell::Kind::Number, f, v, {}});
    };

    // `index` must be in range, as the base class promises. The offset comes from the file; one
    // beyond the stream makes next() return false and ends in the error below.
    RecordReader reader(m_stream, m_sheets[static_cast<size_t>(index)].offset);
    Record r;
    if (!reader.next(r) || r.type != Bof)
        throw SourceReadError("classeur endommagé : la feuille ne commence pas par un enregistrement BOF");
    // Counts nested BOF/EOF pairs. Cells are taken only at depth 1, so the numbers cached inside
    // an embedded chart do not land in the sheet, and the chart's EOF does not end it.
    int depth = 1;
    PendingCell *awaitingString = nullptr;
    while (depth > 0 && reader.next(r)) {
        // The cells wait here before the store charges them: stop as soon
        // as they could not fit.
        if (cells.size() >= budget.left())
            throw TooManyCells(budget.total());
        const QByteArrayView d = r.data;
        switch (r.type) {
        case Bof:
            ++depth; // an embedded chart
            break;
        case Eof:
            --depth;
            break;
        case Number:
            if (depth == 1)
                addNumber(u16At(d, 0), u16At(d, 2), u16At(d, 4), doubleAt(d, 6), 0);
            break;
        case Rk:
            if (depth == 1)
                addNumber(u16At(d, 0), u16At(d, 2), u16At(d, 4), rkValue(u32At(d, 6)), 0);
            break;
        case MulRk: {
            if (depth != 1 || d.size() < 6)
                break;
            const quint16 row = u16At(d, 0);
            const quint16 first = u16At(d, 2);
            // The six bytes outside the pairs are the row, the first column and the last column,
            // two bytes each; a pair is a 2-byte XF and a 4-byte RK. A record of 24 bytes thus
            // holds (24 - 6) / 6 = 3 cells in adjacent columns.
            const qsizetype count = (d.size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i)
                addNumber(row, static_cast<quint16>(first + i), u16At(d, 4 + 6 * i),
                          rkValue(u32At(d, 6 + 6 * i)), 0);
            break;
        }
        case LabelSst: {
            if (depth != 1)
                break;
            const quint32 i = u32At(d, 6);
            cells.push_back({u16At(d, 0), u16At(d, 2), PendingCell::Kind::Text, flagsOf(u16At(d, 4)), 0,
                             m_sst.at(i).toString()});
            break;
        }
        case Label:
        case RString: {
            if (depth != 1)
                break;
            SegmentReader s;
            // The cut is limited to the record's size, so a record shorter than six bytes gives an
            // empty segment or a truncation error from the reader instead of an invalid slice.
            // From here on use `d`, not `r.data`: the loop below overwrites `r`.
            s.add(d.sliced(std::min<qsizetype>(6, d.size())));
            while (reader.peekType() == Continue && reader.next(r))
                s.add(r.data);
            const quint16 count = s.u16();
            const quint8 flags = s.u8();
            cells.push_back({u16At(d, 0), u16At(d, 2), PendingCell::Kind::Text, flagsOf(u16At(d, 4)), 0,
                             s.chars(count, flags & 0x01)});
            break;
        }
        case BoolErr: {
            if (depth != 1 || d.size() < 8)
                break;
            const quint8 value = static_cast<quint8>(d[6]);
            // The last byte tells what the one before it means: an error code when it is not zero,
            // otherwise a Boolean.
            if (d[7])
                cells.push_back({u16At(d, 0), u16At(d, 2), PendingCell::Kind::Error, flagsOf(u16At(d, 4)), 0,
                                 errorText(value)});
            else
                cells.push_back({u16At(d, 0),
                                 u16At(d, 2),
                                 PendingCell::Kind::Boolean,
                                 flagsOf(u16At(d, 4)),
                                 value ? 1.0 : 0.0,
                                 {}});
            break;
        }
        case Formula: {
            if (depth != 1 || d.size() < 14)
                break;
            const quint16 row = u16At(d, 0);
            const quint16 col = u16At(d, 2);
            const quint16 xf = u16At(d, 4);
            const std::uint8_t f = flagsOf(xf) | SheetStore::Formula;
            // The cached result takes bytes 6 to 13. A top half-word of 0xFFFF, which as a double
            // would be a NaN, says that the result is not a number and that byte 6 gives its kind.
            if (u16At(d, 12) != 0xFFFF) {
                addNumber(row, col, xf, doubleAt(d, 6), SheetStore::Formula);
                break;
            }
            switch (static_cast<quint8>(d[6])) {
            case 0: // the text follows in a STRING record
                cells.push_back({row, col, PendingCell::Kind::Text, f, 0, {}});
                // Points into the vector, so it is good only until the next push_back. The
                // `continue` skips the reset at the end of the loop and keeps it for exactly one
                // more record.
                awaitingString = &cells.back();
                continue;
            case 1:
                cells.push_back({row, col, PendingCell::Kind::Boolean, f, d[8] ? 1.0 : 0.0, {}});
                break;
            case 2:
                cells.push_back(
                    {row, col, PendingCell::Kind::Error, f, 0, errorText(static_cast<quint8>(d[8]))});
                break;
            // Other kinds, among them the empty string, which has no STRING record after it, are
            // kept as an empty text so that the formula cell still exists.
            default:
                cells.push_back({row, col, PendingCell::Kind::Text, f, 0, {}});
                break;
            }
            break;
        }
        case String:
            if (awaitingString) {
                SegmentReader s;
                s.add(d);
                while (reader.peekType() == Continue && reader.next(r))
                    s.add(r.data);
                const quint16 count = s.u16();
                const quint8 flags = s.u8();
                awaitingString->text = s.chars(count, flags & 0x01);
            }
            break;
        default:
            break;
        }
        // Clears the pointer after any other record, so that a later STRING cannot write through a
        // pointer that a push_back may have invalidated.
        awaitingString = nullptr;
    }

    // Orders the cells by row, then by column, so that each row is begun just once and rows only
    // go up. The sort is stable: two cells at the same place keep their order in the stream.
    std::stable_sort(cells.begin(), cells.end(), [](const PendingCell &a, const PendingCell &b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // No string pool is passed, unlike in the xlsx reader: shared strings were already turned into
    // text when their cells were read.
    auto store = std::make_unique<SheetStore>(nullptr, &budget);
    int row = -1;
    for (const PendingCell &c : cells) {
        if (c.row != row) {
            row = c.row;
            store->beginRow(row);
        }
        switch (c.kind) {
        case PendingCell::Kind::Number:
            store->addNumber(c.column, c.number, c.flags);
            break;
        case PendingCell::Kind::Text:
            store->addText(c.column, c.text, c.flags);
            break;
        case PendingCell::Kind::Boolean:
            store->addBoolean(c.column, c.number != 0, c.flags);
            break;
        case PendingCell::Kind::Error:
            store->addError(c.column, c.text, c.flags);
            break;
        }
    }
    store->finish();
    return store;
}

} // namespace zelmo::readers
