/*
 * Checks the SQL text built for a list from a main table, its columns, a catalogue of fields and
 * two hooks. The text has a WITH part, myselect, that picks the keys, and an outer SELECT joined
 * to it that fetches the fields. The addFilter hook adds conditions, joins and values, and
 * addField may turn a field name into an expression and add the WITH entry and join it needs. The
 * tests compare the whole text line by line or read the lists the builder keeps after
 * BuildStatement. Nothing is sent to a server.
 */
#include "entitylists/SLStatementBuilder.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::entitylists;

namespace
{

// The catalogue and the column list of titlesInput overlap only in part. The field nbcontrats is
// offered here but is no column of the table, while isrc, duree and idprojet are columns that are
// not offered here.
TSLTable titlesCatalogue()
{
    TSLTable table;
    addSLField(table,
               TSLField::create(QStringLiteral("idtitre"), QStringLiteral("N°"), QStringLiteral("N°"), true));
    addSLField(table,
               TSLField::create(QStringLiteral("nom"), QStringLiteral("Nom"), QStringLiteral("Nom"), false));
    addSLField(table, TSLField::create(QStringLiteral("nbcontrats"), QStringLiteral("Nb"),
                                       QStringLiteral("Nombre de contrats"), false));
    return table;
}

// The input keeps only a pointer to the catalogue, so the table must outlive it. Callers hold the
// table in a variable of their own; a temporary would be gone before BuildStatement reads it.
SLStatementInput titlesInput(const TSLTable &table, const QStringList &fields)
{
    SLStatementInput in;
    in.maintable = QStringLiteral("titres");
    in.alias = QStringLiteral("t");
    in.primarykey = QStringLiteral("idtitre");
    in.fields = fields;
    in.columns = {QStringLiteral("idtitre"), QStringLiteral("nom"), QStringLiteral("isrc"),
                  QStringLiteral("duree"), QStringLiteral("idprojet")};
    in.catalogue = &table;
    // The hook gets the field name by reference and answers by changing it; a name left alone is
    // treated as an ordinary field. The count is a WITH entry of its own that reads myselect, so
    // only the selected titles are counted and the entry must come after myselect. The LEFT JOIN
    // keeps titles without a contract, whose count is then null.
    in.addField = [](TSLStatementBuilder &b, QString &name) {
        if (name == QLatin1String("nbcontrats")) {
            b.AddWith(QStringLiteral("mynbcontrats AS (SELECT tc.idtitre, COUNT(*) AS nbcontrats FROM "
                                     "titrecontrat tc JOIN myselect ON myselect.idtitre=tc.idtitre "
                                     "GROUP BY tc.idtitre)"));
            b.AddJoin(QStringLiteral("LEFT JOIN mynbcontrats nc ON nc.idtitre=t.idtitre"));
            name = QStringLiteral("nc.nbcontrats");
        }
    };
    return in;
}

// Splits a statement into lines and checks its line ends on the way. Each line, the last included,
// must end in CRLF, so "a\r\nb\r\n" splits into a, b and an empty piece, which is removed. A lone
// CR or LF inside a line fails the test.
QStringList linesOf(const QString &sql)
{
    EXPECT_TRUE(sql.endsWith(QStringLiteral("\r\n")));
    QStringList lines = sql.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r')) << l.toStdString();
    return lines;
}

} // namespace

TEST(SLStatementBuilder, TheTitlesListLineByLine)
{
    const TSLTable table = titlesCatalogue();
    TSLStatementBuilder b;
    const QString sql = b.BuildStatement(
        titlesInput(table, {QStringLiteral("idtitre"), QStringLiteral("nom"), QStringLiteral("nbcontrats")}));
    // The key is among the requested fields, so it keeps its place and is not added a second time.
    // The entry from the hook starts with its own comma after the closing bracket of myselect, and
    // nc.nbcontrats goes in without the alias t.
    EXPECT_EQ(linesOf(sql),
              QStringList({
                  "WITH myselect AS (",
                  "  SELECT ",
                  "t.idtitre",
                  "  FROM \"titres\" t",
                  ") ",
                  ", mynbcontrats AS (SELECT tc.idtitre, COUNT(*) AS nbcontrats FROM titrecontrat tc JOIN "
                  "myselect ON myselect.idtitre=tc.idtitre GROUP BY tc.idtitre)",
                  "SELECT ",
                  "t.\"idtitre\", t.\"nom\", nc.nbcontrats",
                  "FROM \"titres\" t",
                  "JOIN myselect ON myselect.idtitre=t.idtitre",
                  "LEFT JOIN mynbcontrats nc ON nc.idtitre=t.idtitre",
              }));
}

