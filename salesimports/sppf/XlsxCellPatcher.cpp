#include "salesimports/sppf/XlsxCellPatcher.h"

#include "appcore/core/TextRoutines.h"

#include <QFile>
#include <QHash>

#include <pugixml.hpp>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

namespace zelmo::salesimports
{

namespace
{

const unsigned ParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;
const unsigned SaveOptions = pugi::format_raw | pugi::format_no_declaration;

// Name of an element without its namespace prefix.
const char *localName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node), name) == 0;
}

pugi::xml_node child(const pugi::xml_node &parent, const char *name)
{
    for (pugi::xml_node c : parent.children())
        if (is(c, name))
            return c;
    return {};
}

// 0-based column of a reference such as "AA12"; -1 when it has no letters.
int columnOfRef(const char *ref)
{
    int column = 0;
    int letters = 0;
    for (; *ref >= 'A' && *ref <= 'Z'; ++ref, ++letters)
        column = column * 26 + (*ref - 'A' + 1);
    return letters ? column - 1 : -1;
}

// Resolves `target` of a relationship of `base` ("xl/workbook.xml").
QString resolveTarget(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'));
    parts.removeLast();
    for (const QString &piece : target.split(QLatin1Char('/'))) {
        if (piece == QLatin1String(".."))
            parts.removeLast();
        else if (piece != QLatin1String("."))
            parts << piece;
    }
    return parts.join(QLatin1Char('/'));
}

std::string serialise(const pugi::xml_document &doc)
{
    std::ostringstream out;
    doc.save(out, "", SaveOptions, pugi::encoding_utf8);
    return out.str();
}

// Children of <font> in the order the format requires.
const char *const FontChildOrder[] = {"b",       "i",      "strike", "condense",  "extend",
                                      "outline", "shadow", "u",      "vertAlign", "sz",
                                      "color",   "name",   "family", "charset",   "scheme"};

int fontChildRank(const pugi::xml_node &node)
{
    for (int i = 0; i < int(std::size(FontChildOrder)); ++i)
        if (is(node, FontChildOrder[i]))
            return i;
    return int(std::size(FontChildOrder));
}

} // namespace

struct XlsxCellPatcher::Impl {
    QString path;
    zip_t *archive = nullptr;
    QString sheetPart;
    QString stylesPart;
    QString sharedPart;
    pugi::xml_document sheet;
    pugi::xml_document styles;
    pugi::xml_document workbook;
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    pugi::xml_node sheetData;
    std::string prefix;                 // namespace prefix of the sheet's elements, with its colon
    std::map<int, pugi::xml_node> rows; // by 1-based row number
    mutable std::vector<QString> shared;
    mutable bool sharedLoaded = false;
    QHash<int, int> redBoldOf; // cell format -> its red bold copy
    bool sheetChanged = false;
    bool stylesChanged = false;
    bool formulaRemoved = false;

