#pragma once

#include <QString>

#include <pugixml.hpp>

namespace zelmo::importengine::xml
{

// Attribute and element names are matched exactly.
inline bool has(const pugi::xml_node &node, const char *name)
{
    return static_cast<bool>(node.attribute(name));
}

// The attribute's value as written; empty when absent.
inline QString text(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

// The element's text: its text and CDATA children joined.
QString elementText(const pugi::xml_node &node);

// The attribute read as an integer, 0 when absent or not an integer.
int integer(const pugi::xml_node &node, const char *name);

// On when the attribute's integer value is greater than 0.
inline bool flag(const pugi::xml_node &node, const char *name)
{
    return integer(node, name) > 0;
}

} // namespace zelmo::importengine::xml
