#include "importengine/readers/ExpatParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using zelmo::readers::ExpatParser;

namespace
{

// Throws at the second <c>: nothing may reach it after that.
struct ThrowingHandler {
    int cells = 0;
    void startElement(std::string_view name, const XML_Char **)
    {
        if (name == "c" && ++cells == 2)
            throw std::runtime_error("too many cells");
    }
    void endElement(std::string_view) {}
    void text(const char *, int) {}
};

} // namespace

// A handler's exception stops the parser and comes out of feed() once expat
// has returned, instead of unwinding through expat's C frames.
TEST(ExpatParser, AHandlersExceptionStopsTheParserAndLeavesFromFeed)
{
    ThrowingHandler handler;
    ExpatParser<ThrowingHandler> parser(handler);
    const std::string xml = "<r><c/><c/><c/><c/></r>";
    try {
        parser.feed(xml.data(), xml.size(), true);
        FAIL() << "the handler's exception was lost";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "too many cells");
    }
    EXPECT_EQ(handler.cells, 2);
    EXPECT_THROW(parser.feed("<c/>", 4, true), std::runtime_error); // a stopped parser stays stopped
}

namespace
{

struct CountingHandler {
    std::size_t textBytes = 0;
    void startElement(std::string_view, const XML_Char **) {}
    void endElement(std::string_view) {}
    void text(const char *, int len) { textBytes += static_cast<std::size_t>(len); }
};

// Feeds `xml` in the pieces a zip entry comes in; false at the first refusal.
bool feedInPieces(ExpatParser<CountingHandler> &parser, const std::string &xml)
{
    constexpr std::size_t Piece = 1 << 18;
    for (std::size_t at = 0; at < xml.size(); at += Piece)
        if (!parser.feed(xml.data() + at, std::min(Piece, xml.size() - at), false))
            return false;
    return parser.feed(nullptr, 0, true);
}

} // namespace

// expat holds a tag whole until it ends: one of 20 MB is refused, while a
// text of 20 MB, handed out as it comes, is read.
TEST(ExpatParser, ATagPastSixteenMegabytesIsRefusedAndALongTextIsNot)
{
    const std::string big(20 << 20, 'a');
    CountingHandler texts;
    ExpatParser<CountingHandler> textParser(texts);
    EXPECT_TRUE(feedInPieces(textParser, "<si><t>" + big + "</t></si>"));
    EXPECT_EQ(texts.textBytes, big.size());

    CountingHandler tags;
    ExpatParser<CountingHandler> tagParser(tags);
    EXPECT_FALSE(feedInPieces(tagParser, "<si><t a=\"" + big + "\">x</t></si>"));
    EXPECT_STREQ(tagParser.error(), "un élément XML dépasse 16777216 octets");
}