    QByteArray read(const QString &name, bool required) const
    {
        const QByteArray encoded = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(archive, encoded.constData(), 0, &st) != 0) {
            if (required)
                throw XlsxPatchError(QStringLiteral("%1 : la partie %2 est absente").arg(path, name));
            return {};
        }
        zip_file_t *file = zip_fopen_index(archive, st.index, 0);
        if (!file)
            throw XlsxPatchError(QStringLiteral("%1 : la partie %2 est illisible").arg(path, name));
        QByteArray bytes;
        bytes.resize(qsizetype(st.size));
        const zip_int64_t got = zip_fread(file, bytes.data(), st.size);
        zip_fclose(file);
        if (got < 0 || zip_uint64_t(got) != st.size)
            throw XlsxPatchError(QStringLiteral("%1 : la partie %2 est endommagée").arg(path, name));
        return bytes;
    }

    void parse(pugi::xml_document &doc, const QString &name) const
    {
        const QByteArray bytes = read(name, true);
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), ParseOptions, pugi::encoding_utf8))
            throw XlsxPatchError(QStringLiteral("%1 : la partie %2 n'est pas du XML valide").arg(path, name));
    }

    void locateParts()
    {
        parse(workbook, workbookPart);
        pugi::xml_document rels;
        parse(rels, QStringLiteral("xl/_rels/workbook.xml.rels"));
        const pugi::xml_node sheets = child(workbook.document_element(), "sheets");
        const pugi::xml_node first = child(sheets, "sheet");
        QString firstId;
        for (pugi::xml_attribute a : first.attributes()) {
            const char *name = a.name();
            const char *colon = std::strchr(name, ':');
            if (colon && std::strcmp(colon + 1, "id") == 0)
                firstId = QString::fromUtf8(a.value());
        }
        if (firstId.isEmpty())
            throw XlsxPatchError(QStringLiteral("%1 : le classeur n'a pas de feuille").arg(path));
        for (pugi::xml_node r : rels.document_element().children()) {
            const QString type = QString::fromUtf8(r.attribute("Type").value());
            const QString target =
                resolveTarget(workbookPart, QString::fromUtf8(r.attribute("Target").value()));
            if (QString::fromUtf8(r.attribute("Id").value()) == firstId)
                sheetPart = target;
            else if (type.endsWith(QLatin1String("/styles")))
                stylesPart = target;
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                sharedPart = target;
        }
        if (sheetPart.isEmpty())
            throw XlsxPatchError(QStringLiteral("%1 : la première feuille est introuvable").arg(path));
    }

    void indexRows()
    {
        const pugi::xml_node worksheet = sheet.document_element();
        const char *rootName = worksheet.name();
        const char *colon = std::strchr(rootName, ':');
        if (colon)
            prefix.assign(rootName, size_t(colon - rootName + 1));
        sheetData = child(worksheet, "sheetData");
        if (!sheetData)
            throw XlsxPatchError(QStringLiteral("%1 : la feuille n'a pas de données").arg(path));
        int number = 0;
        for (pugi::xml_node row : sheetData.children()) {
            if (!is(row, "row"))
                continue;
            const int r = row.attribute("r").as_int(0);
            number = r > 0 ? r : number + 1;
            rows[number] = row;
        }
    }

    void loadShared() const
    {
        sharedLoaded = true;
        if (sharedPart.isEmpty())
            return;
        pugi::xml_document doc;
        parse(doc, sharedPart);
        for (pugi::xml_node si : doc.document_element().children()) {
            if (!is(si, "si"))
                continue;
            QString text;
            // Plain text, or the runs of rich text; phonetic readings are not the value.
            for (pugi::xml_node part : si.children()) {
                if (is(part, "t"))
                    text += QString::fromUtf8(part.text().get());
                else if (is(part, "r"))
                    text += QString::fromUtf8(child(part, "t").text().get());
            }
            shared.push_back(text);
        }
    }

    std::string element(const char *name) const { return prefix + name; }

    pugi::xml_node findCell(const pugi::xml_node &row, int column, pugi::xml_node *before) const
    {
        int c = -1;
        for (pugi::xml_node cell : row.children()) {
            if (!is(cell, "c"))
                continue;
            const int at = columnOfRef(cell.attribute("r").value());
            c = at >= 0 ? at : c + 1;
            if (c == column)
                return cell;
            if (c > column) {
                if (before)
                    *before = cell;
                return {};
            }
        }
        return {};
    }

    pugi::xml_node cellAt(int row, int column) const
    {
        const auto it = rows.find(row + 1);
        return it == rows.end() ? pugi::xml_node() : findCell(it->second, column, nullptr);
    }

    pugi::xml_node makeCell(int row, int column)
    {
        if (row < 0 || row >= 1048576 || column < 0 || column >= 16384)
            throw XlsxPatchError(QStringLiteral("%1 : cellule hors de la feuille").arg(path));
        const int number = row + 1;
        auto it = rows.find(number);
        if (it == rows.end()) {
            const auto next = rows.upper_bound(number);
            pugi::xml_node created =
                next == rows.end() ? sheetData.append_child(element("row").c_str())
                                   : sheetData.insert_child_before(element("row").c_str(), next->second);
            created.append_attribute("r") = number;
            it = rows.emplace(number, created).first;
        }
        pugi::xml_node before;
        pugi::xml_node cell = findCell(it->second, column, &before);
        if (cell)
            return cell;
        // The row's column span is only a hint, and a wrong one is worse than none.
        it->second.remove_attribute("spans");
        cell = before ? it->second.insert_child_before(element("c").c_str(), before)
                      : it->second.append_child(element("c").c_str());
        cell.append_attribute("r") =
            (SpreadsheetColumnName(column) + QString::number(number)).toUtf8().constData();
        return cell;
    }

    int redBold(int format)
    {
        const auto known = redBoldOf.constFind(format);
        if (known != redBoldOf.cend())
            return *known;
        if (!styles.document_element())
            throw XlsxPatchError(QStringLiteral("%1 : le classeur n'a pas de styles").arg(path));
        pugi::xml_node styleSheet = styles.document_element();
        pugi::xml_node fonts = child(styleSheet, "fonts");
        pugi::xml_node cellXfs = child(styleSheet, "cellXfs");
        if (!fonts || !cellXfs)
            throw XlsxPatchError(QStringLiteral("%1 : les styles du classeur sont incomplets").arg(path));
        const auto nth = [](const pugi::xml_node &parent, const char *name, int index) {
            int i = 0;
            for (pugi::xml_node c : parent.children())
                if (is(c, name) && i++ == index)
                    return c;
            return pugi::xml_node();
        };
        const auto count = [](const pugi::xml_node &parent, const char *name) {
            int n = 0;
            for (pugi::xml_node c : parent.children())
                n += is(c, name) ? 1 : 0;
            return n;
        };
        const std::string stylePrefix(fonts.name(), size_t(localName(fonts) - fonts.name()));
        pugi::xml_node xf = nth(cellXfs, "xf", format);
        const int fontId = xf ? xf.attribute("fontId").as_int(0) : 0;
        pugi::xml_node baseFont = nth(fonts, "font", fontId);
        pugi::xml_node font =
            baseFont ? fonts.append_copy(baseFont) : fonts.append_child((stylePrefix + "font").c_str());
        const std::string &childPrefix = stylePrefix;
        for (pugi::xml_node c = font.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (is(c, "b") || is(c, "color"))
                font.remove_child(c);
            c = next;
        }
        font.prepend_child((childPrefix + "b").c_str());
        pugi::xml_node after = font.first_child();
        // The colour goes after the children that come before it (b ... sz).
        for (pugi::xml_node c : font.children())
            if (fontChildRank(c) < 10)
                after = c;
        pugi::xml_node color = font.insert_child_after((childPrefix + "color").c_str(), after);
        color.append_attribute("rgb") = "FFFF0000";
        const int newFont = count(fonts, "font") - 1;
        fonts.attribute("count") ? fonts.attribute("count").set_value(newFont + 1)
                                 : bool(fonts.append_attribute("count") = newFont + 1);

        pugi::xml_node newXf =
            xf ? cellXfs.append_copy(xf) : cellXfs.append_child((childPrefix + "xf").c_str());
        for (const char *name : {"fontId", "applyFont"})
            if (!newXf.attribute(name))
                newXf.append_attribute(name);
        newXf.attribute("fontId").set_value(newFont);
        newXf.attribute("applyFont").set_value(1);
        const int newFormat = count(cellXfs, "xf") - 1;
        cellXfs.attribute("count") ? cellXfs.attribute("count").set_value(newFormat + 1)
                                   : bool(cellXfs.append_attribute("count") = newFormat + 1);
        stylesChanged = true;
        redBoldOf.insert(format, newFormat);
        return newFormat;
    }

    // The cell emptied of its value and given the red bold copy of its format.
    pugi::xml_node prepare(int row, int column, bool highlight)
    {
        pugi::xml_node cell = makeCell(row, column);
        if (child(cell, "f"))
            formulaRemoved = true;
        while (cell.first_child())
            cell.remove_child(cell.first_child());
        cell.remove_attribute("t");
        sheetChanged = true;
        if (!highlight)
            return cell;
        const int format = redBold(cell.attribute("s").as_int(0));
        if (!cell.attribute("s"))
            cell.append_attribute("s");
        cell.attribute("s").set_value(format);
        return cell;
    }

    bool holdsFormulas()
    {
        if (sheet.find_node([](const pugi::xml_node &n) { return is(n, "f"); }))
            return true;
        // Formulas of other sheets may read the cells written here.
        for (zip_int64_t i = 0, n = zip_get_num_entries(archive, 0); i < n; ++i) {
            const QString name = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
            if (name == sheetPart || !name.startsWith(QLatin1String("xl/worksheets/")) ||
                !name.endsWith(QLatin1String(".xml")))
                continue;
            const QByteArray bytes = read(name, false);
            if (bytes.contains("<f>") || bytes.contains("<f ") || bytes.contains(":f>") ||
                bytes.contains(":f "))
                return true;
        }
        return false;
    }

    void dropCalcChain(std::vector<std::pair<QString, std::string>> &parts)
    {
        const QString chain = QStringLiteral("xl/calcChain.xml");
        const zip_int64_t index = zip_name_locate(archive, chain.toUtf8().constData(), 0);
        if (index < 0)
            return;
        pugi::xml_document types;
        parse(types, QStringLiteral("[Content_Types].xml"));
        for (pugi::xml_node o = types.document_element().first_child(); o;) {
            pugi::xml_node next = o.next_sibling();
            if (is(o, "Override") && std::strcmp(o.attribute("PartName").value(), "/xl/calcChain.xml") == 0)
                types.document_element().remove_child(o);
            o = next;
        }
        pugi::xml_document rels;
        const QString relsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
        parse(rels, relsPart);
        for (pugi::xml_node r = rels.document_element().first_child(); r;) {
            pugi::xml_node next = r.next_sibling();
            if (QString::fromUtf8(r.attribute("Type").value()).endsWith(QLatin1String("/calcChain")))
                rels.document_element().remove_child(r);
            r = next;
        }
        parts.emplace_back(QStringLiteral("[Content_Types].xml"), serialise(types));
        parts.emplace_back(relsPart, serialise(rels));
        if (zip_delete(archive, zip_uint64_t(index)) != 0)
            throw XlsxPatchError(
                QStringLiteral("%1 : %2").arg(path, QString::fromUtf8(zip_strerror(archive))));
    }

    void askForRecalculation()
    {
        pugi::xml_node root = workbook.document_element();
        pugi::xml_node calcPr = child(root, "calcPr");
        if (!calcPr) {
            std::string p(root.name(), size_t(localName(root) - root.name()));
            pugi::xml_node after;
            for (const char *name : {"sheets", "functionGroups", "externalReferences", "definedNames"})
                if (pugi::xml_node found = child(root, name))
                    after = found;
            calcPr = after ? root.insert_child_after((p + "calcPr").c_str(), after)
                           : root.append_child((p + "calcPr").c_str());
        }
        if (!calcPr.attribute("fullCalcOnLoad"))
            calcPr.append_attribute("fullCalcOnLoad");
        calcPr.attribute("fullCalcOnLoad").set_value("1");
    }
};

