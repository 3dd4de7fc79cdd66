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
