/*
 * Reads the cells of an xlsx workbook, a zip of XML parts, into a SheetStore. The constructor
 * loads the small parts as pugixml trees to get the sheet list, the 1904 setting and one set of
 * flags per cell style, and streams the shared strings into a pool. Reading a sheet then streams
 * its part through expat into SheetHandler, which gathers one cell at a time and hands it to the
 * store. Those flags and that pool must be complete before a sheet is read. All sheet readings
 * draw on one allowance of XML bytes, besides the cell budget.
 */
#include "importengine/readers/XlsxWorkbook.h"

#include "importengine/readers/ExpatParser.h"
#include "importengine/readers/NumberFormat.h"
#include "importengine/readers/TextSource.h"

#include "appcore/core/DateTimeValue.h"

#include <QDateTime>
#include <QHash>

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <string>

namespace zelmo::readers
{

namespace
{

// Days between the 1904 and the 1900 date systems.
constexpr double Epoch1904Offset = 1462.0;

// Loads a whole part as a tree, which suits small parts. Without `required`, an empty read gives
// an empty document: its nodes are null and pugixml lets callers search them and find nothing, so
// they need no test of their own. Malformed XML throws in either case.
pugi::xml_document parsePart(const ZipArchive &zip, const QString &name, bool required)
{
    pugi::xml_document doc;
    const QByteArray bytes = zip.read(name);
    if (bytes.isEmpty()) {
        if (required)
            throw missingPart(name);
        return doc;
    }
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!result)
        throw invalidXmlPart(name, QStringLiteral("%1 (position %2)")
                                       .arg(QString::fromUtf8(result.description()))
                                       .arg(static_cast<qint64>(result.offset)));
    return doc;
}

std::string_view localOf(const char *name)
{
    return xmlLocalName(name);
}

// Children whose local name is `name`, whatever their prefix.
template <class F> void forEachChild(const pugi::xml_node &node, std::string_view name, F f)
{
    for (pugi::xml_node child : node.children())
        if (localOf(child.name()) == name)
            f(child);
}

// Gives a null node when there is no match; pugixml accepts further calls on it, so lookups can be
// chained without checks.
pugi::xml_node firstChild(const pugi::xml_node &node, std::string_view name)
{
    for (pugi::xml_node child : node.children())
        if (localOf(child.name()) == name)
            return child;
    return {};
}

// Turns a relationship's target into a part name without a leading slash, relative to the folder
// of `base`. From xl/workbook.xml, "worksheets/sheet1.xml" gives xl/worksheets/sheet1.xml,
// "../custom/a.xml" gives custom/a.xml, and "/xl/a.xml" gives xl/a.xml.
QString resolveTarget(const QString &base, QString target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString dir = base.left(base.lastIndexOf(u'/') + 1);
    while (target.startsWith(QLatin1String("../"))) {
        target = target.mid(3);
        // The search starts before the folder's own trailing slash, at size - 2, so it finds the
        // parent's slash: "xl/sub/" becomes "xl/", and "xl/" becomes empty.
        dir = dir.left(dir.lastIndexOf(u'/', dir.size() - 2) + 1);
    }
    return dir + target;
}

// XML Booleans may be written either way; a missing attribute or another spelling such as "TRUE"
// counts as false.
bool isTrue(const char *v)
{
    return v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
}

// "AB12" -> column 27 (0-based) and row 11; -1 for what is missing.
void parseCellRef(const char *ref, int &column, int &row)
{
    int c = 0;
    const char *p = ref;
    while (*p >= 'A' && *p <= 'Z') {
        // Letters are digits from 1 to 26, not from 0 to 25, so AB is 1 * 26 + 2 = 28, one more
        // than its 0-based column.
        c = c * 26 + (*p - 'A' + 1);
        // Stops on the first value past the limit, long before an int could overflow on an endless
        // run of letters. The column returned is then out of range, and the row is -1 because no
        // digit is reached.
        if (c > SheetStore::MaxColumns)
            break;
        ++p;
    }
    int r = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        r = r * 10 + (*p - '0');
        digits = true;
        if (r > SheetStore::MaxRows)
            break;
        ++p;
    }
    column = c > 0 ? c - 1 : -1;
    // Rows are numbered from 1 in the file, so a row of 0 counts as missing.
    row = digits && r > 0 ? r - 1 : -1;
}