bool XlsxCellPatcher::isXlsxPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(4) == QByteArray("PK\x03\x04", 4);
}

XlsxCellPatcher::XlsxCellPatcher(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
    if (!QFile::exists(path))
        throw XlsxPatchError(QStringLiteral("Le fichier %1 est introuvable").arg(path));
    if (!isXlsxPackage(path))
        throw XlsxPatchError(QStringLiteral("%1 n'est pas un classeur .xlsx").arg(path));
    int error = 0;
    d->archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!d->archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw XlsxPatchError(QStringLiteral("%1 : %2").arg(path, reason));
    }
    d->locateParts();
    d->parse(d->sheet, d->sheetPart);
    if (!d->stylesPart.isEmpty())
        d->parse(d->styles, d->stylesPart);
    d->indexRows();
}

XlsxCellPatcher::~XlsxCellPatcher()
{
    if (d->archive)
        zip_discard(d->archive);
}

int XlsxCellPatcher::lastRow() const
{
    for (auto it = d->rows.rbegin(); it != d->rows.rend(); ++it)
        if (child(it->second, "c"))
            return it->first - 1;
    return -1;
}

QString XlsxCellPatcher::cellText(int row, int column) const
{
    const pugi::xml_node cell = d->cellAt(row, column);
    if (!cell)
        return {};
    const char *type = cell.attribute("t").value();
    if (std::strcmp(type, "inlineStr") == 0) {
        QString text;
        for (pugi::xml_node part : child(cell, "is").children())
            text += is(part, "t") ? QString::fromUtf8(part.text().get())
                                  : QString::fromUtf8(child(part, "t").text().get());
        return text;
    }
    const QString value = QString::fromUtf8(child(cell, "v").text().get());
    if (std::strcmp(type, "s") == 0) {
        if (!d->sharedLoaded)
            d->loadShared();
        bool ok = false;
        const int index = value.toInt(&ok);
        return ok && index >= 0 && index < int(d->shared.size()) ? d->shared[size_t(index)] : QString();
    }
    return value;
}

