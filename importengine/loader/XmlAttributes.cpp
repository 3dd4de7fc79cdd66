/*
 * Joins an element's direct text and CDATA children in document order, and reads integer
 * attributes through text, so a missing attribute becomes an empty string and then 0.
 */
#include "importengine/loader/XmlAttributes.h"

#include "importengine/model/ValueParsing.h"

namespace zelmo::importengine::xml
{

QString elementText(const pugi::xml_node &node)
{
    QString out;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += QString::fromUtf8(child.value());
    }
    return out;
}

int integer(const pugi::xml_node &node, const char *name)
{
    return StrToIntOrZero(text(node, name));
}

} // namespace zelmo::importengine::xml
