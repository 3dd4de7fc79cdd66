/*
 * Checks how a query held in a TqelRequete travels to its XML text and back, and how folders of
 * such files become a list of rows. One filled model is compared with a fixture and sent through a
 * write and a reload, while small XML bodies wrapped by queryFile go to LoadFromBytes to pin down
 * the reading rules. The catalogue tests write real files into temporary program and user folders,
 * then look at the rows listed, the messages raised and the path chosen for a save.
 */
#include "sqladmin/QueryCatalogue.h"
#include "sqladmin/QueryModel.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

// A failed open is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The caller then gets empty bytes and goes on.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// ASSERT leaves only this helper when the open fails, so the calling test runs on without the
// file. The QFile destructor closes and flushes, so the bytes are on disk once the call returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Nothing is escaped or checked in the body, which lets a test pass any fragment. The header
// declares UTF-8, so accented text in a body has to be UTF-8 too.
QByteArray queryFile(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<queries version=\"1\">\r\n" + body +
           "\r\n</queries>\r\n";
}

// The values carry what XML has to escape: an ampersand, double quotes, angle brackets and an
// apostrophe. They have to agree with golden_query.sql, so a change here needs the same change in
// that fixture.
void fillGolden(TqelRequete &q)
{
    q.FName = QStringLiteral("Ventes & retours");
    q.FDescription = QStringLiteral("Par \"titre\" <2024>");
    q.FName_EN = QStringLiteral("Sales");
    q.FDescription_EN = QStringLiteral("It's");
    q.FCategory = QStringLiteral("Ventes");
    q.FCategory_EN = QStringLiteral("Sales");
    q.FQuery = QStringLiteral("SELECT idtitre, nom\nFROM titres WHERE nom <> '' AND idtitre > :minid");
    TSQLParam *p = q.FParams.Add();
    p->name = QStringLiteral("minid");
    p->typ = QStringLiteral("int");
    p->libelle = QStringLiteral("Titre minimum");
    p->default_ = 12;
    // The values are matched by position: name, type, label, format, then six flags. As the flags
    // are all bool, reordering the members of TSQLColumn would still compile and set other flags.
    // The round trip expects iskey and count on this column, group and allowModification on the
    // next.
    TSQLColumn *c = q.FColumns.Add();
    *c = TSQLColumn{QStringLiteral("idtitre"),
                    QStringLiteral("int"),
                    QStringLiteral("N°"),
                    QStringLiteral("0"),
                    false,
                    true,
                    false,
                    true,
                    false,
                    false};
    c = q.FColumns.Add();
    *c = TSQLColumn{QStringLiteral("nom"),
                    QStringLiteral("str"),
                    QStringLiteral("Nom"),
                    QString(),
                    false,
                    false,
                    true,
                    false,
                    true,
                    false};
}

} // namespace

// The comparison is byte for byte, so line ends, the order of attributes and the way characters
// are escaped all count, not just the meaning of the XML.
TEST(QueryFile, WriterProducesTheExactLines)
{
    TqelRequete q;
    fillGolden(q);
    EXPECT_EQ(q.ToBytes(), readAll(test::fixturePath(QStringLiteral("sqladmin/golden_query.sql"))));
}