bool XlsxCellPatcher::holdsNonZeroInteger(int row, int column) const
{
    bool ok = false;
    const double value = cellText(row, column).trimmed().toDouble(&ok);
    return ok && value != 0 && std::floor(value) == value;
}

void XlsxCellPatcher::setNumber(int row, int column, double value, bool highlight)
{
    pugi::xml_node cell = d->prepare(row, column, highlight);
    char text[40];
    if (std::floor(value) == value && std::fabs(value) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.17g", value);
    cell.append_child(d->element("v").c_str()).text().set(text);
}

void XlsxCellPatcher::setText(int row, int column, const QString &text)
{
    pugi::xml_node cell = d->prepare(row, column, true);
    cell.append_attribute("t") = "inlineStr";
    pugi::xml_node t = cell.append_child(d->element("is").c_str()).append_child(d->element("t").c_str());
    if (text != text.trimmed())
        t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toUtf8().constData());
}

void XlsxCellPatcher::save()
{
    if (!d->sheetChanged)
        return;
    std::vector<std::pair<QString, std::string>> parts;
    parts.emplace_back(d->sheetPart, serialise(d->sheet));
    if (d->stylesChanged)
        parts.emplace_back(d->stylesPart, serialise(d->styles));
    if (d->formulaRemoved || d->holdsFormulas()) {
        d->askForRecalculation();
        parts.emplace_back(d->workbookPart, serialise(d->workbook));
    }
    // The calculation chain would name a cell that no longer holds a formula,
    // which the spreadsheet reports as damage; it is rebuilt on load.
    if (d->formulaRemoved)
        d->dropCalcChain(parts);
    for (const auto &[name, bytes] : parts) {
        const zip_int64_t index = zip_name_locate(d->archive, name.toUtf8().constData(), 0);
        zip_source_t *source = zip_source_buffer(d->archive, bytes.data(), bytes.size(), 0);
        if (index < 0 || !source || zip_file_replace(d->archive, zip_uint64_t(index), source, 0) != 0) {
            if (source)
                zip_source_free(source);
            throw XlsxPatchError(
                QStringLiteral("%1 : %2").arg(d->path, QString::fromUtf8(zip_strerror(d->archive))));
        }
    }
    // libzip writes the whole package to a temporary file beside the original
    // and renames it over the original only once it is complete.
    const QFileDevice::Permissions permissions = QFile::permissions(d->path);
    if (zip_close(d->archive) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(d->archive));
        zip_discard(d->archive);
        d->archive = nullptr;
        throw XlsxPatchError(QStringLiteral("Impossible d'enregistrer %1 : %2").arg(d->path, reason));
    }
    d->archive = nullptr;
    QFile::setPermissions(d->path, permissions);
}

} // namespace zelmo::salesimports
