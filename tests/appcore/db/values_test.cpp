/*
 * Sends values to PostgreSQL as bound parameters and reads them back, to pin down which kind each
 * one has after the round trip. It covers null against empty text, the choice between money and
 * floating point for numerics, column lookup by name, and macros used together with parameters.
 * The last test needs no server and checks the escaping of one field for the COPY text format.
 */
#include "appcore/core/DateTimeValue.h"
#include "appcore/db/DbError.h"
#include "appcore/db/ParameterBinding.h"
#include "appcore/db/Query.h"
#include "tests/support/ScratchConnection.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::db;
using zelmo::test::ScratchConnection;

namespace
{

TEST(ValuesTest, NullAndEmptyBindAsNullWhileEmptyTextStaysText)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    c.exec(QStringLiteral("CREATE TABLE t (id int, v text)"));
    // Rows 1 to 4 hold an explicit null, a default Variant, an empty string and a parameter left
    // unbound. Only the third is text; the others are stored as NULL.
    c.exec(QStringLiteral("INSERT INTO t VALUES (1, :v)"), {{"v", Variant::null()}});
    c.exec(QStringLiteral("INSERT INTO t VALUES (2, :v)"), {{"v", Variant()}});
    c.exec(QStringLiteral("INSERT INTO t VALUES (3, :v)"), {{"v", QString()}});
    c.exec(QStringLiteral("INSERT INTO t VALUES (4, :v)")); // never bound
    // IS NULL is evaluated by the server, so it shows what was really stored, independently of how
    // the value is read back.
    const ResultSet rs = c.exec(QStringLiteral("SELECT id, v, v IS NULL AS isnull FROM t ORDER BY id"));
    ASSERT_EQ(rs.rowCount(), 4);
    EXPECT_TRUE(rs.value(0, "v").isNull());
    EXPECT_TRUE(rs.value(1, "v").isNull());
    EXPECT_EQ(rs.value(2, "v").type(), Variant::Type::Text);
    EXPECT_EQ(rs.value(2, "v").toString(), QString());
    // Column names are found without regard to case: the alias is isnull.
    EXPECT_FALSE(rs.value(2, "ISNULL").toBool());
    EXPECT_TRUE(rs.value(3, "v").isNull());
}

