// Everything outside the language is refused when the script compiles, with
// a message that says what, on the line where it stands.
#include "tests/importengine/script/QStringPrinter.h"
#include "tests/importengine/script/ScriptTestHost.h"

#include <gtest/gtest.h>

using namespace zelmo::script;
using zelmo::script::test::ScriptTestHost;

// Each source goes to the compiler alone and is never run, so a construct that slipped through
// would show as "compiled". Both the reason and the line are checked, because script writers
// depend on them to find the spot.
TEST(ScriptUnsupported, OutsideTheLanguageIsACompileError)
{
    const struct {
        const char *source;
        int line;
        const char *message;
    } cases[] = {
        {"type TPair = record a: Integer; end;\nbegin end.", 1, "Type declarations are not supported"},
        {"var p: record a: Integer; end;\nbegin end.", 1, "Records are not supported"},
        {"var s: set of Byte;\nbegin end.", 1, "Sets are not supported"},
        {"uses SysUtils;\nbegin end.", 1, "'uses' is not supported"},
        {"begin\n  with x do log('a');\nend.", 2, "'with' is not supported"},
        {"begin\n  goto done;\nend.", 2, "'goto' is not supported"},
        {"label done;\nbegin end.", 1, "Labels are not supported"},
        {"begin\n  raise Exception.Create('x');\nend.", 2, "'raise' is not supported"},
        {"var v: Variant;\nbegin\n  v := nil;\nend.", 3, "'nil' is not supported"},
        {"var i: Integer;\nbegin\n  if i in [1, 2] then log('x');\nend.", 3, "'in' is not supported"},
        {"procedure P; forward;\nbegin end.", 1, "'forward' is not supported"},
        {"procedure P;\n  procedure Q; begin end;\nbegin end;\nbegin end.", 2,
         "Nested routines are not supported"},
        {"procedure P(out x: Integer);\nbegin end;\nbegin end.", 1, "'out' is not supported"},
        {"procedure P(a: array of const);\nbegin end;\nbegin end.", 1,
         "Open array parameters are not supported"},
        {"var p: Integer;\nbegin\n  p := @p;\nend.", 3, "Pointers are not supported"},
        {"var s: String;\nbegin\n  s.Free;\nend.", 3, "Objects are not supported"},
        {"var x: TStringList;\nbegin end.", 1, "Unknown type 'TStringList'"},
        {"begin\n  log('a')\nend", 3, "'.' expected"},
        {"begin\n  log(1);\nend.", 2, "Type mismatch"},
        {"var i: Integer;\nbegin\n  for i := 1.5 to 3 do ;\nend.", 3, "Type mismatch"},
        {"var d: Double;\nbegin\n  for d := 1 to 3 do ;\nend.", 3, "Loop variable must be an Integer"},
        {"function F: Integer;\nbegin\n  Result := 'x';\nend;\nbegin end.", 3, "Type mismatch"},
        {"procedure P;\nbegin\n  Exit(1);\nend;\nbegin end.", 3,
         "Exit with a value is only allowed in a function"},
        {"var a: Integer;\nvar a: String;\nbegin end.", 2, "Duplicate identifier 'a'"},
        {"begin\n  log(#99999);\nend.", 2, "Invalid character code"},
        {"begin\n  { never closed\nend.", 2, "Unterminated comment"},
        {"begin\n  log('a') ? ;\nend.", 2, "Invalid character '?'"},
        {"var v: Variant;\nbegin\n  if v = [1] then log('x');\nend.", 3, "Type mismatch"},
        {"begin\n  if DumpHost = DumpHost then log('x');\nend.", 2, "Type mismatch"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        // A new host for each case, so that nothing declared by one source can affect the next.
        ScriptTestHost h;
        try {
            h.compile(QString::fromUtf8(c.source));
            // Records the failure without leaving the test, so the remaining cases are still
            // tried.
            ADD_FAILURE() << "compiled";
        } catch (const ScriptCompileError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

// Checks that the compiler stops at a limit of its own and reports an ordinary compile error,
// since recursion on such input could otherwise end the whole process. One host serves all three
// sources, so a refused script must not prevent the next compilation.
TEST(ScriptUnsupported, DeepNestingIsRefusedInsteadOfExhaustingTheStack)
{
    ScriptTestHost h;
    // Builds 500 opening brackets, a 1 and 500 closing ones. Both markers are filled by one arg
    // call.
    const QString deepParens = QStringLiteral("var i: Integer;\nbegin\n  i := %1 1 %2;\nend.")
                                   .arg(QString(500, QLatin1Char('(')), QString(500, QLatin1Char(')')));
    // 5000 additions in a row contain no brackets at all, so a limit that counted only brackets
    // would let them through.
    const QString longSum = QStringLiteral("var i: Integer;\nbegin\n  i := i%1;\nend.")
                                .arg(QStringLiteral(" + i").repeated(5000));
    // 1000 nested begin blocks test statements in the same way as the brackets test expressions.
    const QString deepBlocks =
        QStringLiteral("begin\n%1%2\nend.")
            .arg(QStringLiteral("begin ").repeated(1000), QStringLiteral("end; ").repeated(1000));
    for (const QString &source : {deepParens, longSum, deepBlocks}) {
        try {
            h.compile(source);
            ADD_FAILURE() << "compiled";
        } catch (const ScriptCompileError &e) {
            // Either message is accepted, so the test does not fix which limit is reached first.
            EXPECT_TRUE(e.message() == QStringLiteral("Nesting too deep") ||
                        e.message() == QStringLiteral("Expression too complex"))
                << e.message().toStdString();
        }
    }
}
