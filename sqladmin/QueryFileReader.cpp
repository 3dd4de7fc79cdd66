/*
 * Fills a TqelRequete from the XML of a query file. The bytes are parsed as a whole, then the
 * root's children are read by element name: parameters and fields each append an entry to their
 * list, and the query element sets the texts and the statement. The read profile is passed down to
 * each reader, which shortens or leaves out values for the console. Loading replaces the earlier
 * content, because the model is cleared before parsing.
 */
#include "appcore/core/LenientNumbers.h"
#include "appcore/core/XmlEncoding.h"
#include "sqladmin/QueryModel.h"

#include <QFile>

#include <pugixml.hpp>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

QString text(const pugi::xml_attribute &attribute)
{
    return QString::fromUtf8(attribute.value());
}

// The console keeps its texts in fixed-size records.
QString capped(const QString &value, QueryReadProfile profile, int capacity)
{
    return profile == QueryReadProfile::Console ? value.left(capacity) : value;
}

// Set for a number above zero: "1" gives true, while "0" or a missing attribute gives false.
bool flag(const pugi::xml_node &node, const char *name)
{
    const pugi::xml_attribute a = node.attribute(name);
    return a && StrToIntOrZero(text(a)) > 0;
}

void readParam(const pugi::xml_node &node, TSQLParam &p, QueryReadProfile profile)
{
    if (const pugi::xml_attribute a = node.attribute("name")) {
        p.name = capped(text(a).toLower(), profile, 20);
        // The name serves as the label until a non-empty "label" attribute, read further down,
        // replaces it.
        if (p.libelle.isEmpty())
            p.libelle = p.name;
    }
    if (const pugi::xml_attribute a = node.attribute("type"))
        p.typ = capped(text(a).toLower(), profile, 20);
    // An empty label reads as the name, so that a round trip keeps a caption.
    if (const pugi::xml_attribute a = node.attribute("label"); a && !text(a).isEmpty())
        p.libelle = capped(text(a), profile, 80);
    // The type decides how the default is converted, so "type" has to be read before this. With
    // type "int", "12" is stored as the number 12, with "str" as text.
    if (const pugi::xml_attribute a = node.attribute("default")) {
        const QString value = text(a);
        if (p.typ == QLatin1String("int"))
            p.default_ = StrToIntOrZero(value);
        else if (p.typ == QLatin1String("dbl"))
            p.default_ = StrToFloatOrZero(value);
        else if (p.typ == QLatin1String("str"))
            p.default_ = value;
    }
}

void readColumn(const pugi::xml_node &node, TSQLColumn &c, QueryReadProfile profile)
{
    // Without a name the other attributes are ignored and the column keeps its initial values,
    // though the caller has already added it to the list.
    const pugi::xml_attribute name = node.attribute("name");
    if (!name)
        return;
    c.name = capped(text(name).toLower(), profile, 20);
    c.libelle = c.name;
    // The console keeps three characters of the type: "Date" becomes "dat".
    if (const pugi::xml_attribute a = node.attribute("type"))
        c.typ = profile == QueryReadProfile::Console ? text(a).toLower().left(3) : text(a).toLower();
    if (const pugi::xml_attribute a = node.attribute("label"); a && !text(a).isEmpty())
        c.libelle = capped(text(a), profile, 80);
    if (const pugi::xml_attribute a = node.attribute("format"))
        c.format = capped(text(a).toLower(), profile, 20);
    c.total = flag(node, "total");
    c.count = flag(node, "count");
    c.group = flag(node, "groupe");
    // The three flags below stay false for the console.
    if (profile == QueryReadProfile::Console)
        return;
    c.iskey = flag(node, "iskey");
    c.allowModification = flag(node, "allowModification");
    c.isInvisible = flag(node, "isInvisible");
}

// Text and CDATA children joined; blank text between them is not kept by
// the parser.
QString elementText(const pugi::xml_node &node)
{
    QString result;
    // Joining matters for a statement holding "]]>", which the writer splits over two CDATA
    // sections: "]]" and ">" become "]]>" again. Comments and nested elements are passed over.
    for (const pugi::xml_node piece : node.children()) {
        if (piece.type() == pugi::node_pcdata || piece.type() == pugi::node_cdata)
            result += QString::fromUtf8(piece.value());
    }
    return result;
}

// Called for each query element on the same model, so with several of them the statement of the
// last one remains.
void readQuery(const pugi::xml_node &node, TqelRequete &q, QueryReadProfile profile)
{
    q.FQuery = elementText(node);
    // Pairs each attribute with the member it fills, and marks the English ones that the console
    // skips.
    const struct {
        const char *attribute;
        QString *target;
        bool english;
    } texts[] = {{"name", &q.FName, false},
                 {"desc", &q.FDescription, false},
                 {"category", &q.FCategory, false},
                 {"name_en", &q.FName_EN, true},
                 {"desc_en", &q.FDescription_EN, true},
                 {"category_en", &q.FCategory_EN, true}};
    for (const auto &t : texts) {
        if (t.english && profile == QueryReadProfile::Console)
            continue;
        // A missing attribute leaves its member as it was, which is empty after Clear() for the
        // first query element.
        if (const pugi::xml_attribute a = node.attribute(t.attribute))
            *t.target = text(a);
    }
}

} // namespace

void TqelRequete::LoadFromFile(const QString &AFilename, QueryReadProfile profile)
{
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Impossible d'ouvrir %1 : %2").arg(AFilename, file.errorString()).toStdString());
    LoadFromBytes(file.readAll(), profile);
    // Set last because LoadFromBytes() clears it. If parsing throws, the name stays empty; if the
    // file cannot be opened, the model is not touched at all.
    FFileName = AFilename;
}

void TqelRequete::LoadFromBytes(const QByteArray &bytes, QueryReadProfile profile)
{
    // Cleared before parsing, so a broken document leaves an empty model rather than the previous
    // query.
    Clear();
    pugi::xml_document doc;
    // The encoding is detected from the bytes, which also copes with the byte order mark the
    // writer puts first.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        throw std::runtime_error(invalidXmlMessage(parsed.description(), parsed.offset).toStdString());
    const pugi::xml_node root = doc.document_element();
    if (!root)
        throw std::runtime_error("Document XML sans élément racine");
    // Each kind of element is looked up separately, so their order relative to one another in the
    // file does not matter; within a kind, file order is kept.
    for (const pugi::xml_node node : root.children("param"))
        readParam(node, *FParams.Add(), profile);
    for (const pugi::xml_node node : root.children("field"))
        readColumn(node, *FColumns.Add(), profile);
    for (const pugi::xml_node node : root.children("query"))
        readQuery(node, *this, profile);
}

} // namespace zelmo::sqladmin
