// Cutting a script into statements: semicolons inside quotes, identifiers,
// comments, dollar-quoted bodies and parentheses do not end a statement.
#include "appcore/setup/SqlScriptSplitter.h"
#include "tests/support/QStringPrinter.h"

#include <QStringList>

#include <gtest/gtest.h>

using zelmo::setup::splitSqlScript;

namespace
{

// Drops the line and end of each statement, which have their own test below, so that a case can be
// compared as a plain list of strings.
QStringList texts(const QString &script)
{
    QStringList out;
    for (const auto &st : splitSqlScript(script))
        out << st.text;
    return out;
}

struct SplitCase {
    const char *name;
    const char *script;
    QStringList expected;
};

} // namespace

TEST(SqlScriptSplitter, CutsAtTheSemicolonsThatEndStatements)
{
    const SplitCase cases[] = {
        {"plain", "SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        {"last without semicolon", "SELECT 1;\nSELECT 2\n", {"SELECT 1", "SELECT 2"}},
        {"quoted text",
         "INSERT INTO t VALUES ('a;b', 'it''s;');",
         {"INSERT INTO t VALUES ('a;b', 'it''s;')"}},
        {"backslash is plain in a standard string", "SELECT 'a\\'; SELECT 2;", {"SELECT 'a\\'", "SELECT 2"}},
        {"E string escapes", "SELECT E'a\\';b'; SELECT 2;", {"SELECT E'a\\';b'", "SELECT 2"}},
        {"word ending in e is no E string", "SELECT type'x;'; SELECT 2", {"SELECT type'x;'", "SELECT 2"}},
        {"quoted identifier", "SELECT 1 AS \"a;\"\"b\"; SELECT 2", {"SELECT 1 AS \"a;\"\"b\"", "SELECT 2"}},
        {"line comment", "SELECT 1; -- not; a statement\nSELECT 2;", {"SELECT 1", "SELECT 2"}},
        {"nested block comment", "/* a; /* b; */ c; */ SELECT 1;", {"SELECT 1"}},
        {"dollar body",
         "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql; SELECT 2",
         {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql", "SELECT 2"}},
        {"tagged body holding $$",
         "DO $body$ BEGIN PERFORM $$;$$; END $body$; SELECT 2",
         {"DO $body$ BEGIN PERFORM $$;$$; END $body$", "SELECT 2"}},
        {"positional parameter is no quote",
         "PREPARE p AS SELECT $1; SELECT 2",
         {"PREPARE p AS SELECT $1", "SELECT 2"}},
        {"dollar inside a name", "SELECT a$b; SELECT 2", {"SELECT a$b", "SELECT 2"}},
        {"parentheses",
         "CREATE RULE r AS ON INSERT TO t DO ALSO (SELECT 1; SELECT 2); SELECT 3",
         {"CREATE RULE r AS ON INSERT TO t DO ALSO (SELECT 1; SELECT 2)", "SELECT 3"}},
        {"blank and comment-only pieces", " ;\n -- only a comment\n ; /* x */ ;", {}},
        {"unterminated quote runs to the end", "SELECT 'abc; SELECT 2", {"SELECT 'abc; SELECT 2"}},
        {"array slice and assignment",
         "SELECT (ARRAY[1,2,3])[1:2]; DO $$ DECLARE x int := 1; BEGIN END $$;",
         {"SELECT (ARRAY[1,2,3])[1:2]", "DO $$ DECLARE x int := 1; BEGIN END $$"}},
    };
    // The name is printed on a mismatch, as the loop shares one line number between the cases.
    for (const SplitCase &c : cases)
        EXPECT_EQ(texts(QString::fromUtf8(c.script)), c.expected) << c.name;
}

TEST(SqlScriptSplitter, GivesEachStatementItsLineAndEnd)
{
    // Lines as counted from 1: the header is on 1, SELECT 1 on 3, the second SELECT on 4 and 5,
    // the quoted text on 8 and 9, SELECT 4 on 10.
    const QString script =
        QStringLiteral("-- header\n\nSELECT 1;\n/* c */ SELECT\n 2;\n\n\nSELECT 'x\ny';\nSELECT 4");
    const auto st = splitSqlScript(script);
    // An assertion that ends the test, since the lines below index four elements.
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].line, 3);
    EXPECT_EQ(st[1].line, 4);
    // A comment ahead of the statement is left out of its text, but the line break inside the
    // statement stays.
    EXPECT_EQ(st[1].text, QStringLiteral("SELECT\n 2"));
    EXPECT_EQ(st[2].line, 8);
    // The line break inside the quotes of the third statement counts too; otherwise this would be
    // 9.
    EXPECT_EQ(st[3].line, 10);
    // end is the offset just past the semicolon, so the character before it is the semicolon
    // itself. A last statement without one ends at the length of the script.
    EXPECT_EQ(script.mid(st[0].end - 1, 1), QStringLiteral(";"));
    EXPECT_EQ(st[3].end, script.size());
}