TEST(QueryFile, WriteThenReadKeepsTheModel)
{
    QTemporaryDir dir;
    TqelRequete q;
    fillGolden(q);
    // Mixed case goes out on purpose: MinId has to come back as minid and INT as int.
    q.FParams.GetItem(0)->name = QStringLiteral("MinId");
    q.FParams.GetItem(0)->typ = QStringLiteral("INT");
    TSQLParam *noLabel = q.FParams.Add();
    noLabel->name = QStringLiteral("Quand");
    noLabel->typ = QStringLiteral("dat");
    noLabel->default_ = QStringLiteral("2024-01-01");
    TSQLParam *amount = q.FParams.Add();
    amount->name = QStringLiteral("seuil");
    amount->typ = QStringLiteral("dbl");
    // Holds the five characters XML reserves, so the label only compares equal if the writer's
    // escaping and the reader's decoding match.
    amount->libelle = QStringLiteral("a \"b\" & <c> 'd'");
    amount->default_ = 3.5;
    // The statement contains the sequence that ends a CDATA section, which may not stand there as
    // it is. The colons in the array slice and the cast must come through unchanged as well.
    q.FQuery = QStringLiteral("SELECT ']]>' AS x, a[1:2], b::text");
    const QString path = dir.filePath(QStringLiteral("q.sql"));
    q.SaveToFile(path);

    TqelRequete r;
    // A name already present shows that loading into a used object replaces it.
    r.FName = QStringLiteral("left over");
    r.LoadFromFile(path);
    EXPECT_EQ(r.FFileName, path);
    EXPECT_EQ(r.FName, q.FName);
    EXPECT_EQ(r.FDescription, q.FDescription);
    EXPECT_EQ(r.FName_EN, q.FName_EN);
    EXPECT_EQ(r.FDescription_EN, q.FDescription_EN);
    EXPECT_EQ(r.FCategory_EN, q.FCategory_EN);
    // The reader keeps the line breaks the writer puts around the statement.
    EXPECT_EQ(r.FQuery, QStringLiteral("\n") + q.FQuery + QStringLiteral("\n"));
    // ASSERT rather than EXPECT, because the lines below index into the list.
    ASSERT_EQ(r.FParams.Count(), 3);
    EXPECT_EQ(r.FParams.GetItem(0)->name, QStringLiteral("minid"));
    EXPECT_EQ(r.FParams.GetItem(0)->typ, QStringLiteral("int"));
    EXPECT_EQ(r.FParams.GetItem(0)->default_.toInt64(), 12);
    EXPECT_EQ(r.FParams.GetItem(1)->libelle, QStringLiteral("quand")); // empty label reads as the name
    EXPECT_TRUE(r.FParams.GetItem(1)->default_.isNull());              // a date default is not read
    EXPECT_EQ(r.FParams.GetItem(2)->libelle, amount->libelle);
    EXPECT_DOUBLE_EQ(r.FParams.GetItem(2)->default_.toDouble(), 3.5);
    ASSERT_EQ(r.FColumns.Count(), 2);
    EXPECT_TRUE(r.FColumns.GetItem(0)->iskey);
    EXPECT_TRUE(r.FColumns.GetItem(0)->count);
    EXPECT_FALSE(r.FColumns.GetItem(0)->total);
    EXPECT_TRUE(r.FColumns.GetItem(1)->group);
    EXPECT_TRUE(r.FColumns.GetItem(1)->allowModification);
    EXPECT_EQ(r.FColumns.GetItem(1)->libelle, QStringLiteral("Nom"));
}

