/*
 * Checks the text rewriting applied to a statement: colon markers become numbered $n placeholders,
 * ampersand macros become prepared SQL fragments, and quoted or commented text comes through
 * unchanged. A table of statements drives one parameterised test for the markers, so a new lexical
 * case needs only a new row. The macro and fragment tests call their functions directly and
 * compare the resulting text. No connection is opened here, so these tests run without a server.
 */
#include "appcore/db/NamedParameters.h"

#include <gtest/gtest.h>

using namespace zelmo::db;

namespace
{

// names[i] belongs to placeholder $(i+1), so the list follows first appearance and a repeated name
// takes one entry: ":x, :X, :y, :x" gives $1, $1, $2, $1 with {"x", "y"}.
struct RewriteCase {
    const char *label;
    const char *sql;
    const char *expected;
    QStringList names;
};

// Names the case in test listings (the statements hold characters test
// names cannot).
void PrintTo(const RewriteCase &c, std::ostream *os)
{
    *os << c.label;
}

class RewriteTest : public ::testing::TestWithParam<RewriteCase>
{
};

TEST_P(RewriteTest, RewritesOnlyRealMarkers)
{
    const RewriteCase &c = GetParam();
    const ParsedStatement p = rewriteNamedParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(p.text.toStdString(), c.expected);
    EXPECT_EQ(p.names, c.names);
}

// Names come back in lower case, so :TableName is listed as "tablename". A marker ends at the
// double colon of a cast, and a cast alone yields no name. Where a literal is not closed, the rest
// of the statement counts as literal text and keeps its :a.
INSTANTIATE_TEST_SUITE_P(
    Statements, RewriteTest,
    ::testing::Values(
        RewriteCase{"plain",
                    "SELECT * FROM t WHERE a=:a AND b=:b",
                    "SELECT * FROM t WHERE a=$1 AND b=$2",
                    {"a", "b"}},
        RewriteCase{
            "repeated_names_ignore_case", "SELECT :x, :X, :y, :x", "SELECT $1, $1, $2, $1", {"x", "y"}},
        RewriteCase{"casts_after_parameter",
                    "WHERE conrelid = :TableName::regclass::oid AND conname=:extname",
                    "WHERE conrelid = $1::regclass::oid AND conname=$2",
                    {"tablename", "extname"}},
        RewriteCase{
            "casts_only", "SELECT a::text, '2020-01-01'::date", "SELECT a::text, '2020-01-01'::date", {}},
        RewriteCase{"string_literals", "SELECT ':a', 'it''s :b', :c", "SELECT ':a', 'it''s :b', $1", {"c"}},
        RewriteCase{"escape_string_quote", "SELECT E'\\' :a', :b", "SELECT E'\\' :a', $1", {"b"}},
        RewriteCase{"escape_string_backslash", "SELECT e'x\\\\' || :a", "SELECT e'x\\\\' || $1", {"a"}},
        // Without the E prefix a backslash is an ordinary character.
        RewriteCase{"standard_string_backslash", "SELECT '\\', :a", "SELECT '\\', $1", {"a"}},
        RewriteCase{"quoted_identifiers",
                    "SELECT \"col:a\", \"x\"\":b\" FROM t WHERE c=:c",
                    "SELECT \"col:a\", \"x\"\":b\" FROM t WHERE c=$1",
                    {"c"}},
        RewriteCase{"line_comment", "SELECT 1 -- :a\n, :b", "SELECT 1 -- :a\n, $1", {"b"}},
        RewriteCase{"nested_block_comment",
                    "SELECT /* :a /* nested :b */ :c */ :d",
                    "SELECT /* :a /* nested :b */ :c */ $1",
                    {"d"}},
        RewriteCase{"anonymous_dollar_quote",
                    "DO $$ BEGIN x := :a; END $$; SELECT :b",
                    "DO $$ BEGIN x := :a; END $$; SELECT $1",
                    {"b"}},
        RewriteCase{
            "tagged_dollar_quote",
            "CREATE FUNCTION f() RETURNS int AS $body$ SELECT :a $$ :b $body$ LANGUAGE sql; SELECT :c",
            "CREATE FUNCTION f() RETURNS int AS $body$ SELECT :a $$ :b $body$ LANGUAGE sql; SELECT $1",
            {"c"}},
        RewriteCase{"dollar_inside_identifier", "SELECT a$b$c, :c", "SELECT a$b$c, $1", {"c"}},
        RewriteCase{"array_slices", "SELECT arr[1:2], arr[:3]", "SELECT arr[1:2], arr[:3]", {}},
        RewriteCase{"accented_name", "SELECT :été", "SELECT $1", {"été"}},
        RewriteCase{"unterminated_literal", "SELECT 'unterminated :a", "SELECT 'unterminated :a", {}},
        RewriteCase{"empty", "", "", {}}));

TEST(ExpandMacrosTest, ReplacesKnownMacrosOutsideLiterals)
{
    // Macro names match without case, so &Col finds "col". An unknown name such as &other stays in
    // the text, and && is left as the operator it is.
    QHash<QString, SqlFragment> macros;
    macros.insert(QStringLiteral("keys"), SqlFragment::integerList({3, 1, 2}));
    macros.insert(QStringLiteral("col"), SqlFragment::identifier(QStringLiteral("order")));
    const QString out = expandMacros(
        QStringLiteral(
            "SELECT &Col FROM t WHERE id IN (&keys) AND a && b AND '&keys' <> x AND y = &other -- &keys"),
        macros);
    EXPECT_EQ(
        out.toStdString(),
        "SELECT \"order\" FROM t WHERE id IN (3,1,2) AND a && b AND '&keys' <> x AND y = &other -- &keys");
}

TEST(SqlFragmentTest, BuildsOnlyInertText)
{
    // An empty list becomes NULL because "IN ()" is a syntax error in PostgreSQL, while "IN
    // (NULL)" is valid and matches no row.
    EXPECT_EQ(SqlFragment::integerList({}).text(), QStringLiteral("NULL"));
    EXPECT_EQ(SqlFragment::integer(-5).text(), QStringLiteral("-5"));
    // The dot splits schema from table and each part gets its own quotes; one pair around the
    // whole would name a single object containing a dot.
    EXPECT_EQ(SqlFragment::identifier(QStringLiteral("main.titres")).text(),
              QStringLiteral("\"main\".\"titres\""));
    EXPECT_EQ(SqlFragment::identifier(QStringLiteral("Odd Name")).text(), QStringLiteral("\"Odd Name\""));
    EXPECT_EQ(SqlFragment::identifier(QStringLiteral("user")).text(), QStringLiteral("\"user\""));
    // The embedded quote is doubled, which keeps the rest of the text inside one identifier.
    EXPECT_EQ(SqlFragment::identifier(QStringLiteral("a\"; DROP TABLE x; --")).text(),
              QStringLiteral("\"a\"\"; DROP TABLE x; --\""));
}

} // namespace
