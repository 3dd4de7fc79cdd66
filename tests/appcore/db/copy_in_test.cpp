/*
 * Loads rows through PostgreSQL's COPY and checks the count, the values and what remains after a
 * failure. A CopyIn is opened on a table and a column list, takes rows one at a time and makes
 * them permanent with finish; destroyed before that, it keeps nothing. copyRows does the same for
 * a whole list in one call.
 */
#include "appcore/db/CopyIn.h"
#include "appcore/db/DbError.h"
#include "tests/support/ScratchConnection.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::db;
using zelmo::test::ScratchConnection;

namespace
{

TEST(CopyInTest, LoadsAHundredThousandRowsInOneCall)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    c.exec(
        QStringLiteral("CREATE TEMP TABLE tmpventes (id int, isrc text, montant numeric(14,4), jour date)"));
    std::vector<std::vector<Variant>> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.push_back(
            {i, QStringLiteral("FR-X%1").arg(i), Money::fromRaw(i * 7), Variant::fromDate(45000 + i % 90)});
    EXPECT_EQ(copyRows(c, QStringLiteral("tmpventes"), {"id", "isrc", "montant", "jour"}, rows), 100000);
    const ResultSet rs =
        c.exec(QStringLiteral("SELECT count(*), sum(montant), max(isrc) FILTER (WHERE id = 99999) "
                              "FROM tmpventes"));
    EXPECT_EQ(rs.value(0, 0).toInt64(), 100000);
    // The numbers 0 to 99999 add up to 99999 * 100000 / 2. The LL matters, as the product of
    // 69,999,300,000 does not fit in 32 bits.
    EXPECT_EQ(rs.value(0, 1).toMoney(), Money::fromRaw(7LL * 99999 * 100000 / 2));
    EXPECT_EQ(rs.value(0, 2).toString(), QStringLiteral("FR-X99999"));
}

TEST(CopyInTest, SpecialCharactersAndNullsSurvive)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    c.exec(QStringLiteral("CREATE TABLE \"Odd Name\" (id int, v text)"));
    // The texts hold the characters COPY's text format uses itself: tab, line break, backslash and
    // \N, its mark for NULL. The last, a null QString, must arrive as an empty text.
    const QStringList texts = {QStringLiteral("tab\tin"), QStringLiteral("line\nbreak\r\n"),
                               QStringLiteral("back\\slash \\N"), QStringLiteral("é ü 漢"), QString()};
    // The table name is passed bare; the class has to quote it for the space and capitals to work.
    CopyIn copy(c, QStringLiteral("Odd Name"), {"id", "v"});
    for (int i = 0; i < texts.size(); ++i)
        copy.writeRow({i, texts[i]});
    // The id 99 sorts this row after the texts, at index texts.size().
    copy.writeRow({99, Variant::null()});
    EXPECT_EQ(copy.finish(), texts.size() + 1);
    const ResultSet rs = c.exec(QStringLiteral("SELECT v FROM \"Odd Name\" ORDER BY id"));
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_FALSE(rs.isNull(i, 0));
        EXPECT_EQ(rs.value(i, 0).toString(), texts[i]);
    }
    EXPECT_TRUE(rs.value(texts.size(), 0).isNull());
}

TEST(CopyInTest, BadDataFailsCleanlyAndAbortKeepsNothing)
{
    ZELMO_REQUIRE_PG();
    ScratchConnection sc;
    Connection &c = sc.connection;
    c.exec(QStringLiteral("CREATE TABLE t (id int NOT NULL)"));
    {
        CopyIn copy(c, QStringLiteral("t"), {"id"});
        copy.writeRow({1});
        // A row of the wrong width is refused at once, and the copy can still go on.
        EXPECT_THROW(copy.writeRow({1, 2}), DbError);
        // The NOT NULL violation is found by the server, so it surfaces at finish and takes the
        // valid first row with it.
        copy.writeRow({Variant::null()});
        EXPECT_THROW(copy.finish(), DbError);
    }
    {
        CopyIn copy(c, QStringLiteral("t"), {"id"});
        copy.writeRow({1});
    } // destroyed without finish: aborted
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    EXPECT_THROW(CopyIn(c, QStringLiteral("missing"), {"id"}), DbError);
    EXPECT_EQ(c.selectValue(QStringLiteral("SELECT 1")).toInt(), 1);
}

} // namespace