// Each row of the table gives an XML body and a check. The loop at the end loads the body into a
// new TqelRequete and hands it to the check, so a new rule needs only a new row.
TEST(QueryFile, ReadingRules)
{
    struct Case {
        const char *what;
        QByteArray body;
        std::function<void(const TqelRequete &)> check;
    };
    const std::vector<Case> cases = {
        {"flags",
         "<field name=\"a\" total=\"true\" count=\"1\" groupe=\"2\" iskey=\"0\" allowModification=\"-1\" "
         "isInvisible=\"\" />",
         [](const TqelRequete &q) {
             // Only "1" and "2" set their flag here. The word "true", zero, a negative number and
             // an empty text all leave it off.
             const TSQLColumn *c = q.FColumns.GetItem(0);
             EXPECT_FALSE(c->total);
             EXPECT_TRUE(c->count);
             EXPECT_TRUE(c->group);
             EXPECT_FALSE(c->iskey);
             EXPECT_FALSE(c->allowModification);
             EXPECT_FALSE(c->isInvisible);
         }},
        {"defaults",
         "<param name=\"A\" type=\"INT\" default=\"abc\" /><param name=\"b\" type=\"dbl\" default=\"3,5\" />"
         "<param name=\"c\" type=\"str\" default=\"abc\" /><param name=\"d\" type=\"boo\" default=\"1\" />"
         "<param name=\"e\" type=\"lu_idtitre\" default=\"4\" /><param />",
         [](const TqelRequete &q) {
             // The bare param element at the end counts too, which makes six.
             ASSERT_EQ(q.FParams.Count(), 6);
             EXPECT_EQ(q.FParams.GetItem(0)->name, QStringLiteral("a"));
             // A default that is no number gives the integer 0 for an int parameter, not null.
             EXPECT_EQ(q.FParams.GetItem(0)->default_.type(), Variant::Type::Integer);
             EXPECT_EQ(q.FParams.GetItem(0)->default_.toInt64(), 0);
             // The decimal comma is accepted: "3,5" reads as 3.5.
             EXPECT_DOUBLE_EQ(q.FParams.GetItem(1)->default_.toDouble(), 3.5);
             EXPECT_EQ(q.FParams.GetItem(2)->default_.toString(), QStringLiteral("abc"));
             // The boo and lu_ types get no default from the file, even when the attribute is
             // filled.
             EXPECT_TRUE(q.FParams.GetItem(3)->default_.isNull());
             EXPECT_TRUE(q.FParams.GetItem(4)->default_.isNull());
             EXPECT_TRUE(q.FParams.GetItem(5)->name.isEmpty());
         }},
        {"field without name", "<field type=\"int\" label=\"X\" total=\"1\" />",
         [](const TqelRequete &q) {
             // Without a name the other attributes are ignored, yet the column is still added,
             // blank, so positions in the list follow the elements of the file.
             const TSQLColumn *c = q.FColumns.GetItem(0);
             EXPECT_TRUE(c->name.isEmpty() && c->typ.isEmpty() && c->libelle.isEmpty() &&
                         c->format.isEmpty());
             EXPECT_FALSE(c->total);
         }},
        {"two queries, last wins; absent desc stays empty",
         "<query name=\"one\" desc=\"d1\"><![CDATA[SELECT 1]]></query>\r\n<query name=\"two\">\r\n  "
         "<![CDATA[SELECT 2]]>  \r\n</query>",
         [](const TqelRequete &q) {
             // Both elements write into the same model. The second replaces the name and the
             // statement, but it has no desc attribute, so d1 from the first remains. The spaces
             // and line breaks outside the CDATA section do not enter the statement.
             EXPECT_EQ(q.FName, QStringLiteral("two"));
             EXPECT_EQ(q.FDescription, QStringLiteral("d1"));
             EXPECT_EQ(q.FQuery, QStringLiteral("SELECT 2"));
         }},
        {"cdata split and entities; nested elements ignored",
         "<query name=\"x\">SELECT &apos;a&apos; <![CDATA[, ']]]]><![CDATA[>']]><param "
         "name=\"deep\"/></query>",
         [](const TqelRequete &q) {
             // Three pieces are joined in order: the text "SELECT 'a' " with its entities decoded,
             // then ", ']]" and ">'" from the two CDATA sections. Splitting between the brackets
             // and the angle is how the forbidden sequence gets through.
             EXPECT_EQ(q.FQuery, QStringLiteral("SELECT 'a' , ']]>'"));
             // A param counts only as a sibling of the query element, not inside it.
             EXPECT_EQ(q.FParams.Count(), 0);
         }},
        {"formats lower-cased, label kept",
         "<field name=\"Montant\" type=\"DBL\" format=\"0.00 EUR\" label=\"Montant TTC\" />",
         [](const TqelRequete &q) {
             const TSQLColumn *c = q.FColumns.GetItem(0);
             EXPECT_EQ(c->name, QStringLiteral("montant"));
             EXPECT_EQ(c->typ, QStringLiteral("dbl"));
             // The whole format is lowered, literal text included, so EUR becomes eur.
             EXPECT_EQ(c->format, QStringLiteral("0.00 eur"));
             EXPECT_EQ(c->libelle, QStringLiteral("Montant TTC"));
         }},
    };
    for (const Case &c : cases) {
        // Adds the name of the case to each failure message; the checks share one loop and could
        // not be told apart otherwise.
        SCOPED_TRACE(c.what);
        TqelRequete q;
        q.FDescription = QStringLiteral("from before");
        q.LoadFromBytes(queryFile(c.body));
        c.check(q);
    }
    TqelRequete q;
    // XML cut off in the middle of a tag is reported by an exception, not by a half filled model
    // returned as if complete.
    EXPECT_THROW(q.LoadFromBytes("<queries><query"), std::runtime_error);
}

// With the Console profile the English name and the key flag are left out, the type "string" is
// shortened to "str", and an empty label is replaced by the column's name.
TEST(QueryFile, ConsoleProfileKeepsLess)
{
    TqelRequete q;
    q.LoadFromBytes(queryFile("<query name=\"n\" name_en=\"e\"><![CDATA[x]]></query>"
                              "<field name=\"a\" type=\"string\" iskey=\"1\" label=\"\" />"),
                    QueryReadProfile::Console);
    EXPECT_TRUE(q.FName_EN.isEmpty());
    EXPECT_EQ(q.FColumns.GetItem(0)->typ, QStringLiteral("str"));
    EXPECT_FALSE(q.FColumns.GetItem(0)->iskey);
    EXPECT_EQ(q.FColumns.GetItem(0)->libelle, QStringLiteral("a"));
}

// The search goes by the kind, the second value, and not by the title. The text asked for may be
// in any case, and an unknown kind gives a null pointer.
TEST(QueryFile, LookupListFindsByLowerCaseKind)
{
    TLookupList list;
    list.Add(std::make_unique<TLookup>(TLookup{QStringLiteral("Liste des titres"),
                                               QStringLiteral("lu_idtitre"), QStringLiteral("SELECT 1")}));
    EXPECT_NE(list.findByName(QStringLiteral("LU_IDTITRE")), nullptr);
    EXPECT_EQ(list.findByName(QStringLiteral("lu_idsupport")), nullptr);
}