TEST(SLStatementBuilder, ConditionsStandInBothSelectsWithTheirJoins)
{
    const TSLTable table = titlesCatalogue();
    SLStatementInput in = titlesInput(table, {QStringLiteral("nom")});
    in.addFilter = [](TSLStatementBuilder &b) {
        // The second argument puts the join into myselect as well. The condition on p.nom stands
        // in both selects, and without the join the inner one would not know p.
        b.AddJoin(QStringLiteral("LEFT JOIN projets p ON p.idprojet=t.idprojet"), true);
        b.AddWhere(QStringLiteral("p.nom ILIKE :projet"));
        b.AddWhere(QStringLiteral("t.idtitre IN (&sel)"));
        // Values do not enter the text: it keeps :projet and &sel, while their contents wait in
        // paramlist and macros.
        b.AddParam(QStringLiteral("projet"), Variant(QStringLiteral("%x%")));
        b.AddMacro(QStringLiteral("sel"), db::SqlFragment::integerList({}));
    };
    in.distinct = true;
    TSLStatementBuilder b;
    const QString sql = b.BuildStatement(in);
    // The first condition opens with WHERE and the next with AND, in both selects. Only nom was
    // requested, so the key is added behind it, and DISTINCT has a line of its own in each select.
    EXPECT_EQ(linesOf(sql), QStringList({
                                "WITH myselect AS (",
                                "  SELECT ",
                                "DISTINCT ",
                                "t.idtitre",
                                "  FROM \"titres\" t",
                                "LEFT JOIN projets p ON p.idprojet=t.idprojet",
                                "  WHERE p.nom ILIKE :projet",
                                "  AND t.idtitre IN (&sel)",
                                ") ",
                                "SELECT ",
                                "DISTINCT ",
                                "t.\"nom\", t.\"idtitre\"",
                                "FROM \"titres\" t",
                                "JOIN myselect ON myselect.idtitre=t.idtitre",
                                "LEFT JOIN projets p ON p.idprojet=t.idprojet",
                                "WHERE p.nom ILIKE :projet",
                                "  AND t.idtitre IN (&sel)",
                            }));
    EXPECT_EQ(b.paramlist().value(QStringLiteral("projet")).toString(), QStringLiteral("%x%"));
    // An empty selection matches nothing instead of failing on "IN ()".
    ASSERT_TRUE(b.macros().contains(QStringLiteral("sel")));
    // A comparison with NULL is never true, so IN (NULL) is valid SQL that keeps no row.
    EXPECT_EQ(b.macros().constFind(QStringLiteral("sel"))->text(), QStringLiteral("NULL"));

    // A second build starts from empty lists.
    in.addFilter = nullptr;
    b.BuildStatement(in);
    EXPECT_TRUE(b.wherelist().isEmpty());
    EXPECT_TRUE(b.withjoinlist().isEmpty());
    EXPECT_TRUE(b.paramlist().isEmpty());
}

// Compares only the select list of the outer query, one rule per case. Each case brings its own
// field hook, which replaces the one from titlesInput; nullptr means that there is no hook at all.
TEST(SLStatementBuilder, SelectListRules)
{
    const TSLTable table = titlesCatalogue();
    struct Case {
        const char *what;
        QStringList fields;
        std::function<void(TSLStatementBuilder &, QString &)> addField;
        QString expected;
    };
    // The repeated nom is dropped, but NOM counts as another name and still resolves to the column
    // nom, which therefore appears twice. The names enanglais and x are neither in the catalogue
    // nor columns; they get in because the hook changed them.
    const Case cases[] = {
        {"same name twice kept once, case counts (the column as the server reads the name), key last",
         {"nom", "nom", "NOM"},
         nullptr,
         "t.\"nom\", t.\"nom\", t.\"idtitre\""},
        {"an expression with a dot is not prefixed",
         {"enanglais"},
         [](TSLStatementBuilder &, QString &n) {
             if (n == QLatin1String("enanglais"))
                 n = QStringLiteral("COALESCE(b.enanglais,FALSE) AS enanglais");
         },
         "COALESCE(b.enanglais,FALSE) AS enanglais, t.\"idtitre\""},
        {"an expression without a dot is",
         {"x"},
         [](TSLStatementBuilder &, QString &n) {
             // The prefix is decided by the presence of a dot. This text has none and becomes
             // t.upper(nom), so an expression that must go in unchanged needs a qualified column
             // such as t.nom.
             if (n == QLatin1String("x"))
                 n = QStringLiteral("upper(nom) AS x");
         },
         "t.upper(nom) AS x, t.\"idtitre\""},
        {"an unchanged List_Highlight1 adds nothing",
         {"idtitre"},
         [](TSLStatementBuilder &, QString &) {},
         "t.\"idtitre\""},
        {"a highlight expression goes in as it stands",
         {"idtitre"},
         [](TSLStatementBuilder &, QString &n) {
             // The builder offers this name to the hook although no case lists it among the
             // fields. A changed name goes in behind the key; an unchanged one leaves no trace.
             if (n == QLatin1String("List_Highlight1"))
                 n = QStringLiteral("(t.duree>300) AS List_Highlight1");
         },
         "t.\"idtitre\", (t.duree>300) AS List_Highlight1"},
    };
    for (const Case &c : cases) {
        SLStatementInput in = titlesInput(table, c.fields);
        in.addField = c.addField;
        TSLStatementBuilder b;
        const QStringList lines = linesOf(b.BuildStatement(in));
        // The inner select line is indented, so an exact search for the unindented one finds the
        // outer query, and the select list is the next line. If it were not found, -1 + 1 would
        // give the first line, which matches no expected value.
        EXPECT_EQ(lines.value(lines.indexOf(QStringLiteral("SELECT ")) + 1), c.expected) << c.what;
    }
}

