/*
 * Reads a workbook sheet or a delimited text as numbered records of cells. The constructor opens
 * one of the two and settles the sheet or the delimiter; forEachRecord then walks whichever is
 * open, and headerTexts is a one-record walk through it. Text reading joins lines into records
 * before cutting them into fields, and keeps its position, scratch text and cutter in the object.
 */
#include "importengine/bulkimport/BulkSource.h"

#include "importengine/readers/CellValue.h"
#include "importengine/readers/CsvDelimiter.h"
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/SourceFile.h"
#include "importengine/readers/TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace zelmo::bulk
{

using readers::SourceReadError;

BulkFileType BulkFileTypeFromName(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // The extension alone decides, and Fix is never chosen here.
    return ext == QLatin1String("xls") || ext == QLatin1String("xlsx") ? BulkFileType::Xls
                                                                       : BulkFileType::Csv;
}

QString BulkFileTypeText(BulkFileType type)
{
    switch (type) {
    case BulkFileType::Xls:
        return QStringLiteral("XLS");
    case BulkFileType::Fix:
        return QStringLiteral("FIX");
    case BulkFileType::Csv:
        break;
    }
    return QStringLiteral("CSV");
}

// The match is exact and case-sensitive; any other text, an empty one included, means Csv.
BulkFileType BulkFileTypeFromText(const QString &text)
{
    if (text == QLatin1String("XLS"))
        return BulkFileType::Xls;
    if (text == QLatin1String("FIX"))
        return BulkFileType::Fix;
    return BulkFileType::Csv;
}

QChar ParseBulkDelimiter(const QString &text)
{
    if (text.isEmpty())
        return QChar(0);
    // "$59" gives ";". A lone "$", "$x" or a code outside 1 to 65535 falls through to the last
    // line and gives "$" itself.
    if (text.size() > 1 && text.front() == QLatin1Char('$')) {
        bool ok = false;
        const int code = text.mid(1).toInt(&ok, 10);
        if (ok && code > 0 && code < 0x10000)
            return QChar(char16_t(code));
    }
    return text.front();
}

QString BulkDelimiterText(QChar delimiter)
{
    if (delimiter == QLatin1Char('\t'))
        return QStringLiteral("$09");
    return delimiter.isNull() ? QString() : QString(delimiter);
}

namespace
{

// Opens a text file as a reader of any editor would: a byte-order mark
// decides; without one, UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 (what Windows programs write).
std::unique_ptr<readers::TextSource> openText(const QString &path)
{
    using readers::TextEncoding;
    QFile file(path);
    const QByteArray bytes = readers::openForReading(file).readAll();
    file.close();
    if (bytes.startsWith("\xFF\xFE")) {
        TextEncoding utf16;
        utf16.kind = TextEncoding::Kind::Utf16Le;
        return std::make_unique<readers::FileReadTextSource>(readers::decodeText(bytes, utf16));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        // This decoder gets the bytes after the two-byte mark.
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return std::make_unique<readers::FileReadTextSource>(QString(decoder(bytes.mid(2))));
    }
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a next call. The conversion to QString runs the decoder, which hasError needs; the
    // text itself is thrown away.
    QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(probe(bytes));
    if (!probe.hasError())
        return std::make_unique<readers::FileReadTextSource>(path, TextEncoding{}, false,
                                                             readers::LineRepair::None);
    TextEncoding ansi;
    ansi.kind = TextEncoding::Kind::Windows1252;
    return std::make_unique<readers::FileReadTextSource>(readers::decodeText(bytes, ansi));
}

// Whether a delimited line leaves a double-quoted value open at its end,
// with the quoting rules of the field cutter; `open` is the state at the
// start of the line and the result the state at its end.
bool leavesQuoteOpen(QStringView line, QChar delimiter, bool open)
{
    const QChar quote = QLatin1Char('"');
    // A line that begins inside a quoted value is not at the start of a field, so its first quote
    // can close the value but not open one.
    bool fieldStart = !open;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (open) {
            if (c != quote)
                continue;
            // An open value ends only at a quote followed by the delimiter or the line's end. A
            // doubled quote is skipped as a pair and any other quote is content.
            if (i + 1 == n || line[i + 1] == delimiter)
                open = false;
            else if (line[i + 1] == quote)
                ++i;
        } else if (c == quote && fieldStart) {
            // Only a quote at the start of a field opens a value: with a comma as delimiter, a,"b
            // leaves one open and a"b does not.
            open = true;
        } else if (c == delimiter) {
            fieldStart = true;
            continue;
        } else if (c == quote && i + 1 < n && line[i + 1] == quote) {
            ++i;
        }
        fieldStart = false;
    }
    return open;
}

} // namespace

// A missing text file, or type Fix, leaves both readers null, and forEachRecord then delivers
// nothing. A workbook path is not tested for existence first.
BulkSource::BulkSource(const QString &path, const BulkSourceOptions &options) : m_options(options)
{
    if (options.type == BulkFileType::Xls)
        openWorkbookFile(path);
    else if (options.type == BulkFileType::Csv && QFileInfo::exists(path))
        openTextFile(path);
}

BulkSource::~BulkSource() = default;