TEST(QueryCatalogue, ListsBothFoldersWithTheirRules)
{
    test::RecordingInteraction interaction;
    QTemporaryDir program, user;
    const auto put = [](const QTemporaryDir &dir, const char *name, const QByteArray &body) {
        writeFile(dir.filePath(QString::fromUtf8(name)), queryFile(body));
    };
    // The prefix at the start of the file name makes the query official. The spaces around its
    // texts are there to be trimmed.
    put(program, "ZELMO_a.sql",
        "<query name=\" Officielle \" name_en=\"  Official  \" desc=\" d \" category=\" c \"/>");
    // The prefix is compared with its case, so this one is not official. A name_en made of blanks
    // counts as absent and the row falls back to name.
    put(program, "zelmo_b.sql", "<query name=\"Minuscules\" name_en=\"   \"/>");
    // The prefix in the middle of the file name does not count. One file gives a row per named
    // query: two here, as the element without a name is skipped.
    put(program, "my_ZELMO_c.sql",
        "<query name=\"Ailleurs\"/><query desc=\"sans nom\"/><query name=\"Deux\"/>");
    put(program, "other.txt", "<query name=\"Pas listée\"/>");
    put(program, "shared.sql", "<query name=\"Programme\"/>");
    // The same file name in both folders: the user's copy hides the program's, so Programme must
    // not appear.
    put(user, "shared.sql", "<query name=\"Utilisateur\"/>");
    writeFile(program.filePath(QStringLiteral("broken.sql")), "<queries><query name=");
    // A directory whose name ends in .sql must give neither a row nor a message.
    QDir(program.path()).mkdir(QStringLiteral("d.sql"));

    const auto rows = LoadQueryCatalogue({program.path(), user.path()}, QStringLiteral("sql"),
                                         QStringLiteral("ZELMO_"), true, interaction);
    // Each row is flattened to name, official mark, file and folder, then the list is sorted, so
    // the test does not depend on the order in which files are read.
    QStringList seen;
    for (const auto &r : rows)
        seen << QStringLiteral("%1|%2|%3|%4")
                    .arg(r.name, r.IsOfficial ? "O" : "-", QFileInfo(r.filename).fileName(),
                         QFileInfo(r.filename).path() == user.path() ? "u" : "p");
    seen.sort();
    EXPECT_EQ(seen, QStringList({"Ailleurs|-|my_ZELMO_c.sql|p", "Deux|-|my_ZELMO_c.sql|p",
                                 "Minuscules|-|zelmo_b.sql|p", "Official|O|ZELMO_a.sql|p",
                                 "Utilisateur|-|shared.sql|u"}));
    // The unreadable file costs one message and does not stop the others from being listed.
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].startsWith(QStringLiteral("Problème à la lecture de broken.sql (")))
        << interaction.messages[0].toStdString();
    for (const auto &r : rows) {
        if (r.IsOfficial) {
            EXPECT_EQ(r.desc, QStringLiteral("d"));
            EXPECT_EQ(r.category, QStringLiteral("c"));
        }
    }
    // The false asks for the French names, and the user folder is left empty, which still lists
    // the program's files.
    const auto french = LoadQueryCatalogue({program.path(), QString()}, QStringLiteral("sql"),
                                           QStringLiteral("ZELMO_"), false, interaction);
    bool found = false;
    for (const auto &r : french)
        found = found || r.name == QStringLiteral("Officielle");
    EXPECT_TRUE(found);
}

// The path alone decides, as none of these files exists. A file of the program folder is
// redirected to the same name in the user folder, where the listing prefers it to the program's
// copy. A path elsewhere is kept.
TEST(QueryCatalogue, BareNamesAndProgramFilesAreSavedInTheUserFolder)
{
    QTemporaryDir program, user, other;
    const QueryCatalogueFolders folders{program.path(), user.path()};
    EXPECT_EQ(queryFileTarget(QStringLiteral("mine.sql"), folders),
              user.filePath(QStringLiteral("mine.sql")));
    EXPECT_EQ(queryFileTarget(program.filePath(QStringLiteral("ZELMO_x.sql")), folders),
              user.filePath(QStringLiteral("ZELMO_x.sql")));
    EXPECT_EQ(queryFileTarget(other.filePath(QStringLiteral("mine.sql")), folders),
              other.filePath(QStringLiteral("mine.sql")));
}