// The columns named in a catalogue entry come right behind their field: nomad brings ensommeil,
// grey and err before idtitre. The field zz was not requested and is added last because its final
// flag is true. Its hl, in the fifth argument, adds no column.
TEST(SLStatementBuilder, StyleColumnsFollowTheirFieldAndAlwaysIncludedFieldsAreAdded)
{
    TSLTable table = titlesCatalogue();
    addSLField(table, TSLField::createFull(QStringLiteral("nomad"), {}, {}, QStringLiteral("ensommeil"), {},
                                           QStringLiteral("grey"), QStringLiteral("err"), false, false));
    addSLField(table, TSLField::createFull(QStringLiteral("zz"), {}, {}, {}, QStringLiteral("hl"), {}, {},
                                           false, true));
    SLStatementInput in = titlesInput(table, {QStringLiteral("nomad"), QStringLiteral("idtitre")});
    TSLStatementBuilder b;
    b.BuildStatement(in);
    EXPECT_EQ(b.selectlist(), QStringList({"t.\"nomad\"", "t.\"ensommeil\"", "t.\"grey\"", "t.\"err\"",
                                           "t.\"idtitre\"", "t.\"zz\""}));
}

// Two joins that differ only in case count as the same, and the first spelling stays. With the
// second argument true a join enters both lists, without it only the outer one. A parameter added
// again under the same name replaces the earlier value.
TEST(SLStatementBuilder, JoinsAreKeptOnceWhateverTheirCase)
{
    TSLStatementBuilder b;
    b.AddJoin(QStringLiteral("LEFT JOIN projets p ON p.idprojet=t.idprojet"), true);
    b.AddJoin(QStringLiteral("left join PROJETS p on p.idprojet=t.idprojet"), true);
    b.AddJoin(QStringLiteral("JOIN ad a ON a.idad=t.idad"));
    EXPECT_EQ(b.joinlist(),
              QStringList({"LEFT JOIN projets p ON p.idprojet=t.idprojet", "JOIN ad a ON a.idad=t.idad"}));
    EXPECT_EQ(b.withjoinlist(), QStringList({"LEFT JOIN projets p ON p.idprojet=t.idprojet"}));
    b.AddParam(QStringLiteral("a"), Variant(1));
    b.AddParam(QStringLiteral("a"), Variant(2));
    EXPECT_EQ(b.paramlist().size(), 1);
    EXPECT_EQ(b.paramlist().value(QStringLiteral("a")).toInt(), 2);
}

// The link field idtitre is not requested, so it serves the sort without appearing in the select
// list. Without a filter there is no WHERE, and ORDER BY directly follows the join.
TEST(SLStatementBuilder, TheDetailLevelIsOrderedByItsLinkField)
{
    TSLTable table;
    addSLField(table, TSLField::create(QStringLiteral("idvente"), {}, {}, true));
    SLStatementInput in;
    in.maintable = QStringLiteral("ventes");
    in.alias = QStringLiteral("v");
    in.primarykey = QStringLiteral("idvente");
    in.fields = {QStringLiteral("montant")};
    in.columns = {QStringLiteral("idvente"), QStringLiteral("montant"), QStringLiteral("idtitre")};
    in.catalogue = &table;
    in.orderField = QStringLiteral("idtitre");
    TSLStatementBuilder b;
    const QStringList lines = linesOf(b.BuildStatement(in));
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({"FROM \"ventes\" v", "JOIN myselect ON myselect.idvente=v.idvente",
                           "ORDER BY v.idtitre"}));
}