TEST(ValuesTest, TypedValuesComeBackWithTheirKinds)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    const double day = datetime::fromDate(QDate(2024, 2, 29));
    // The 250 milliseconds are there to show that fractions of a second survive the round trip.
    const double moment = datetime::fromDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)));
    // The parameters carry no casts, so their result types depend on how each value was bound. The
    // literal columns cover types that no parameter here produces, such as int2 and numerics of a
    // declared scale.
    const ResultSet rs = c.exec(
        QStringLiteral("SELECT :i AS i, :big AS big, :f AS f, :m AS m, :b AS b, :s AS s, :d AS d, :dt AS dt, "
                       ":arr AS arr, 5::int2 AS small, 12.5::numeric(10,2) AS num2, "
                       "1.123456::numeric(12,6) AS num6, sum(x) AS total, 0.1::numeric / 3 AS third, "
                       "now() AS tz, '{}'::int[] AS emptyarr, '{1,NULL}'::int[] AS nullarr "
                       "FROM (VALUES (1.25::numeric), (2.5)) v(x)"),
        {{"i", 42},
         {"big", qint64(9'000'000'000)},
         {"f", 0.1},
         {"m", Money::fromRaw(123400)},
         {"b", true},
         {"s", QStringLiteral("tab\there 'quoted' é")},
         {"d", Variant::fromDate(day)},
         {"dt", Variant::fromDateTime(moment)},
         {"arr", QVector<qint64>{1, 2, -3}}});
    ASSERT_EQ(rs.rowCount(), 1);
    // Type and value are asserted separately, so a failure says which of the two went wrong.
    struct Expect {
        const char *column;
        Variant::Type type;
        Variant value;
    };
    // Numerics with up to four decimals become money: 12.5 is raw 125000, and the sum 1.25 + 2.5 =
    // 3.75 is raw 37500. The column declared with six decimals becomes a Float, since money would
    // lose the last two.
    const Expect expected[] = {
        {"i", Variant::Type::Integer, 42},
        {"big", Variant::Type::Int64, qint64(9'000'000'000)},
        {"f", Variant::Type::Float, 0.1},
        {"m", Variant::Type::Currency, Money::fromRaw(123400)},
        {"b", Variant::Type::Boolean, true},
        {"s", Variant::Type::Text, QStringLiteral("tab\there 'quoted' é")},
        {"d", Variant::Type::Date, Variant::fromDate(day)},
        {"dt", Variant::Type::DateTime, Variant::fromDateTime(moment)},
        {"arr", Variant::Type::IntArray, QVector<qint64>{1, 2, -3}},
        {"small", Variant::Type::Integer, 5},
        {"num2", Variant::Type::Currency, Money::fromRaw(125000)},
        {"num6", Variant::Type::Float, 1.123456},
        {"total", Variant::Type::Currency, Money::fromRaw(37500)},
        {"emptyarr", Variant::Type::IntArray, QVector<qint64>{}},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.column);
        const Variant v = rs.value(0, QString::fromLatin1(e.column));
        EXPECT_EQ(v.type(), e.type) << v.typeName().toStdString();
        EXPECT_TRUE(v == e.value) << v.toString().toStdString();
    }
    // An unconstrained numeric with more than four decimals is not rounded into money.
    EXPECT_EQ(rs.value(0, "third").type(), Variant::Type::Float);
    EXPECT_EQ(rs.value(0, "tz").type(), Variant::Type::DateTime);
    // An array with a NULL element comes back as text, because a list of qint64 has no way to hold
    // the NULL.
    EXPECT_EQ(rs.value(0, "nullarr").type(), Variant::Type::Text);
    EXPECT_EQ(rs.columnType(rs.columnIndex("num6")), Variant::Type::Float);
    // columnIndex reports an unknown name as -1, for optional columns; requireColumn and value
    // throw instead.
    EXPECT_EQ(rs.columnIndex("NoSuchColumn"), -1);
    EXPECT_EQ(rs.requireColumn("NUM6"), rs.columnIndex("num6"));
    EXPECT_THROW(rs.requireColumn("NoSuchColumn"), DbError);
    EXPECT_THROW(rs.value(0, "NoSuchColumn"), DbError);
    // The result has one row, so row 1 is already past the end.
    EXPECT_THROW(rs.value(1, 0), DbError);
}

// The server writes every decimal of a numeric's scale.
TEST(ValuesTest, ANumericOfALargeScaleReads)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    const ResultSet rs =
        sc.connection.exec(QStringLiteral("SELECT round(0, 150) AS zero, round(1.5, 200) AS amount"));
    // The zero arrives with 150 decimals and the amount with 200, nearly all of them padding.
    // Reading must go by the value, not by the length of the text.
    EXPECT_TRUE(rs.value(0, "zero") == Variant(Money())) << rs.value(0, "zero").toString().toStdString();
    EXPECT_EQ(rs.value(0, "amount").toDouble(), 1.5);
}

TEST(ValuesTest, MacrosAndParametersInOneQuery)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    c.exec(QStringLiteral("CREATE TABLE titres (idtitre int, nom text)"));
    c.exec(QStringLiteral("INSERT INTO titres SELECT g, 'titre ' || g FROM generate_series(1, 10) g"));
    Query q(c);
    // Macros and parameters are both matched without case: "COL" fills &col and "nom" fills :Nom.
    q.setSql(QStringLiteral("SELECT &col FROM titres WHERE idtitre IN (&keys) AND nom <> :Nom ORDER BY 1"));
    q.setMacro(QStringLiteral("keys"), SqlFragment::integerList({2, 4, 6}));
    q.setMacro(QStringLiteral("COL"), SqlFragment::identifier(QStringLiteral("idtitre")));
    q.bind(QStringLiteral("nom"), QStringLiteral("titre 4"));
    // An unknown name is refused at once, and the query remains usable: open() succeeds just
    // below.
    EXPECT_THROW(q.bind(QStringLiteral("absent"), 1), DbError);
    q.open();
    // The keys 2, 4 and 6 select three titles, the bound name removes 4, and the order leaves 6 in
    // the second row.
    ASSERT_EQ(q.result().rowCount(), 2);
    EXPECT_EQ(q.result().value(1, 0).toInt(), 6);
    EXPECT_TRUE(q.isOpen());
    q.setSql(QStringLiteral("SELECT 1 WHERE false"));
    // New SQL closes the query, so rows of the old statement cannot be taken for those of the new
    // one.
    EXPECT_FALSE(q.isOpen());
    q.open();
    EXPECT_TRUE(q.firstValue().isNull());
}

TEST(CopyFieldTest, EscapesTheCopyTextFormat)
{
    QByteArray out;
    appendCopyField(out, QStringLiteral("a\tb\nc\\d\re"));
    out += '|';
    appendCopyField(out, Variant::null());
    out += '|';
    appendCopyField(out, Variant());
    out += '|';
    appendCopyField(out, true);
    out += '|';
    appendCopyField(out, Money::fromRaw(-5));
    // Tab, line feed, carriage return and backslash have a meaning in this format and are written
    // as backslash pairs. Both null kinds give \N. Raw -5 is -0.0005, so the sign must be kept
    // although the whole part is zero. The bars are added by the test to separate the fields.
    EXPECT_EQ(out, QByteArray("a\\tb\\nc\\\\d\\re|\\N|\\N|t|-0.0005"));
}

} // namespace
