// What the corpus cannot show: state kept between runs, the parts of a
// compile error, host routines that fail, and nested runs.
#include "tests/importengine/script/QStringPrinter.h"
#include "tests/importengine/script/ScriptTestHost.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::script;
using zelmo::script::test::ScriptTestHost;

// The initial value is applied once, not at each run: n goes from 10 to 11, then to 12.
// resetGlobals puts 10 back, so the third run logs 11 again.
TEST(ScriptRuntime, GlobalVariablesKeepTheirValuesFromOneRunToTheNext)
{
    ScriptTestHost h;
    auto s =
        h.compile(QStringLiteral("var n: Integer = 10;\nbegin\n  n := n + 1;\n  log(IntToStr(n));\nend."));
    EXPECT_TRUE(s->run().ok);
    EXPECT_TRUE(s->run().ok);
    s->resetGlobals();
    EXPECT_TRUE(s->run().ok);
    EXPECT_EQ(h.lines, QStringList({QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("11")}));
}

// Line and column count from 1, and x stands after two spaces, hence column 3. message() is the
// bare reason, while text() adds the label, the line number and the source line.
TEST(ScriptRuntime, ACompileErrorCarriesItsPlace)
{
    ScriptTestHost h;
    try {
        h.compile(QStringLiteral("begin\n  log('a');\n  x := 1;\nend."), QStringLiteral("BOF"));
        FAIL() << "compiled";
    } catch (const ScriptCompileError &e) {
        EXPECT_EQ(e.label(), QStringLiteral("BOF"));
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.column(), 3);
        EXPECT_EQ(e.message(), QStringLiteral("Unknown identifier 'x'"));
        EXPECT_EQ(e.lineText(), QStringLiteral("  x := 1;"));
        EXPECT_EQ(
            e.text(),
            QStringLiteral("Erreur de compilation pour BOF\r\n3: Unknown identifier 'x' :   x := 1;\r\n"));
    }
}

// The first run logs 100 and lowers qty from 1 to 0, so the second divides by zero. The place
// named is inside F, where the division stands, not the call in the main block. Once qty is 4 the
// same compiled script gives 25.
TEST(ScriptRuntime, AFailedRunLeavesTheScriptUsable)
{
    ScriptTestHost h;
    auto s = h.compile(QStringLiteral("function F(d: Integer): Integer;\n"
                                      "begin\n"
                                      "  Result := 100 div d;\n"
                                      "end;\n"
                                      "begin\n"
                                      "  log(IntToStr(F(qty)));\n"
                                      "  qty := qty - 1;\n"
                                      "end."));
    h.qty = Variant(1);
    EXPECT_TRUE(s->run().ok);
    const ScriptRunResult failed = s->run();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, QStringLiteral("Division by zero"));
    EXPECT_EQ(failed.where, QStringLiteral("F.3:3"));
    EXPECT_EQ(failed.text(), QStringLiteral("Division by zero at F.3:3"));
    h.qty = Variant(4);
    EXPECT_TRUE(s->run().ok);
    EXPECT_EQ(h.lines, QStringList({QStringLiteral("100"), QStringLiteral("25")}));
}

TEST(ScriptRuntime, HostRoutinesReceiveVarParametersAndTheirFailuresStopTheRun)
{
    ScriptTestHost h;
    // Parameter positions count value and var parameters alike, so left is 1 and right is 2. For
    // 'FR-75' the dash is at 2, giving "FR" and "75". The C++ exception becomes a script error
    // located at the call.
    h.env->addRoutine(QStringLiteral("procedure Split(const s: String; var left, right: String);"),
                      [](ScriptCall &c) {
                          const QString s = c.string(0);
                          const int at = int(s.indexOf(QLatin1Char('-')));
                          if (at < 0)
                              throw std::invalid_argument("no dash in " + s.toStdString());
                          c.setRef(1, Variant(s.left(at)));
                          c.setRef(2, Variant(s.mid(at + 1)));
                      });
    EXPECT_EQ(h.run(QStringLiteral("var a, b: String;\n"
                                   "begin\n"
                                   "  Split('FR-75', a, b);\n"
                                   "  Split('BE-1000', title, b);\n"
                                   "  log(a + '|' + b + '|' + title);\n"
                                   "  Split('none', a, b);\n"
                                   "end.")),
              QStringLiteral("FR|1000|BE\nRUNTIME ERROR: no dash in none at Main.6:3"));
    // A host variable can be passed as a var parameter too, and the new value reaches the host.
    EXPECT_EQ(h.title, Variant(QStringLiteral("BE")));
}

// A Variant carries Null unchanged in both directions. title is read as a String, where Null
// becomes an empty text, so assigning it to itself stores that text.
TEST(ScriptRuntime, NullSurvivesARoundTripThroughVariants)
{
    ScriptTestHost h;
    EXPECT_EQ(h.run(QStringLiteral(
                  "var v: Variant;\nbegin\n  v := value;\n  value := v;\n  title := title;\nend.")),
              QString());
    EXPECT_TRUE(h.value.isNull());
    EXPECT_EQ(h.title, Variant(QString())); // assigned by the script: no longer Null
}

// The inner script runs while Three is still being evaluated for the outer log call, so 42 comes
// before 3. The outer run must then resume with its own function result intact.
TEST(ScriptRuntime, AScriptMayRunAnotherFromAHostRoutine)
{
    ScriptTestHost h;
    auto inner = h.compile(QStringLiteral("function Twice(n: Integer): Integer; begin Result := 2 * n; end;\n"
                                          "begin log(IntToStr(Twice(21))); end."));
    // inner is captured by reference and must stay alive until the outer run ends.
    h.env->addRoutine(QStringLiteral("procedure RunInner;"), [&](ScriptCall &) { inner->run(); });
    EXPECT_EQ(h.run(QStringLiteral("function Three: Integer; begin RunInner; Result := 3; end;\n"
                                   "begin log(IntToStr(Three)); end.")),
              QStringLiteral("42\n3"));
}