// A template's fields are stored text that any user may write: only an
// entry of the catalogue or a column of the main table enters the
// statement, a column quoted as an identifier; anything else is skipped and
// named, never pasted.
TEST(SLStatementBuilder, OnlyCatalogueEntriesAndColumnsEnterTheStatement)
{
    const TSLTable table = titlesCatalogue();
    struct Case {
        const char *field;
        const char *entry; // nullptr: skipped
    };
    // A field must match as a whole, so t.nom is refused although nom is a column. The empty name
    // is skipped too and still reported, as an empty string.
    const Case cases[] = {
        {"nom", "t.\"nom\""},
        {"isrc", "t.\"isrc\""}, // a column the catalogue does not offer
        {"nbcontrats", "nc.nbcontrats"},
        {"nom; DROP TABLE x", nullptr},
        {"(SELECT s.x FROM y s) AS z", nullptr},
        {"nom\"", nullptr},
        {"s.nom FROM projets s;SELECT 1", nullptr},
        {"s.nom FROM projets s;ALTER ROLE clerk SUPERUSER;COMMIT;WITH myselect AS(SELECT 1 idprojet)SELECT 1",
         nullptr},
        {"t.nom", nullptr},
        {"", nullptr},
    };
    QStringList all;
    QStringList legitimate;
    QStringList bad;
    for (const Case &c : cases) {
        // A new builder for each field keeps the skipped names of one case apart from those of the
        // next.
        TSLStatementBuilder b;
        const QString sql = b.BuildStatement(titlesInput(table, {QString::fromUtf8(c.field)}));
        if (c.entry) {
            // The key is added to each statement, so an accepted field stands before it and a
            // refused one leaves it alone.
            EXPECT_EQ(b.selectlist(), QStringList({c.entry, "t.\"idtitre\""})) << c.field;
            EXPECT_TRUE(b.skippedFields().isEmpty()) << c.field;
            legitimate << QString::fromUtf8(c.field);
        } else {
            EXPECT_EQ(b.selectlist(), QStringList({"t.\"idtitre\""})) << c.field;
            EXPECT_EQ(b.skippedFields(), QStringList({QString::fromUtf8(c.field)})) << c.field;
            bad << QString::fromUtf8(c.field);
        }
        all << QString::fromUtf8(c.field);
    }

    // All at once: the statement is the one of the legitimate fields alone.
    TSLStatementBuilder withAll;
    // The fields go in together in table order, good and bad mixed, and the text must equal the
    // one built from the accepted fields alone. The skipped names are reported in the order they
    // were requested.
    const QString sql = withAll.BuildStatement(titlesInput(table, all));
    TSLStatementBuilder clean;
    EXPECT_EQ(sql, clean.BuildStatement(titlesInput(table, legitimate)));
    EXPECT_EQ(withAll.skippedFields(), bad);
    // The last word is what nom" would look like if it had been quoted as an identifier, with its
    // quote doubled, instead of being skipped.
    for (const char *word : {"DROP", "SELECT 1", "projets", "FROM y", "ALTER", "nom\"\""})
        EXPECT_FALSE(sql.contains(QString::fromUtf8(word))) << word;
}

// The main table comes from the stored template too: it goes in quoted.
TEST(SLStatementBuilder, TheMainTableIsQuoted)
{
    const TSLTable table = titlesCatalogue();
    SLStatementInput in = titlesInput(table, {QStringLiteral("nom")});
    // Inside double quotes the whole text is one identifier, so the semicolons and the comment
    // mark have no effect as SQL. The alias t follows outside the quotes.
    in.maintable = QStringLiteral("titres t; DROP TABLE x; --");
    TSLStatementBuilder b;
    const QStringList lines = linesOf(b.BuildStatement(in));
    // The name stands in both selects, and whole lines are compared, so the indented FROM is the
    // one in myselect and the other belongs to the outer query.
    EXPECT_TRUE(lines.contains(QStringLiteral("  FROM \"titres t; DROP TABLE x; --\" t")));
    EXPECT_TRUE(lines.contains(QStringLiteral("FROM \"titres t; DROP TABLE x; --\" t")));
}
