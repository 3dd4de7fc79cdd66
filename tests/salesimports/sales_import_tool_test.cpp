/*
 * Runs the sales import command line against a PostgreSQL database and checks its exit code, its
 * output and what it stored. Each test builds a SalesImportFixture, writes statements to disk,
 * passes their paths to runTool, then reads the JSON rows on stdout or the messages on stderr.
 * Refusals are checked by comparing the sales tables before and after the run. Imports stay in the
 * database for the rest of a test, so later steps depend on earlier ones: a repeated statement is
 * refused only because its first copy was stored.
 */
#include "SalesImportToolSupport.h"

#include "appcore/core/Cp1252Codec.h"
#include "salesimports/ImportsList.h"
#include "tests/importengine/readers/ReaderTestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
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
    // A fatal assertion, because run.out[0] below would be out of range if nothing had been
    // printed.
    ASSERT_EQ(run.out.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
    EXPECT_EQ(first.value("file").toString(), QStringLiteral("a.csv"));
    EXPECT_EQ(first.value("lines").toInt(), 2);
    // The two lines of a.csv add up to 10 + 30 = 40, of which half is 20.
    EXPECT_DOUBLE_EQ(first.value("amount").toDouble(), 20); // 50 % kept
    EXPECT_GT(first.value("idimport").toInt(), 0);
    // DISTINCT over the rows of both files gives a single name only if they share it; a second
    // source would show up after a comma.
    EXPECT_EQ(t.text("SELECT string_agg(DISTINCT source, ',') FROM ventes"), QStringLiteral("Web-Spotify"));

    // These ISRCs differ from those of the first run, so neither file repeats a statement already
    // stored.
    writeCsv(t.path("c.csv"), {kHeader, line("FRAAA2400004", 1, 10)});
    writeWorkbook(t.path("d.xlsx"), {{"Ventes", {kHeader, line("FRAAA2400005", 2, 8)}}});
    run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--merge",
                      t.path("c.csv"), t.path("d.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Merged, the two files give one row, named after the first file plus the number of the
    // others: "c.csv + 1".
    ASSERT_EQ(run.out.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(run.out[0].toUtf8()).object().value("file").toString(),
              QStringLiteral("c.csv + 1"));

    // Counted after the two successful runs, so the comparison further down covers both failing
    // runs at once.
    const double before = t.number("SELECT COUNT(*) FROM ventes");
    writeCsv(t.path("bad.csv"), {{"rien"}, {"x"}});
    run = runTool(t,
                  {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("bad.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, t.path("bad.csv") + QStringLiteral(": En-têtes non trouvés"));
    // a.csv was read without trouble in the first run, so the unknown distributor number is what
    // this run must complain about.
    run = runTool(
        t, {"--distributor", "9999", "--definition", SalesImportFixture::definition(), t.path("a.csv")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Distributeur 9999 inconnu"));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes"), before);

    // --match links the lines whose ISRC is known.
    const int title =
        t.db.connection.selectValue(QStringLiteral("INSERT INTO titres (nom) VALUES ('T') RETURNING idtitre"))
            .toInt();
    // Only the second ISRC of e.csv gets a code, so exactly one of its two lines can be linked.
    t.db.connection.exec(
        QStringLiteral(
            "INSERT INTO codes (idtitre, codetype, code, provider) VALUES (:t, 'ISRC', 'FRAAA2400002', 'X')"),
        {{QStringLiteral("t"), title}});
    // Same ISRCs as a.csv but amounts of 11 and 31 instead of 10 and 30: with identical lines the
    // file would be refused as already imported.
    writeCsv(t.path("e.csv"), {kHeader, line("FRAAA2400001", 1, 11), line("FRAAA2400002", 1, 31)});
    run = runTool(t, {"--distributor", id, "--definition", SalesImportFixture::definition(), "--match",
                      t.path("e.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(run.out.size(), 1);
    const QJsonObject matched = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
    EXPECT_EQ(matched.value("matched").toInt(), 1);
    // Checks the stored link as well as the reported count. The idimport filter keeps out the
    // a.csv line with the same ISRC, which belongs to an earlier import.
    EXPECT_EQ(t.number(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idtitre=%1 AND idimport=%2")
                           .arg(title)
                           .arg(matched.value("idimport").toInt())),
              1);
    // Without a distributor or any file the exit code is 2, which sets a wrong command line apart
    // from a failed import (1).
    EXPECT_EQ(runTool(t, {"--definition", "x"}).exitCode, 2);
}

namespace
{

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
    // The copy.csv case below repeats these two rows; change them in both places or it stops being
    // a duplicate.
    writeText(t.path("good.csv"),
              statement({row("FRAAA2400001", "1", "10"), row("FRAAA2400002", "2", "20")}));
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));

    // A first import the refusals must leave alone.
    ToolRun first = runTool(
        t, {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("good.csv")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // value(0) gives an empty string when nothing was printed, so the id would become 0 instead of
    // the index running out of range.
    const int firstImport =
        QJsonDocument::fromJson(first.out.value(0).toUtf8()).object().value("idimport").toInt();
    // The common end of the "already imported" message; the cases put the name of the refused file
    // in front of it.
    const QString earlier =
        QStringLiteral("a déjà été importé le %1 (import %2).").arg(today).arg(firstImport);

    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> files; // written before the run; an empty text: good.csv
        QStringList errors;                          // stderr, one a line; "{name}" is that file's path
        // Comes last so that cases using the fixture's definition can leave it out.
        QString definition = SalesImportFixture::definition();
    };
    // 40 digits against a upc column of 13 characters; the same value goes into the file and into
    // the expected message.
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
            // An empty text means the file is already on disk; writing it would replace good.csv
            // with an empty file and change the reason for the refusal.
            if (!text.isEmpty())
                writeText(t.path(name), text);
            args << t.path(name);
        }
        QStringList expected;
        // Taken by value because replace() edits the string in place. "{noheaders.csv}" becomes
        // that file's full path, while messages that give a bare name, such as "Le fichier
        // good.csv", have no braces and stay as they are.
        for (QString e : c.errors) {
            for (const auto &[name, text] : c.files)
                e.replace(QLatin1Char('{') + name + QLatin1Char('}'), t.path(name));
            expected << e;
        }
        // Taken anew for each case, so a case that did write something is the one reported, not
        // those after it.
        const QString before = salesTables(t);
        const ToolRun run = runTool(t, args);
        EXPECT_EQ(run.exitCode, 1);
        // No row on stdout: even the sound file of a mixed batch must not be announced as
        // imported.
        EXPECT_TRUE(run.out.isEmpty());
        // Compares the whole list, so a missing, extra or reordered message fails.
        EXPECT_EQ(run.err.split(QLatin1Char('\n')), expected);
        EXPECT_EQ(salesTables(t), before);
    }

    // Un-imported, the statement is new again; its copy is then the one refused.
    zelmo::salesimports::unimportSales(t.db.connection, firstImport);
    const ToolRun again = runTool(
        t, {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("good.csv")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // copy.csv is still on disk from the loop above and holds the same rows as good.csv, which has
    // just been imported again.
    const ToolRun copy = runTool(
        t, {"--distributor", id, "--definition", SalesImportFixture::definition(), t.path("copy.csv")});
    EXPECT_EQ(copy.exitCode, 1);
    // Only the start is compared, since the new import has its own number, which is not read here.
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

    // Inline strings keep the text inside the cell, so the big sheet needs no shared-strings table
    // and tests row reading alone.
    const auto textCell = [](const QByteArray &text) {
        return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    // One header, 4,999,998 sound rows and one wrong row make 5,000,000, which is the line number
    // the error must give. A repeated row is 91 bytes, so this sheet takes about 455 MB of memory
    // before it is even packed.
    const QByteArray sheet =
        "<row>" + textCell("EAN") + textCell("Qte") + textCell("Montant") + "</row>" +
        QByteArray("<row>" + textCell("1234567890123") + "<c><v>1</v></c><c><v>2</v></c></row>")
            .repeated(4'999'998) +
        "<row>" + textCell("1234567890123") + "<c><v>1</v></c>" + textCell("2,5,0") + "</row>";
    const QString rows =
        zelmo::test::writeTestXlsx(dir, QStringLiteral("five_million.xlsx"), QStringLiteral("Ventes"), sheet);
    // The cell points at shared string 0, so its text can only come from the oversized table.
    const QByteArray oneCell = "<row><c t=\"s\"><v>0</v></c></row>";
    // 8192 entries of 32,767 characters hold 268,427,264 characters of text, just under the
    // 268,435,456 named in the message; with their tags the table comes to 268,558,347 and passes
    // it.
    const QString bomb = zelmo::test::writeTestXlsx(
        dir, QStringLiteral("bomb.xlsx"), QStringLiteral("Ventes"), oneCell,
        "<sst>" + ("<si><t>" + QByteArray(32767, 'y') + "</t></si>").repeated(8192) + "</sst>");
    const QString fifo = dir.filePath(QStringLiteral("pipe.csv"));
    // Nothing ever writes to this pipe. An ordinary blocking open for reading would wait for a
    // writer for ever, so the tool has to recognise the file type first.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const struct {
        const char *name;
        QString file;
        QString error;
        // Only the five-million-row case turns this off, as its error sits in the last row and the
        // whole sheet must be read to find it.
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
        // Started after the snapshot, so the database query is not counted in the time allowed to
        // the tool.
        QElapsedTimer clock;
        clock.start();
        const ToolRun run =
            runTool(t, {"--distributor", id, "--definition", t.path("upc.zelmosalesfilter"), c.file});
        if (c.atOnce) {
            EXPECT_LT(clock.elapsed(), 20'000);
        }
        EXPECT_EQ(run.exitCode, 1);
        // A partial match, because the pipe case gives only a part of its message.
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
        EXPECT_EQ(salesTables(t), before);
    }
}

namespace
{

// A statement of the shipped fixed-width layout: one page header, then one
// record per amount (release key `firstRelease`, `firstRelease`+1, ...), the
// amount field holding the text as given.
QByteArray fixedWidthStatement(int firstRelease, const QList<QByteArray> &amounts)
{
    QByteArray out = "EDITION DES VENTES - DISTRIBUTION INTERNE                          PAGE   1\r\n"
                     "SUPPORT TITRE   PAYSDISTTYCODE GRID    ORIGINE QUANTITE     MONTANTDATEVENT\r\n" +
                     QByteArray(80, '-') + "\r\n";
    int release = firstRelease;
    for (const QByteArray &amount : amounts) {
        // Fields are found by position: 8 + 38 + 9 characters put the amount in columns 56 to 67
        // and the date after it, 75 in all. rightJustified pads but does not cut, so an amount
        // over 12 characters would push the date out of place.
        out += QByteArray::number(release++).rightJustified(8) + "    1001 250   3 1A1QEL000000120231201" +
               QByteArray("1").rightJustified(9) + amount.rightJustified(12) + "20240115\r\n";
    }
    return out;
}

// A statement of the shipped Windows-1252 layout: its preamble and header,
// `rows` (";"-separated, in UTF-8 here) and `end` after them, with `eol`
// between lines.
QByteArray cp1252Statement(const QList<QByteArray> &rows, const QList<QByteArray> &end = {},
                           const QByteArray &eol = "\n")
{
    QList<QByteArray> lines = {"Relevé des ventes", "Période : 01/01/2024 - 31/03/2024", "",
                               "Référence;EAN;Titre album;Artiste album;Label;Pays;Quantité;Prix unitaire;"
                               "Montant net;Devise;Date de vente"};
    lines += rows;
    lines += end;
    QByteArray out;
    // Encoded line by line, so an accented letter such as "é" is one byte in the file instead of
    // the two it takes in UTF-8. The line end follows the last line too.
    for (const QByteArray &l : lines)
        out += zelmo::Cp1252Codec::encode(QString::fromUtf8(l)) + eol;
    return out;
}

QByteArray cp1252Row(const QByteArray &ref, const QByteArray &amount, const QByteArray &date = "15/01/2024")
{
    // Eleven fields, in the order of the header above. The quantity is 1, so the same amount
    // serves as unit price and net amount.
    return ref + ";3700000000011;Été indien;Joë;Qel;France;1;" + amount + ";" + amount + ";EUR;" + date;
}

} // namespace

// The shipped definitions through the command line: each statement stores
// exactly its amounts, or is refused naming its file and line (or the
// earlier import it repeats), leaving `ventes` and `imports` as they were.
TEST(SalesImportTool, ShippedDefinitionsStoreExactlyOrRefuse)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QString id = QString::number(t.distributor);
    // These are the definitions from the resources, not copies made for the test, so an edit to
    // either one is checked here.
    const QString fixedWidth =
        zelmo::test::resourcePath(QStringLiteral("Filters/fixed-width-paged.zelmosalesfilter"));
    const QString cp1252 =
        zelmo::test::resourcePath(QStringLiteral("Filters/csv-cp1252-semicolon.zelmosalesfilter"));

    struct Case {
        const char *name;
        QString definition;
        QByteArray statement;
        // Stored: the lines and their total; refused (lines < 0): stderr.
        int lines;
        // Both have defaults, so a stored case can end at its amount; a refused one gives lines as
        // -1 and a dummy amount to reach the error.
        double amount = 0;
        QString error = {};
    };
    // arg() fills only %1; "{file}" stays until the loop knows the path of the case's file.
    const auto refusedAmount = [](const char *value) {
        return QStringLiteral("{file}: Ligne 4, champ amount : \"%1\" n'est pas un montant en centimes "
                              "(nombre entier signé)\nErreur fatale")
            .arg(QString::fromLatin1(value));
    };
    // Fixed-width amounts are whole cents: 1500 is stored as 15.00 and -125 as -1.25, while text
    // such as "1500+1" must be neither calculated nor cut short. Each case has its own release
    // numbers or references, otherwise two cases with the same amount would be refused as repeats.
    // In the "Total" cases 90,00 + 10,50 = 100,50; storing the total line as a sale would give
    // three lines and 201.00.
    const std::vector<Case> cases = {
        {"fixed width 1500", fixedWidth, fixedWidthStatement(101, {"1500"}), 1, 15.00},
        {"fixed width -125", fixedWidth, fixedWidthStatement(201, {"-125"}), 1, -1.25},
        {"fixed width 1500*1000", fixedWidth, fixedWidthStatement(301, {"1500*1000"}), -1, 0,
         refusedAmount("1500*1000")},
        {"fixed width 15.00", fixedWidth, fixedWidthStatement(401, {"15.00"}), -1, 0, refusedAmount("15.00")},
        {"fixed width (1500)", fixedWidth, fixedWidthStatement(501, {"(1500)"}), -1, 0,
         refusedAmount("(1500)")},
        {"fixed width 1 500", fixedWidth, fixedWidthStatement(601, {"1 500"}), -1, 0, refusedAmount("1 500")},
        {"fixed width 1500/0", fixedWidth, fixedWidthStatement(701, {"1500/0"}), -1, 0,
         refusedAmount("1500/0")},
        {"fixed width 1500+1", fixedWidth, fixedWidthStatement(801, {"1500+1"}), -1, 0,
         refusedAmount("1500+1")},
        {"fixed width page total", fixedWidth,
         fixedWidthStatement(901, {"1500"}) +
             "   TOTAL PAGE                                                 1500\r\n",
         1, 15.00},
        {"Total", cp1252,
         cp1252Statement({cp1252Row("A-1", "90,00"), cp1252Row("A-2", "10,50")}, {"Total;;;;;;2;;100,50;;"}),
         2, 100.50},
        {"Total général", cp1252,
         cp1252Statement({cp1252Row("B-1", "90,00"), cp1252Row("B-2", "10,50")},
                         {"Sous-total;;;;;;2;;100,50;;", "Total général;;;;;;2;;100,50;;"}),
         2, 100.50},
        {"indented Total", cp1252,
         cp1252Statement({cp1252Row("C-1", "90,00"), cp1252Row("C-2", "10,50")},
                         {" Total;;;;;;2;;100,50;;", "\"TOTAL\";;;;;;2;;100,50;;"}),
         2, 100.50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Case names hold characters such as "/" and "*" that do not belong in a file name: "fixed
        // width 1500/0" becomes "fixed_width_1500_0.txt". Names must still differ after this.
        const QString file = t.path(QString::fromUtf8(c.name).replace(
                                        QRegularExpression(QStringLiteral("\\W")), QStringLiteral("_")) +
                                    QStringLiteral(".txt"));
        writeText(file, c.statement);
        const QString before = salesTables(t);
        const ToolRun run = runTool(t, {"--distributor", id, "--definition", c.definition, file});
        if (c.lines >= 0) {
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            ASSERT_EQ(run.out.size(), 1);
            const QJsonObject created = QJsonDocument::fromJson(run.out[0].toUtf8()).object();
            EXPECT_EQ(created.value("lines").toInt(), c.lines);
            // Limited to this import, because earlier cases leave their lines in ventes. Comparing
            // two-decimal text avoids rounding differences: 100.5 must read "100.50".
            EXPECT_EQ(t.text(QStringLiteral("SELECT SUM(montant)::NUMERIC(12,2)::TEXT FROM ventes WHERE "
                                            "idimport=%1")
                                 .arg(created.value("idimport").toInt())),
                      QString::number(c.amount, 'f', 2));
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.out.isEmpty());
            // Works on a copy, since the case is const and replace() edits in place.
            EXPECT_EQ(run.err, QString(c.error).replace(QStringLiteral("{file}"), file));
            EXPECT_EQ(salesTables(t), before);
        }
    }

    // The same statement again with its lines in another order, or saved
    // with other line ends, is the statement imported before.
    const QList<QByteArray> rows = {cp1252Row("D-1", "12,00"), cp1252Row("D-2", "3,40", "16/01/2024"),
                                    cp1252Row("D-3", "-1,20", "17/01/2024")};
    // The total line agrees with the rows: 12,00 + 3,40 - 1,20 = 14,20.
    writeText(t.path("original.csv"), cp1252Statement(rows, {"Total;;;;;;3;;14,20;;"}));
    const ToolRun original =
        runTool(t, {"--distributor", id, "--definition", cp1252, t.path("original.csv")});
    ASSERT_EQ(original.exitCode, 0) << original.err.toStdString();
    const int originalImport =
        QJsonDocument::fromJson(original.out.value(0).toUtf8()).object().value("idimport").toInt();
    const QString earlier = QStringLiteral("a déjà été importé le %1 (import %2).")
                                .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
                                .arg(originalImport);
    // Besides the order, this file drops the total line, so the refusal also shows that a total is
    // no part of what is compared.
    writeText(t.path("reversed.csv"), cp1252Statement({rows[2], rows[1], rows[0]}));
    writeText(t.path("crlf.csv"), cp1252Statement(rows, {"Total;;;;;;3;;14,20;;"}, "\r\n"));
    for (const char *name : {"reversed.csv", "crlf.csv"}) {
        SCOPED_TRACE(name);
        const QString before = salesTables(t);
        const ToolRun run =
            runTool(t, {"--distributor", id, "--definition", cp1252, t.path(QString::fromLatin1(name))});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("Le fichier %1 ").arg(QString::fromLatin1(name)) + earlier);
        EXPECT_EQ(salesTables(t), before);
    }
    // Both in one batch: the second repeats the first.
    const ToolRun both =
        runTool(t, {"--distributor", id, "--definition", cp1252, t.path("reversed.csv"), t.path("crlf.csv")});
    EXPECT_EQ(both.exitCode, 1);
    // Expects a single message, about the first file of the batch and the import already stored.
    EXPECT_EQ(both.err, QStringLiteral("Le fichier reversed.csv ") + earlier);
    // One line more is another statement.
    writeText(t.path("longer.csv"), cp1252Statement(rows + QList<QByteArray>{cp1252Row("D-4", "1,00")}));
    // Its first three rows are those of the stored statement; sharing lines is not enough for a
    // refusal, the whole set has to match.
    const ToolRun longer = runTool(t, {"--distributor", id, "--definition", cp1252, t.path("longer.csv")});
    EXPECT_EQ(longer.exitCode, 0) << longer.err.toStdString();
}