void BulkSource::openWorkbookFile(const QString &path)
{
    m_workbook = readers::openWorkbook(path);
    for (int i = 0; i < m_workbook->sheetCount(); ++i)
        m_sheetNames << m_workbook->sheetName(i);
    if (m_sheetNames.isEmpty())
        return;
    // indexOf returns -1 for an unknown name, which max turns into the first sheet. With no sheets
    // at all the index stays -1.
    m_sheetIndex = std::max(0, static_cast<int>(m_sheetNames.indexOf(m_options.sheetName)));
}

void BulkSource::openTextFile(const QString &path)
{
    m_text = openText(path);
    m_delimiter = ParseBulkDelimiter(m_options.delimiter);
    if (m_delimiter.isNull()) {
        QString scratch;
        // Detection sees only the first physical line, whatever line holds the header, and runs
        // only when the options give no delimiter.
        const QString first = m_text->lineView(0, scratch).toString();
        m_delimiter = readers::DetectCsvDelimiter(first, QStringLiteral(",;\t:|"));
        // A single column: any delimiter reads it whole.
        if (m_delimiter.isNull())
            m_delimiter = QLatin1Char(',');
    }
}

QString BulkSource::sheetName() const
{
    return m_sheetIndex >= 0 ? m_sheetNames.at(m_sheetIndex) : QString();
}

QString BulkSource::delimiterText() const
{
    return m_text ? BulkDelimiterText(m_delimiter) : QString();
}

QStringList BulkSource::headerTexts()
{
    QStringList out;
    if (m_options.headerLine < 1)
        return out;
    forEachRecord(m_options.headerLine, m_options.headerLine,
                  [&](int, const std::vector<QStringView> &cells) {
                      // The views end with this call, so the texts are copied.
                      for (const QStringView c : cells)
                          out << c.toString();
                      return false;
                  });
    return out;
}

// The next record of the text: one line, or several when a quoted value
// holds line breaks (joined by LF). False at the end.
bool BulkSource::nextTextRecord(QString &record)
{
    // The position may advance by several lines: 1,"a followed by b",2 is one record, and from
    // there on record numbers lag behind line numbers.
    const int count = m_text->lineCount();
    if (m_nextLine >= count)
        return false;
    QStringView line = m_text->lineView(m_nextLine++, m_scratch);
    bool open = leavesQuoteOpen(line, m_delimiter, false);
    if (!open) {
        record = line.toString();
    } else {
        record = line.toString();
        // A quote that is never closed takes in all remaining lines, which come back as one
        // record.
        while (open && m_nextLine < count) {
            line = m_text->lineView(m_nextLine++, m_scratch);
            record += QLatin1Char('\n');
            record += line;
            open = leavesQuoteOpen(line, m_delimiter, true);
        }
    }
    // Runs on the joined record, before it is cut: "a;b" becomes a;b and then yields two fields.
    // The size test keeps a single quote character from serving as both ends.
    if (m_options.unquote && record.size() > 1 && record.startsWith(QLatin1Char('"')) &&
        record.endsWith(QLatin1Char('"')))
        record = record.mid(1, record.size() - 2);
    return true;
}

void BulkSource::forEachRecord(int first, int last, const RowHandler &onRow)
{
    std::vector<QStringView> cells;
    if (m_workbook && m_sheetIndex >= 0) {
        const readers::SheetStore &sheet = m_workbook->sheet(m_sheetIndex);
        // Sheet rows count from 0 and records from 1, so a last record of 5 stops at row 4, or
        // earlier where the sheet ends.
        int lastRow = sheet.lastRow();
        if (last >= 1)
            lastRow = std::min(lastRow, last - 1);
        const int columns = sheet.lastColumn() + 1;
        // Owns the strings that the views in cells point to. It is sized once and overwritten row
        // by row, so a view must not be kept after onRow returns.
        std::vector<QString> texts(static_cast<size_t>(std::max(columns, 0)));
        readers::CellValue cell;
        for (int row = std::max(first, 1) - 1; row <= lastRow; ++row) {
            cells.clear();
            for (int c = 0; c < columns; ++c) {
                // A cell the sheet does not have becomes an empty text, so each record of a sheet
                // has the same number of cells.
                texts[size_t(c)] = sheet.cell(row, c, cell) ? cell.toText().trimmed() : QString();
                cells.push_back(texts[size_t(c)]);
            }
            if (!onRow(row + 1, cells))
                return;
        }
        return;
    }
    if (!m_text)
        return;
    // Each call starts again from the top, so the header can be read before the rows. The position
    // is shared, so onRow must not start another walk over the same text.
    m_nextLine = 0;
    QString record;
    const QChar quote = QLatin1Char('"');
    for (int number = 1; last < 1 || number <= last; ++number) {
        if (!nextTextRecord(record))
            return;
        // Earlier records are still read and joined, because a record's first line is known only
        // after the quotes before it have been followed.
        if (number < first)
            continue;
        m_cutter.cut(record, m_delimiter, quote);
        cells.clear();
        for (qsizetype i = 0; i < m_cutter.count(); ++i)
            cells.push_back(m_cutter.field(i));
        if (!onRow(number, cells))
            return;
    }
}

} // namespace zelmo::bulk