// Needs the text to be a number to its very end: "12abc" fails. from_chars ignores the locale, so
// the decimal separator stays a point, but it accepts neither leading blanks nor a plus sign,
// which are stepped over first.
bool parseDouble(const std::string &text, double &out)
{
    const char *first = text.data();
    const char *last = first + text.size();
    while (first < last && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r'))
        ++first;
    if (first < last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr == last;
}

// Looser than parseDouble: digits followed by other characters still count, so "12abc" gives 12. A
// null, a text that does not start with a number and an overflow give the fallback.
int parseInt(const char *v, int fallback)
{
    if (!v)
        return fallback;
    int out = 0;
    const auto result = std::from_chars(v, v + std::strlen(v), out);
    return result.ec == std::errc() ? out : fallback;
}

// Shared strings: the text of each <si>, rich runs joined, phonetic runs left out.
struct SharedStringsHandler {
    explicit SharedStringsHandler(StringPool &p) : pool(p) {}
    StringPool &pool;
    std::string chars;
    QString decoded;
    // A depth: while it is above zero, <t> elements belong to a reading aid and are not part of
    // the string.
    int phonetic = 0;
    bool inT = false;

    void startElement(std::string_view name, const XML_Char **)
    {
        // The buffer is emptied per <si>, not per <t>, which is what joins the rich runs of one
        // string.
        if (name == "si")
            chars.clear();
        else if (name == "rPh")
            ++phonetic;
        else if (name == "t" && phonetic == 0)
            inT = true;
    }
    void endElement(std::string_view name)
    {
        if (name == "t") {
            inT = false;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "si") {
            decoded = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
            // An <si> without text is added too, as an empty string: cells refer to strings by
            // position, and a skipped entry would shift all those after it.
            pool.add(decoded);
        }
    }
    void text(const char *s, int len)
    {
        // Expat may deliver one text in several pieces, so each is appended, never assigned.
        if (inT)
            appendCapped(chars, s, static_cast<size_t>(len));
    }
};

// Follows the sheet's elements as a small state machine: <row> sets the row, <c> resets the cell's
// state, its children fill `value` and `flags`, and the end of <c> stores the result. Elements
// outside <sheetData> are ignored. It holds references, so the store and the style flags must
// outlive it.
struct SheetHandler {
    SheetHandler(SheetStore &s, const std::vector<std::uint8_t> &f, bool d1904)
        : store(s), styleFlags(f), date1904(d1904)
    {
    }
    SheetStore &store;
    const std::vector<std::uint8_t> &styleFlags;
    bool date1904;

    // The current 0-based row, or -1 when none is open or the store has refused it; cells are
    // dropped while it is -1.
    int row = -1;
    int column = -1;
    bool inSheetData = false;
    bool inCell = false;
    // True only inside an element whose text belongs to the cell's value, so that formula text and
    // blanks between elements stay out of it.
    bool capture = false;
    int inlineDepth = 0;
    int phonetic = 0;
    char type = 'n'; // n, s (shared), S (formula string), i (inline), b, e, d
    std::uint8_t flags = 0;
    bool sawValue = false; // the cell has a <v>
    std::string value;
    QString decoded;

    void startElement(std::string_view name, const XML_Char **attrs)
    {
        if (!inSheetData) {
            if (name == "sheetData")
                inSheetData = true;
            return;
        }
        if (name == "c") {
            inCell = true;
            sawValue = false;
            value.clear();
            int r = -1;
            int c = -1;
            if (const char *ref = xmlAttribute(attrs, "r"))
                parseCellRef(ref, c, r);
            // A cell without a reference goes just right of the one before; since <row> resets the
            // column to -1, the first such cell lands in column 0. The row part of a reference is
            // not used: the enclosing <row> decides.
            column = c >= 0 ? c : column + 1;
            const char *t = xmlAttribute(attrs, "t");
            // A missing or unknown type is read as a number.
            type = 'n';
            if (t) {
                const std::string_view tv(t);
                if (tv == "s")
                    type = 's';
                else if (tv == "str")
                    type = 'S';
                else if (tv == "inlineStr")
                    type = 'i';
                else if (tv == "b")
                    type = 'b';
                else if (tv == "e")
                    type = 'e';
                else if (tv == "d")
                    type = 'd';
            }
            // Without an `s` attribute the cell takes style 0. An index outside the table gives no
            // flags rather than an error.
            const int style = parseInt(xmlAttribute(attrs, "s"), 0);
            flags = style >= 0 && static_cast<size_t>(style) < styleFlags.size()
                        ? styleFlags[static_cast<size_t>(style)]
                        : 0;
        } else if (name == "row") {
            const int r = parseInt(xmlAttribute(attrs, "r"), 0);
            const int next = r > 0 ? r - 1 : row + 1;
            row = store.beginRow(next) ? next : -1;
            column = -1;
        } else if (!inCell) {
            return;
        } else if (name == "v") {
            // Noted even when the element is empty, which tells a formula whose result is an empty
            // text from one that has no stored result.
            capture = inlineDepth == 0;
            sawValue = sawValue || capture;
        } else if (name == "f") {
            // Added to the style's flags set when <c> opened, since <f> is a child of the cell.
            flags |= SheetStore::Formula;
        } else if (name == "is") {
            ++inlineDepth;
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && inlineDepth > 0 && phonetic == 0) {
            // The text of each run goes on at the end of `value`, which is cleared only at the
            // next <c>, so the runs of an inline string are joined.
            capture = true;
        }
    }

    void endElement(std::string_view name)
    {
        if (!inSheetData)
            return;
        if (name == "v" || name == "t") {
            capture = false;
        } else if (name == "is") {
            --inlineDepth;
        } else if (name == "rPh") {
            --phonetic;
        } else if (name == "c") {
            inCell = false;
            if (row >= 0)
                storeCell();
        } else if (name == "sheetData") {
            inSheetData = false;
        }
    }

    void text(const char *s, int len)
    {
        if (capture)
            appendCapped(value, s, static_cast<size_t>(len));
    }

    // Runs at the end of <c>, when type, flags and value are all known. The first test takes out
    // formulas without a stored result, kept as an error with an empty text; inline strings are
    // exempt because their text does not come from a <v>.
    void storeCell()
    {
        const std::uint8_t f = flags;
        // A formula the writing program never computed has no value to read.
        if ((f & SheetStore::Formula) && !sawValue && type != 'i') {
            store.addError(column, QStringView(), f);
            return;
        }
        switch (type) {
        case 's': {
            double index = 0;
            // The range is checked before the cast, since converting a double that does not fit in
            // 32 bits is undefined. An index that is not a number, negative or too large becomes
            // #REF!, while an empty value stores no cell.
            if (parseDouble(value, index) && index >= 0 && index < 4294967295.0)
                store.addSharedText(column, static_cast<std::uint32_t>(index), f);
            else if (!value.empty())
                store.addError(column, u"#REF!", f);
            return;
        }
        case 'S':
        case 'i':
            decoded = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            store.addText(column, decoded, f);
            return;
        // Any value but "1" and "true" is stored as false, an empty one included.
        case 'b':
            store.addBoolean(column, value == "1" || value == "true", f);
            return;
        case 'e':
            decoded = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
            store.addError(column, decoded, f);
            return;
        case 'd': {
            const QDateTime dt = QDateTime::fromString(
                QString::fromLatin1(value.data(), static_cast<qsizetype>(value.size())), Qt::ISODate);
            // The cell is marked as a date whatever its style says. It also returns before the
            // 1904 shift, which is for serial numbers: an ISO text names the day itself.
            if (dt.isValid())
                store.addNumber(column, datetime::fromDateTime(dt), f | SheetStore::Date);
            else
                store.addError(column, u"#VALUE!", f);
            return;
        }
        default:
            break;
        }
        if (value.empty())
            return; // a styled cell without a value holds nothing
        double number = 0;
        if (!parseDouble(value, number)) {
            store.addError(column, u"#VALUE!", f);
            return;
        }
        // Only cells with a date style move: in a 1904 workbook a date of 0 becomes 1462, while a
        // plain 100 stays 100.
        if (date1904 && (f & SheetStore::Date))
            number += Epoch1904Offset;
        store.addNumber(column, number, f);
    }
};

} // namespace

// The archive is opened in the initializer list, as the three steps all read from it.
// readWorkbook() goes first, so a package that is not a workbook is refused before its shared
// strings are streamed.
XlsxWorkbook::XlsxWorkbook(const QString &path) : OneSheetAtATimeWorkbook(path), m_zip(path)
{
    readWorkbook();
    readStyles();
    readSharedStrings();
}

void XlsxWorkbook::readWorkbook()
{
    // The usual place, used when the package's relationships are absent or name no main document.
    // Matching only the end of the type below accepts the different namespace prefixes in use for
    // it.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const pugi::xml_document rootRels = parsePart(m_zip, QStringLiteral("_rels/.rels"), false);
    forEachChild(rootRels.first_child(), "Relationship", [&](const pugi::xml_node &rel) {
        const QString type = QString::fromUtf8(rel.attribute("Type").value());
        if (type.endsWith(QLatin1String("/officeDocument")))
            workbookPart = resolveTarget(QString(), QString::fromUtf8(rel.attribute("Target").value()));
    });

    const pugi::xml_document workbook = parsePart(m_zip, workbookPart, true);
    // The first child is the root element, because pugixml's default parsing drops the XML
    // declaration and comments.
    const pugi::xml_node root = workbook.first_child();
    if (localOf(root.name()) != "workbook")
        throw SourceReadError(
            QStringLiteral("la partie %1 ne décrit pas un classeur").arg(workbookPart).toStdString());
    m_date1904 = isTrue(firstChild(root, "workbookPr").attribute("date1904").value());

    // A part's relationships sit in a _rels folder beside it: for xl/workbook.xml that is
    // xl/_rels/workbook.xml.rels.
    const QString relsPart = workbookPart.left(workbookPart.lastIndexOf(u'/') + 1) +
                             QStringLiteral("_rels/") + workbookPart.mid(workbookPart.lastIndexOf(u'/') + 1) +
                             QStringLiteral(".rels");
    QHash<QString, QString> targets;
    const pugi::xml_document rels = parsePart(m_zip, relsPart, false);
    forEachChild(rels.first_child(), "Relationship", [&](const pugi::xml_node &rel) {
        targets.insert(QString::fromUtf8(rel.attribute("Id").value()),
                       resolveTarget(workbookPart, QString::fromUtf8(rel.attribute("Target").value())));
    });

    forEachChild(firstChild(root, "sheets"), "sheet", [&](const pugi::xml_node &sheet) {
        QString id;
        // The relationship id is a prefixed attribute, usually r:id, whose prefix the file may
        // choose, so it is found by its local name. The unrelated sheetId attribute does not
        // match.
        for (pugi::xml_attribute a : sheet.attributes())
            if (localOf(a.name()) == "id")
                id = QString::fromUtf8(a.value());
        const QString name = QString::fromUtf8(sheet.attribute("name").value());
        const QString part = targets.value(id);
        // Two sheets over one part would read it twice: a small file could
        // then ask for the same huge part hundreds of times.
        if (const qsizetype earlier = m_sheetParts.indexOf(part); earlier >= 0 && !part.isEmpty())
            throw SourceReadError(QStringLiteral("les feuilles « %1 » et « %2 » désignent la même partie %3")
                                      .arg(m_sheetNames.at(earlier), name, part)
                                      .toStdString());
        // Names and parts are added together so that one index serves both lists. A sheet whose
        // relationship is unknown is kept with an empty part, which the duplicate test above lets
        // through.
        m_sheetNames.append(name);
        m_sheetParts.append(part);
    });
}

void XlsxWorkbook::readStyles()
{
    const pugi::xml_document styles = parsePart(m_zip, QStringLiteral("xl/styles.xml"), false);
    const pugi::xml_node root = styles.first_child();
    QHash<int, NumberFormatKind> custom;
    forEachChild(firstChild(root, "numFmts"), "numFmt", [&](const pugi::xml_node &fmt) {
        custom.insert(fmt.attribute("numFmtId").as_int(),
                      numberFormatCodeKind(QString::fromUtf8(fmt.attribute("formatCode").value())));
    });
    forEachChild(firstChild(root, "cellXfs"), "xf", [&](const pugi::xml_node &xf) {
        // The position of an <xf> in cellXfs is the number a cell's `s` attribute gives, so each
        // adds one entry. A code defined in the file wins over the built-in meaning of the same
        // id.
        const int id = xf.attribute("numFmtId").as_int();
        const NumberFormatKind kind = custom.contains(id) ? custom.value(id) : builtinNumberFormatKind(id);
        m_styleFlags.push_back(static_cast<std::uint8_t>((kind.percent ? SheetStore::Percent : 0) |
                                                         (kind.date ? SheetStore::Date : 0) |
                                                         SheetStore::paddedDigitsFlags(kind.paddedDigits)));
    });
}

void XlsxWorkbook::readSharedStrings()
{
    const QString part = QStringLiteral("xl/sharedStrings.xml");
    SharedStringsHandler handler(m_sharedStrings);
    ExpatParser<SharedStringsHandler> parser(handler);
    try {
        // The part is fed to the parser piece by piece and never held whole. When it does not
        // exist the pool stays empty, which is no error: a workbook without shared text need not
        // have it.
        const bool found = m_zip.stream(part, [&](const char *data, std::size_t size) {
            if (!parser.feed(data, size, false))
                throw invalidXmlPart(part, QString::fromStdString(parser.errorWithPlace()));
        });
        // The last, empty call tells the parser that the input is over; without it a document cut
        // short would pass for complete.
        if (found && !parser.feed(nullptr, 0, true))
            throw invalidXmlPart(part, QString::fromStdString(parser.errorWithPlace()));
    } catch (const TooMuchText &e) {
        throw SourceReadError(QStringLiteral("la table des textes partagés (%1) dépasse %2 caractères")
                                  .arg(part)
                                  .arg(e.limit())
                                  .toStdString());
    }
}

std::unique_ptr<SheetStore> XlsxWorkbook::readSheet(int index, CellBudget &budget)
{
    // The store gets the pool's address because cells of type `s` hand it an index and not a text.
    auto store = std::make_unique<SheetStore>(&m_sharedStrings, &budget);
    SheetHandler handler(*store, m_styleFlags, m_date1904);
    ExpatParser<SheetHandler> parser(handler);
    const QString part = m_sheetParts.at(index);
    const bool found = m_zip.stream(part, [&](const char *data, std::size_t size) {
        // Blanks and markup fill no cell: the budget on cells does not see them.
        if (size > m_xmlBytesLeft)
            throw SourceReadError(QStringLiteral("les feuilles du classeur dépassent %1 octets de XML")
                                      .arg(MaxSheetXmlBytes)
                                      .toStdString());
        // Subtracted only after the test above, so the remainder cannot wrap below zero. What one
        // sheet uses is no longer there for the next.
        m_xmlBytesLeft -= size;
        if (!parser.feed(data, size, false))
            throw invalidXmlPart(part, QString::fromStdString(parser.errorWithPlace()));
    });
    // A sheet that the workbook lists must have its part, unlike the shared strings, which may be
    // absent.
    if (!found)
        throw missingPart(part);
    if (!parser.feed(nullptr, 0, true))
        throw invalidXmlPart(part, QString::fromStdString(parser.errorWithPlace()));
    // Comes after the parser has accepted the end of the document, so a truncated sheet throws and
    // no partly filled store is returned.
    store->finish();
    return store;
}

} // namespace zelmo::readers
