#include "SalesImportToolRun.h"

#include "salesimports/ImportsList.h"
#include "tests/importengine/readers/ReaderTestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace zelmo::salesimports::test;

// The command line imports two files (one imports row each, printed as JSON)
// or, merged, one; a failure says why and writes nothing.
TEST(SalesImportTool, ImportsAndFails)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t(QStringLiteral("Web-*"), 50);
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 10), line("FRAAA2400002", 1, 30)});
    writeWorkbook(t.path("b.xlsx"), {{"Ventes", {kHeader, line("FRAAA2400003", 2, 8)}}});
    const QString id = QString::number(t.distributor);

    ToolRun run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--date",
                              "2024-06-30", t.path("a.csv"), t.path("b.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
    EXPECT_EQ(first.value("file").toString(), QStringLiteral("a.csv"));
    EXPECT_EQ(first.value("lines").toInt(), 2);
    EXPECT_DOUBLE_EQ(first.value("amount").toDouble(), 20); // 50 % kept
    EXPECT_GT(first.value("idimport").toInt(), 0);
    EXPECT_EQ(t.text("SELECT string_agg(DISTINCT source, ',') FROM ventes"), QStringLiteral("Web-Spotify"));

    writeCsv(t.path("c.csv"), {kHeader, line("FRAAA2400004", 1, 10)});
    writeWorkbook(t.path("d.xlsx"), {{"Ventes", {kHeader, line("FRAAA2400005", 2, 8)}}});
    run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--merge",
                      t.path("c.csv"), t.path("d.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(run.out[0].toUtf8()).object().value("file").toString(),
              QStringLiteral("c.csv + 1"));

    const double before = t.number("SELECT COUNT(*) FROM ventes");
    writeCsv(t.path("bad.csv"), {{"rien"}, {"x"}});
    run = runTool(t,
                  {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("bad.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, t.path("bad.csv") + QStringLiteral(": En-têtes non trouvés"));
    run = runTool(
        t, {"--distributor", "9999", "--definition", SalesImportFixture::definition(), t.path("a.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Distributeur 9999 inconnu"));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes"), before);

    // --match links the lines whose ISRC is known.
    const int title =
        t.db.connection.selectValue(QStringLiteral("INSERT INTO titres (nom) VALUES ('T') RETURNING idtitre"))
            .toInt();
    t.db.connection.exec(
        QStringLiteral(
            "INSERT INTO codes (idtitre, codetype, code, provider) VALUES (:t, 'ISRC', 'FRAAA2400002', 'X')"),
        {{QStringLiteral("t"), title}});
    writeCsv(t.path("e.csv"), {kHeader, line("FRAAA2400001", 1, 11), line("FRAAA2400002", 1, 31)});
    run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--match",
                      t.path("e.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 1);
    const QJsonObject matched = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
    EXPECT_EQ(matched.value("matched").toInt(), 1);
    EXPECT_EQ(t.number(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idtitre=%1 AND idimport=%2")
                           .arg(title)
                           .arg(matched.value("idimport").toInt())),
              1);
    EXPECT_EQ(runTool(t, {"--definition", "x"}).exitCode, 2);
}

namespace
{

// The test definition's header, then `rows` (";"-separated, one a line).
QByteArray statement(const QList<QByteArray> &rows)
{
    QByteArray out;
    for (const Cell &c : kHeader)
        out += QByteArray::fromStdString(std::get<std::string>(c)) + ';';
    out.chop(1);
    out += '\n';
    for (const QByteArray &r : rows)
        out += r + '\n';
    return out;
}

// A sales line of the test definition with its text as written in the file.
QByteArray row(const QByteArray &isrc, const QByteArray &qte, const QByteArray &amount,
               const QByteArray &date = "2024-01-15", const QByteArray &ref = "")
{
    return isrc + ";Titre;Album;Artiste;;T;" + qte + ';' + amount + ";EUR;" + date + ';' + ref + ";Spotify;1";
}

// Releases by their EAN: a definition whose `upc` column holds the code as written.
const QByteArray kUpcDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Supports par EAN" type="csv" engine="fileread.utf8" delim="$59" maxheader="5"/>
  <zones>
    <zone name="Ventes" level="sales" col="A" ghregex="^EAN$">
      <field name="upc" col="A"/>
      <field name="tors" col="0" forcedvalue="S"/>
      <field name="units" col="B" ghregex="^Qte$"/>
      <field name="amount" col="C" ghregex="^Montant$"/>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";

} // namespace

// Hostile statements through the command line: every one exits 1, prints
// each error with its file (and line), and leaves `ventes` and `imports` as
// they were, even when the other lines or files of the batch were sound.
TEST(SalesImportTool, RefusesHostileStatementsWithoutWritingAnything)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QString id = QString::number(t.distributor);
    writeText(t.path("upc.zelmosalesfilter"), kUpcDefinition);
    writeText(t.path("good.csv"),
              statement({row("FRAAA2400001", "1", "10"), row("FRAAA2400002", "2", "20")}));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));

    // A first import the refusals must leave alone.
    ToolRun first = runTool(
        t, {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("good.csv")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const int firstImport =
        QJsonDocument::fromJson(first.out.value(0).toUtf8()).object().value("idimport").toInt();
    const QString earlier =
        QStringLiteral("a déjà été importé le %1 (import %2).").arg(today).arg(firstImport);

    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> files; // written before the run; an empty text: good.csv
        QStringList errors;                          // stderr, one a line; "{name}" is that file's path
        QString definition = SalesImportFixture::definition();
    };
    const QByteArray ean40(40, '7');
    const std::vector<Case> cases = {
        {"thousands separator in a dot layout",
         {{"thousands.csv",
           statement({row("FRAAA2400011", "1", "5"), row("FRAAA2400012", "1", "1.234,56")})}},
         {"{thousands.csv}: Ligne 3, champ amount : \"1.234,56\" n'est pas une valeur valide"}},
        {"numbers out of range and not numbers",
         {{"numbers.csv", statement({row("FRAAA2400021", "1", "1e400"), row("FRAAA2400022", "1", "NaN"),
                                     row("FRAAA2400023", "1e400", "3")})}},
         {"{numbers.csv}: Ligne 2, champ amount : \"1e400\" n'est pas une valeur valide",
          "{numbers.csv}: Ligne 3, champ amount : \"NaN\" n'est pas une valeur valide",
          "{numbers.csv}: Ligne 4, champ units : \"1e400\" n'est pas une valeur valide"}},
        {"impossible dates",
         {{"dates.csv", statement({row("FRAAA2400031", "1", "3", "2024-02-30"),
                                   row("FRAAA2400032", "1", "3", "29/02/2023")})}},
         {"{dates.csv}: Ligne 2, champ saledate : '2024-02-30' n'est pas une date correcte",
          "{dates.csv}: Ligne 3, champ saledate : '29/02/2023' n'est pas une date correcte"}},
        {"a file without headers beside a sound one",
         {{"sound.csv", statement({row("FRAAA2400041", "1", "4")})}, {"noheaders.csv", "rien;ici\n1;2\n"}},
         {"{noheaders.csv}: En-têtes non trouvés"}},
        {"codes longer than their column",
         {{"codes.csv", statement({row("FRAAA24000511234", "1", "5"),
                                   row("FRAAA2400052", "1", "5", "2024-01-15", QByteArray(41, 'R'))})}},
         {"{codes.csv}: Ligne 2, champ isrc : \"FRAAA24000511234\" dépasse les 12 caractères de la colonne "
          "isrc",
          "{codes.csv}: Ligne 3, champ rcode1 : \"" + QString(41, QLatin1Char('R')) +
              "\" dépasse les 40 caractères de la colonne rcode1"}},
        {"a 40-digit EAN",
         {{"ean.csv", "EAN;Qte;Montant\n1234567890123;1;2\n" + ean40 + ";1;3\n"}},
         {"{ean.csv}: Ligne 3, champ upc : \"" + QString::fromLatin1(ean40) +
          "\" dépasse les 13 caractères de la colonne upc"},
         t.path("upc.zelmosalesfilter")},
        {"the same file again", {{"good.csv", {}}}, {"Le fichier good.csv " + earlier}},
        {"the same bytes under another name",
         {{"copy.csv", statement({row("FRAAA2400001", "1", "10"), row("FRAAA2400002", "2", "20")})}},
         {"Le fichier copy.csv " + earlier}},
        {"one file twice in a batch",
         {{"new.csv", statement({row("FRAAA2400061", "1", "6")})},
          {"new2.csv", statement({row("FRAAA2400061", "1", "6")})}},
         {"Le fichier new2.csv a le même contenu que le fichier new.csv, importé en même temps."}},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = {"--distributor", id, "--definition", c.definition};
        for (const auto &[name, text] : c.files) {
            if (!text.isEmpty())
                writeText(t.path(name), text);
            args << t.path(name);
        }
        QStringList expected;
        for (QString e : c.errors) {
            for (const auto &[name, text] : c.files)
                e.replace(QLatin1Char('{') + name + QLatin1Char('}'), t.path(name));
            expected << e;
        }
        const QString before = salesTables(t);
        const ToolRun run = runTool(t, args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.split(QLatin1Char('\n')), expected);
        EXPECT_EQ(salesTables(t), before);
    }

    // Un-imported, the statement is new again; its copy is then the one refused.
    zelmo::salesimports::unimportSales(t.db.connection, firstImport);
    const ToolRun again = runTool(
        t, {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("good.csv")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    const ToolRun copy = runTool(
        t, {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("copy.csv")});
    EXPECT_EQ(copy.exitCode, 1);
    EXPECT_TRUE(copy.err.startsWith(QStringLiteral("Le fichier copy.csv a déjà été importé le ")))
        << copy.err.toStdString();
}

// Statements no reader may take whole or for ever: a workbook whose sheet runs
// past 1 048 576 rows is read to its last row (here the last line is wrong, so
// the batch is refused naming it), a shared-strings bomb and a pipe are
// refused at once; nothing is written.
TEST(SalesImportTool, RefusesFilesItCannotReadWhole)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QString id = QString::number(t.distributor);
    writeText(t.path("upc.zelmosalesfilter"), kUpcDefinition);
    QTemporaryDir dir;

    const auto textCell = [](const QByteArray &text) {
        return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    const QByteArray sheet =
        "<row>" + textCell("EAN") + textCell("Qte") + textCell("Montant") + "</row>" +
        QByteArray("<row>" + textCell("1234567890123") + "<c><v>1</v></c><c><v>2</v></c></row>")
            .repeated(4'999'998) +
        "<row>" + textCell("1234567890123") + "<c><v>1</v></c>" + textCell("2,5,0") + "</row>";
    const QString rows =
        zelmo::test::writeTestXlsx(dir, QStringLiteral("five_million.xlsx"), QStringLiteral("Ventes"), sheet);
    const QByteArray oneCell = "<row><c t=\"s\"><v>0</v></c></row>";
    const QString bomb = zelmo::test::writeTestXlsx(
        dir, QStringLiteral("bomb.xlsx"), QStringLiteral("Ventes"), oneCell,
        "<sst>" + ("<si><t>" + QByteArray(32767, 'y') + "</t></si>").repeated(8192) + "</sst>");
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char *name;
        QString file;
        QString error;
        bool atOnce = true; // refused before reading much
    } cases[] = {
        {"five million rows", rows,
         rows + QStringLiteral(": Ligne 5000000, champ amount : \"2,5,0\" n'est pas une valeur valide"),
         false},
        {"shared-strings bomb", bomb,
         QStringLiteral("Fichier « %1 » : la table des textes partagés (xl/sharedStrings.xml) dépasse "
                        "268435456 caractères")
             .arg(bomb)},
        {"a pipe", fifo, QStringLiteral("c'est un tube (FIFO)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = salesTables(t);
        QElapsedTimer clock;
        clock.start();
        const ToolRun run =
            runTool(t, {"--distributor", id, "--definition", t.path("upc.zelmosalesfilter"), c.file});
        if (c.atOnce) {
            EXPECT_LT(clock.elapsed(), 20'000);
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
        EXPECT_EQ(salesTables(t), before);
    }
}
