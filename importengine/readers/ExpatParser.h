#pragma once

#include <expat.h>

#include <exception>
#include <string>
#include <string_view>

namespace zelmo::readers
{

// "x:c" is "c": spreadsheet files may or may not prefix their elements.
inline std::string_view xmlLocalName(const XML_Char *name)
{
    const XML_Char *local = name;
    for (const XML_Char *p = name; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return local;
}

// A thin owner of an expat parser that calls the element and text handlers
// of `Handler` (startElement(localName, attrs), endElement(localName),
// text(data, len)). Names lose their namespace prefix ("x:c" is "c").
// An exception from a handler never crosses expat's C frames: the parser is
// stopped and feed() raises it once XML_Parse has returned.
// expat keeps a start tag, a comment or a declaration whole until it ends, so
// a part that feeds more than MaxBytesWithoutEvent without any element or
// text reaching the handler (a tag with an attribute of gigabytes) is refused
// as malformed instead of filling memory.
template <class Handler> class ExpatParser
{
public:
    explicit ExpatParser(Handler &handler) : m_handler(handler), m_parser(XML_ParserCreate(nullptr))
    {
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &ExpatParser::onStart, &ExpatParser::onEnd);
        XML_SetCharacterDataHandler(m_parser, &ExpatParser::onText);
    }
    ~ExpatParser() { XML_ParserFree(m_parser); }
    ExpatParser(const ExpatParser &) = delete;
    ExpatParser &operator=(const ExpatParser &) = delete;

    static constexpr std::size_t MaxBytesWithoutEvent = std::size_t(16) << 20;

    // False on malformed XML; error() then tells why. Raises what a handler raised.
    bool feed(const char *data, std::size_t size, bool last)
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_tooLong)
            return false;
        m_bytesWithoutEvent += size;
        const bool ok = XML_Parse(m_parser, data, static_cast<int>(size), last ? 1 : 0) != XML_STATUS_ERROR;
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (ok && m_bytesWithoutEvent > MaxBytesWithoutEvent) {
            m_tooLong = true;
            return false;
        }
        return ok;
    }
    const char *error() const
    {
        return m_tooLong ? "un élément XML dépasse 16777216 octets"
                         : XML_ErrorString(XML_GetErrorCode(m_parser));
    }
    // expat's text with where it stopped, "… (ligne 3, colonne 12)".
    std::string errorWithPlace() const
    {
        return std::string(error()) + " (ligne " + std::to_string(XML_GetCurrentLineNumber(m_parser)) +
               ", colonne " + std::to_string(XML_GetCurrentColumnNumber(m_parser)) + ")";
    }
    XML_Parser raw() const { return m_parser; }

private:
    template <class Call> static void guarded(void *data, Call call)
    {
        auto *self = static_cast<ExpatParser *>(data);
        self->m_bytesWithoutEvent = 0;
        if (self->m_failure)
            return;
        try {
            call(self->m_handler);
        } catch (...) {
            self->m_failure = std::current_exception();
            XML_StopParser(self->m_parser, XML_FALSE);
        }
    }
    static void onStart(void *data, const XML_Char *name, const XML_Char **attrs)
    {
        guarded(data, [&](Handler &h) { h.startElement(xmlLocalName(name), attrs); });
    }
    static void onEnd(void *data, const XML_Char *name)
    {
        guarded(data, [&](Handler &h) { h.endElement(xmlLocalName(name)); });
    }
    static void onText(void *data, const XML_Char *s, int len)
    {
        guarded(data, [&](Handler &h) { h.text(s, len); });
    }

    Handler &m_handler;
    XML_Parser m_parser;
    std::exception_ptr m_failure;
    std::size_t m_bytesWithoutEvent = 0;
    bool m_tooLong = false;
};

// The value of attribute `name` (compared without its prefix), or nullptr.
inline const char *xmlAttribute(const XML_Char **attrs, std::string_view name)
{
    for (int i = 0; attrs[i]; i += 2)
        if (xmlLocalName(attrs[i]) == name)
            return attrs[i + 1];
    return nullptr;
}

// The value of attribute `qualifiedName` written with its prefix, or nullptr.
inline const char *xmlQualifiedAttribute(const XML_Char **attrs, std::string_view qualifiedName)
{
    for (int i = 0; attrs[i]; i += 2)
        if (std::string_view(attrs[i]) == qualifiedName)
            return attrs[i + 1];
    return nullptr;
}

} // namespace zelmo::readers
