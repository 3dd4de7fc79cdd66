/*
 * Reads the content.xml of a spreadsheet in one pass and fills one SheetStore per table element.
 * The constructor pulls the zip part in chunks through an expat parser, whose events reach a
 * ContentHandler. The handler gathers a cell's attributes and text, queues the finished cell for
 * its row, and hands the queue to the store when the row ends, since by then it is known whether
 * the row is blank. The stores share the workbook's cell budget, so a large sheet leaves less for
 * the next. After construction nothing more is read: sheet() hands out a store already filled.
 */
#include "importengine/readers/OdsWorkbook.h"

#include "importengine/readers/ExpatParser.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/ZipArchive.h"

#include "appcore/core/DateTimeValue.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <cstring>
#include <string>

namespace zelmo::readers
{

namespace
{

// from_chars ignores the locale, and the whole text must be used up: "12.5" gives 12.5, while
// "12,5", an empty text or a missing attribute gives false.
bool parseDouble(const char *v, double &out)
{
    if (!v)
        return false;
    const char *last = v + std::strlen(v);
    // from_chars takes a minus sign but no plus sign.
    if (*v == '+')
        ++v;
    const auto result = std::from_chars(v, last, out);
    return result.ec == std::errc() && result.ptr == last;
}

// Gives 1 when the attribute is missing, unreadable, zero, negative or too large for a long, so
// that callers can count on at least one.
long repeatCount(const XML_Char **attrs, std::string_view name)
{
    const char *v = xmlAttribute(attrs, name);
    if (!v)
        return 1;
    long n = 0;
    const auto result = std::from_chars(v, v + std::strlen(v), n);
    return result.ec == std::errc() && n > 0 ? n : 1;
}

// "PT10H30M00S" as a fraction of a day.
double parseDuration(const char *v)
{
    static const QRegularExpression re(
        QStringLiteral("^-?P(?:(\\d+)D)?T?(?:(\\d+)H)?(?:(\\d+)M)?(?:([\\d.]+)S)?$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(v));
    if (!m.hasMatch())
        return 0;
    return m.captured(1).toDouble() + m.captured(2).toDouble() / 24.0 + m.captured(3).toDouble() / 1440.0 +
           m.captured(4).toDouble() / 86400.0;
}

struct ContentHandler {
    ContentHandler(QStringList &n, std::vector<std::unique_ptr<SheetStore>> &s, CellBudget &b)
        : names(n), sheets(s), budget(b)
    {
    }
    QStringList &names;
    std::vector<std::unique_ptr<SheetStore>> &sheets;
    CellBudget &budget;

    // The table being read, null before its start and after its end. The stores are held by
    // unique_ptr, so this pointer stays good when the vector grows.
    SheetStore *sheet = nullptr;
    int row = 0;    // next row number of the sheet
    int column = 0; // next column number of the row
    long rowRepeat = 1;
    int rowFirst = 0;
    bool rowHasValue = false;

    // The cell being read.
    bool inCell = false;
    long cellRepeat = 1;
    enum class Type {
        None,
        Float,
        Percent,
        Date,
        Time,
        Boolean,
        String,
        Error,
        Uncomputed
    } type = Type::None;
    // A serial date for Date, a fraction of a day for Time, 1 or 0 for Boolean.
    double number = 0;
    bool formula = false;
    int paragraphs = 0;
    int textDepth = 0; // inside text:p
    int noteDepth = 0; // annotations are no part of the value
    std::string chars;
    std::string stringValue;
    bool hasStringValue = false;

    struct PendingCell {
        int column;
        long repeat;
        Type type;
        double number;
        bool formula;
        QString text;
    };
    // Cells wait here until the row ends, so that a blank row never reaches the store.
    std::vector<PendingCell> rowCells;

    void startElement(std::string_view name, const XML_Char **attrs)
    {
        // Elements inside an annotation are only counted, so that endElement knows which end tag
        // closes the annotation itself: a paragraph in it goes from 1 to 2 and back.
        if (noteDepth > 0) {
            ++noteDepth;
            return;
        }
        if (name == "table") {
            const char *n = xmlAttribute(attrs, "name");
            names.append(QString::fromUtf8(n ? n : ""));
            sheets.push_back(std::make_unique<SheetStore>(nullptr, &budget));
            sheet = sheets.back().get();
            row = 0;
        } else if (!sheet) {
            return;
        } else if (name == "table-row") {
            rowRepeat = repeatCount(attrs, "number-rows-repeated");
            rowFirst = row;
            column = 0;
            rowCells.clear();
        } else if (name == "table-cell" || name == "covered-table-cell") {
            startCell(attrs);
        } else if (name == "annotation") {
            noteDepth = 1;
        } else if (!inCell) {
            return;
        } else if (name == "p") {
            // Paragraphs after the first start on a new line: "a" and "b" read as "a\nb".
            if (paragraphs++ > 0)
                appendCapped(chars, 1, '\n');
            ++textDepth;
        } else if (textDepth > 0 && name == "s") {
            appendCapped(chars, static_cast<size_t>(std::min<long>(repeatCount(attrs, "c"), 1000)), ' ');
        } else if (textDepth > 0 && name == "tab") {
            appendCapped(chars, 1, '\t');
        } else if (textDepth > 0 && name == "line-break") {
            appendCapped(chars, 1, '\n');
        }
    }

    void startCell(const XML_Char **attrs)
    {
        inCell = true;
        cellRepeat = repeatCount(attrs, "number-columns-repeated");
        type = Type::None;
        number = 0;
        formula = xmlAttribute(attrs, "formula") != nullptr;
        paragraphs = 0;
        chars.clear();
        // stringValue keeps its old content, so it may be read only while this flag is set.
        hasStringValue = false;
        const char *vt = xmlQualifiedAttribute(attrs, "office:value-type");
        if (!vt)
            vt = xmlAttribute(attrs, "value-type");
        if (!vt)
            return;
        const std::string_view t(vt);
        if (t == "float" || t == "currency" || t == "percentage") {
            type = t == "percentage" ? Type::Percent : Type::Float;
            // A value that does not parse turns the cell into an error rather than a 0 that would
            // pass for data.
            if (!parseDouble(xmlAttribute(attrs, "value"), number))
                type = Type::Error;
        } else if (t == "date") {
            const char *v = xmlAttribute(attrs, "date-value");
            // The date with a time is tried first, so that "2024-03-05T12:00:00" keeps its half
            // day; the plain date is the fallback.
            const QDateTime dt = QDateTime::fromString(QString::fromLatin1(v ? v : ""), Qt::ISODate);
            const QDate d = QDate::fromString(QString::fromLatin1(v ? v : ""), Qt::ISODate);
            type = Type::Date;
            if (dt.isValid())
                number = datetime::fromDateTime(dt);
            else if (d.isValid())
                number = datetime::fromDate(d);
            else
                type = Type::Error;
        } else if (t == "time") {
            type = Type::Time;
            number = parseDuration(xmlAttribute(attrs, "time-value"));
        } else if (t == "boolean") {
            type = Type::Boolean;
            const char *v = xmlAttribute(attrs, "boolean-value");
            number = v && std::strcmp(v, "true") == 0 ? 1 : 0;
        } else if (t == "string") {
            type = Type::String;
            // This attribute wins over the paragraphs shown in the cell, which endCell uses when
            // it is absent.
            if (const char *v = xmlAttribute(attrs, "string-value")) {
                stringValue = v;
                hasStringValue = true;
            }
        } else if (t == "error") {
            type = Type::Error;
        }
    }

    void endElement(std::string_view name)
    {
        if (noteDepth > 0) {
            --noteDepth;
            return;
        }
        if (!sheet)
            return;
        if (name == "p") {
            --textDepth;
        } else if (name == "table-cell" || name == "covered-table-cell") {
            endCell();
        } else if (name == "table-row") {
            endRow();
        } else if (name == "table") {
            // Makes the store readable. With the pointer cleared, elements outside a table are
            // ignored and a later failure names no sheet.
            sheet->finish();
            sheet = nullptr;
        }
    }

    void endCell()
    {
        inCell = false;
        Type t = type;
        if (t == Type::None && !chars.empty())
            t = Type::String; // a cell with text but no value type still shows that text
        if (t == Type::None && formula)
            t = Type::Uncomputed; // a formula saved without its value
        if (t != Type::None) {
            QString s;
            if (t == Type::String || t == Type::Error)
                s = QString::fromUtf8(hasStringValue ? stringValue : chars);
            rowCells.push_back({column, cellRepeat, t, number, formula, s});
        }
        // A blank cell is not queued but still moves the column on. The column stops at
        // MaxColumns, where the store drops whatever follows.
        column = static_cast<int>(std::min<long>(column + cellRepeat, SheetStore::MaxColumns));
    }

    void endRow()
    {
        // The first row past the repeats: a row at 5 repeated 3 times ends at 8, so the store gets
        // row 5 and two repeats, and the next row is 8.
        const long end = std::min<long>(rowFirst + rowRepeat, SheetStore::MaxRows);
        // Blank rows, often repeated a million times to fill the sheet, are
        // only counted; a repeated row or cell holding a value is stored once.
        if (!rowCells.empty() && sheet->beginRow(rowFirst)) {
            for (const PendingCell &c : rowCells)
                addCell(c);
            sheet->repeatRow(static_cast<int>(end - rowFirst - 1));
        }
        row = static_cast<int>(end);
    }

    void addCell(const PendingCell &c)
    {
        const std::uint8_t f = c.formula ? SheetStore::Formula : 0;
        const int col = c.column;
        // Brings the count into the range of an int; the store then cuts it to the columns left
        // after this one.
        const int span = static_cast<int>(std::min<long>(c.repeat, SheetStore::MaxColumns));
        switch (c.type) {
        case Type::Float:
            sheet->addNumber(col, c.number, f, span);
            break;
        case Type::Percent:
            sheet->addNumber(col, c.number, f | SheetStore::Percent, span);
            break;
        case Type::Date:
        case Type::Time:
            sheet->addNumber(col, c.number, f | SheetStore::Date, span);
            break;
        case Type::Boolean:
            sheet->addBoolean(col, c.number != 0, f, span);
            break;
        case Type::String:
            sheet->addText(col, c.text, f, span);
            break;
        case Type::Error:
            sheet->addError(col, c.text.isEmpty() ? QStringLiteral("#VALUE!") : c.text, f, span);
            break;
        case Type::Uncomputed:
            // The empty code keeps a formula without a value apart from a real error, whose text
            // is never empty here.
            sheet->addError(col, QStringView(), f, span);
            break;
        case Type::None:
            break;
        }
    }

    void text(const char *s, int len)
    {
        // expat may deliver one text in several pieces, so each is appended. Text outside a
        // paragraph, such as indentation between elements, is left out.
        if (inCell && textDepth > 0 && noteDepth == 0)
            appendCapped(chars, s, static_cast<size_t>(len));
    }
};

} // namespace

OdsWorkbook::OdsWorkbook(const QString &path) : m_path(path)
{
    const QString part = QStringLiteral("content.xml");
    ContentHandler handler(m_names, m_sheets, m_budget);
    ExpatParser<ContentHandler> parser(handler);
    // A spent cell budget or text pool also arrives here as a SourceReadError, thrown by a store
    // while the handler runs, and leaves with the file's name added.
    try {
        ZipArchive zip(path);
        const bool found = zip.stream(part, [&](const char *data, std::size_t size) {
            if (!parser.feed(data, size, false))
                throw invalidXmlPart(part, QString::fromStdString(parser.errorWithPlace()));
        });
        if (!found)
            throw missingPart(part);
        // The closing call tells expat that no more data comes, so that a document cut short is
        // reported instead of passing as a shorter one.
        if (!parser.feed(nullptr, 0, true))
            throw invalidXmlPart(part, QString::fromStdString(parser.errorWithPlace()));
    } catch (const SourceReadError &e) {
        // Every sheet is in content.xml: the one being read when it failed is named.
        throw WorkbookReadError(path, handler.sheet ? m_names.value(m_names.size() - 1) : QString(),
                                QString::fromUtf8(e.what()));
    }
    for (auto &s : m_sheets)
        s->finish();
}

// The store belongs to the workbook, so the reference lasts no longer than the workbook does. The
// message counts sheets from 1.
const SheetStore &OdsWorkbook::sheet(int index)
{
    if (index < 0 || index >= sheetCount())
        throw WorkbookReadError(m_path, {}, QStringLiteral("pas de feuille n° %1").arg(index + 1));
    return *m_sheets[static_cast<size_t>(index)];
}

} // namespace zelmo::readers
