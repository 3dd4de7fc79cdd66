/*
 * Runs whole imports on small definitions and statement files and checks the result status, the
 * posted records, the log and the progress events. Each test writes its files through a Scratch,
 * hands the definition path and the file list to the run method of an ImportRunHarness, then reads
 * what the harness gathered along with the importer it keeps in imp. The Scratch has to outlive
 * the run, since its folder holds the files being read. A harness serves for one import: a second
 * one on the same importer throws, so tests that compare several runs make a new harness for each.
 */
#include "ImportRunHarness.h"
#include "importengine/model/EImporterException.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zelmo::importengine::test
{

namespace
{

// A folder holding a definition and statement files written by the test.
struct Scratch {
    // Writes one file and gives back its full path, ready to pass to run. The local QFile closes
    // on return, which flushes the content before the importer opens it. A name used twice
    // replaces the earlier file.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    // A semicolon CSV definition whose zones go between <zones> and </zones>.
    QString definition(const QByteArray &zones, const QByteArray &filterExtra = QByteArray())
    {
        // The file name is fixed, so a second call on the same Scratch overwrites the first
        // definition; run the first one before asking for another. filterExtra lands inside the
        // filter tag and must therefore be attributes, such as firstmatchingzoneonly="1".
        return write(QStringLiteral("definition.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<importdefinition>\n"
                     "<filter name=\"t\" type=\"csv\" engine=\"fileread.utf8\" delim=\"$59\" " +
                         filterExtra + "/>\n<zones>\n" + zones + "</zones>\n</importdefinition>\n");
    }
    // Deletes the folder and its files when the Scratch goes out of scope; the paths handed out
    // are of no use after that.
    QTemporaryDir dir;
};

// Builds data lines with the number in both columns: lines(3, "FR") gives FR0;0, FR1;1 and FR2;2.
// Column A then fits the isrc field of simpleZone and column B its units field.
QByteArray lines(int count, const QByteArray &prefix, int from = 0)
{
    QByteArray out;
    for (int i = from; i < from + count; ++i)
        out += prefix + QByteArray::number(i) + ";" + QByteArray::number(i) + "\n";
    return out;
}

// Needs a header line with ISRC in column A and Qte in column B, because the zone and its units
// field each carry a ghregex. After that line, the "always" condition makes one record of each
// data line.
const QByteArray simpleZone =
    "<zone name=\"Ventes\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">"
    "<field name=\"isrc\" col=\"A\"/><field name=\"units\" col=\"B\" ghregex=\"^Qte$\"/>"
    "<newrec><condition type=\"always\"/></newrec></zone>\n";

} // namespace

// The message has to reach both the status and the last log line, and the run still opens and
// closes with a status event although it reads nothing.
TEST(ImportRun, WithoutFilesTheRunIsAFatalError)
{
    Scratch s;
    ImportRunHarness h;
    EXPECT_EQ(h.run(s.definition(simpleZone), {}), prsFatalError);
    EXPECT_EQ(h.imp->Status().status_action(), QStringLiteral("Aucun fichier à traiter"));
    EXPECT_EQ(h.log.last(), QStringLiteral("Aucun fichier à traiter"));
    EXPECT_EQ(h.events.first(), petStatusupdate);
    EXPECT_EQ(h.events.last(), petStatusupdate);
}

TEST(ImportRun, HeadersAreSearchedOnTheFirstMaxHeaderLinesOnly)
{
    for (const int headerLine : {19, 20}) {
        Scratch s;
        // The filler lines x0, x1 and so on match neither header regex. There are headerLine of
        // them, which puts the header exactly on the line of that number, with three data lines
        // behind it.
        const QString csv =
            s.write(QStringLiteral("s.csv"), lines(headerLine, "x") + "ISRC;Qte\n" + lines(3, "FR"));
        ImportRunHarness h;
        const auto result = h.run(s.definition(simpleZone), {csv});
        if (headerLine == 19) {
            EXPECT_EQ(result, prsOk);
            EXPECT_EQ(h.records.size(), 3);
        } else {
            EXPECT_EQ(result, prsHeadersNotFound);
            EXPECT_EQ(h.imp->Status().status_action(), QStringLiteral("En-têtes non trouvés"));
            // A failed search explains itself in the user log twice over: the level left with no
            // zone, then the zone with the field whose header was missing.
            EXPECT_TRUE(h.userLog().contains(QStringLiteral("Niveau sans zone : sales")));
            EXPECT_TRUE(h.userLog().contains(
                QStringLiteral("  Zone \"Ventes\" invalide: ZoneGhRegex not found - units{ERR}")));
            // The current line stays on the last one searched, 19, and does not move on to the
            // header at 20.
            EXPECT_EQ(h.imp->Status().currligne(), 19);
        }
    }
}

TEST(ImportRun, LineLimitAndCheckOnly)
{
    Scratch s;
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\n" + lines(30, "FR"));
    const QString def = s.definition(simpleZone);
    ImportRunHarness limited;
    EXPECT_EQ(limited.run(def, {csv}, false, 10), prsOk);
    EXPECT_EQ(limited.records.size(), 9); // lines 1 to 9 after the header on line 0
    EXPECT_EQ(limited.imp->Status().MaxLigne(), 9);

    ImportRunHarness check;
    EXPECT_EQ(check.run(def, {csv}, true), prsOk);
    EXPECT_TRUE(check.records.isEmpty());
    EXPECT_EQ(check.imp->Status().currligne(), 0);
}

// No zone or field here has a ghregex, so there is no header to look for and the first line of the
// file is already data: FR0 has to come out as the first record.
TEST(ImportRun, WithoutHeadersTheDataPhaseStartsAtTheReset)
{
    Scratch s;
    const QString csv = s.write(QStringLiteral("s.csv"), lines(3, "FR"));
    ImportRunHarness h;
    QStringList actions;
    EXPECT_EQ(h.run(s.definition("<zone name=\"V\" level=\"sales\" col=\"A\"><field name=\"isrc\" col=\"A\"/>"
                                 "<newrec><condition type=\"always\"/></newrec></zone>"),
                    {csv}),
              prsOk);
    EXPECT_EQ(h.records.size(), 3);
    EXPECT_FALSE(h.log.join(QLatin1Char('\n')).contains(QStringLiteral("SearchHeaders")));
    EXPECT_TRUE(h.records.first().contains(QStringLiteral("\"isrc\":\"FR0\"")));
}

// Both orders are tried because a good file read after or before the missing one must not turn the
// result back into a success.
TEST(ImportRun, AnUnreadableFileIsNeverASuccess)
{
    Scratch s;
    const QString good = s.write(QStringLiteral("good.csv"), "ISRC;Qte\n" + lines(2, "FR"));
    const QString missing = s.dir.filePath(QStringLiteral("missing.csv"));
    const QString def = s.definition(simpleZone);
    {
        ImportRunHarness h;
        EXPECT_EQ(h.run(def, {missing, good}), prsFileLoadError);
        EXPECT_EQ(h.records.size(), 2); // the readable file is still read
        EXPECT_TRUE(h.imp->Status().status_action().startsWith(
            QStringLiteral("Erreur de lecture du fichier : missing.csv")));
        // The read error is also the closing line of the log, even though a good file was read
        // after it.
        EXPECT_EQ(h.log.last(), h.imp->Status().status_action());
    }
    {
        // With the missing file last, the status must still end on the read error.
        ImportRunHarness h;
        EXPECT_EQ(h.run(def, {good, missing}), prsFileLoadError);
        EXPECT_TRUE(
            h.imp->Status().status_action().startsWith(QStringLiteral("Erreur de lecture du fichier : ")));
    }
}

// The reader picks the engine a workbook needs and the delimiter a text
// shows; the definition the host loaded stays as it was, and the choice
// still holds for the next file of the run.
TEST(ImportRun, TheRunLeavesTheLoadedDefinitionAsItWas)
{
    Scratch s;
    // Written by hand because definition() fixes the delimiter, and this test needs delim="auto"
    // so that the reader has to find it.
    const QString definition =
        s.write(QStringLiteral("auto.xml"),
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<importdefinition>\n"
                "<filter name=\"t\" type=\"csv\" engine=\"fileread.utf8\" delim=\"auto\"/>\n<zones>\n" +
                    simpleZone + "</zones>\n</importdefinition>\n");
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\n" + lines(3, "FR"));
    const QString second = s.write(QStringLiteral("t.csv"), "ISRC;Qte\n" + lines(2, "DE"));
    // The workbook stands between the two text files, so the run has to switch engine for it and
    // switch back for the last file.
    const QString ods = zelmo::test::fixturePath(QStringLiteral("readers/handwritten.ods"));
    ImportRunHarness h;
    h.run(definition, {csv, ods, second});
    // Engine and csvDelim belong to the loaded definition and keep their values, with the
    // delimiter still null for "auto". The semicolon that was found is held in the run state
    // instead. The two text files have 3 + 2 data lines, which makes the five rows.
    EXPECT_EQ(h.imp->Engine, eeFileRead);
    EXPECT_TRUE(h.imp->csvDelim.isNull());
    EXPECT_EQ(h.imp->RunState().source.delimiter(), QChar(u';'));
    EXPECT_EQ(h.rows.size(), 5u);
}

TEST(ImportRun, ASecondRunOnTheSameImporterIsRefused)
{
    Scratch s;
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\n" + lines(2, "FR"));
    ImportRunHarness h;
    ASSERT_EQ(h.run(s.definition(simpleZone), {csv}), prsOk);
    try {
        // Called on the importer itself, without the harness. The error names the global field
        // filename, which is still declared from the first run.
        h.imp->DoImport(false, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
        FAIL() << "no error";
    } catch (const EImporterException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Champ global filename dupliqué"));
    }
}

TEST(ImportRun, NewRecordConditions)
{
    Scratch s;
    // The line with an empty key is there on purpose: under a "change" condition it must continue
    // record B and not start a new one. The quantities 1 to 7 tell which line a record took its
    // value from.
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\nA;1\nA;2\nB;3\n;4\nC;5\nC;6\nC;7\n");
    {
        // A change of key posts the record gathered so far.
        ImportRunHarness h;
        h.run(s.definition("<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\"><field "
                           "name=\"isrc\" col=\"A\"/>"
                           "<field name=\"units\" col=\"B\"/><newrec><condition type=\"change\" "
                           "field=\"isrc\"/></newrec></zone>"),
              {csv});
        ASSERT_EQ(h.records.size(), 3);
        // A later line replaces the quantity and does not add to it: A has 1 then 2 and posts 2. B
        // takes 4 from the line without a key, and C, still open when the file ends, is posted
        // with 7.
        EXPECT_TRUE(h.records[0].contains(QStringLiteral("\"isrc\":\"A\",\"units\":2")));
        EXPECT_TRUE(h.records[1].contains(QStringLiteral("\"isrc\":\"B\",\"units\":4")));
        EXPECT_TRUE(h.records[2].contains(QStringLiteral("\"isrc\":\"C\",\"units\":7")));
    }
    {
        // Every third data line starts a record.
        ImportRunHarness h;
        h.run(s.definition("<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\"><field "
                           "name=\"units\" col=\"B\"/>"
                           "<newrec><condition type=\"everynthline\" nthline=\"3\"/></newrec></zone>"),
              {csv});
        ASSERT_EQ(h.records.size(), 3);
        // The seven lines fall into groups 1 to 3, 4 to 6 and 7 alone, each posting the quantity
        // of its last line. The incomplete last group is posted at the end of the file.
        EXPECT_TRUE(h.records[0].contains(QStringLiteral("\"units\":3")));
        EXPECT_TRUE(h.records[1].contains(QStringLiteral("\"units\":6")));
        EXPECT_TRUE(h.records[2].contains(QStringLiteral("\"units\":7")));
    }
}

TEST(ImportRun, RecordsGatheredOverSeveralLines)
{
    Scratch s;
    // Each key tries one rule: A has a quantity that fails its check and a "*NULL*" title on its
    // second line, B a state refused by acceptif on its last line, and C is a plain record that
    // shows the run goes on normally after the drop.
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte;Titre;Etat\n"
                                                         "A;5;x;OK\nA;bad;*NULL*;OK\n"
                                                         "B;1;y;OK\nB;2;z;OK\nB;3;w;KO\n"
                                                         "C;4;v;OK\n");
    ImportRunHarness h;
    EXPECT_EQ(
        h.run(
            s.definition(
                "<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">"
                "<field name=\"isrc\" col=\"A\"/>"
                "<field name=\"units\" col=\"B\" checktype=\"regex\" checkregex=\"^\\d+$\" onfail=\"null\"/>"
                "<field name=\"title\" col=\"C\"/>"
                "<field name=\"str1\" col=\"D\" acceptif=\"^OK$\"/>"
                "<newrec><condition type=\"change\" field=\"isrc\"/></newrec></zone>"),
            {csv}),
        prsOk);
    // A keeps the quantity of its first line, and "*NULL*" posts an empty title;
    // B fails on its third line and is dropped whole, giving its number back.
    const QStringList expected = {
        QStringLiteral("{\"_zone\":\"V\",\"_zoneid\":\"0||0|V\",\"_serial\":1,\"_line\":2,"
                       "\"isrc\":\"A\",\"units\":5,\"title\":\"\",\"str1\":\"OK\"}"),
        QStringLiteral("{\"_zone\":\"V\",\"_zoneid\":\"0||0|V\",\"_serial\":2,\"_line\":7,"
                       "\"isrc\":\"C\",\"units\":4,\"title\":\"v\",\"str1\":\"OK\"}"),
    };
    EXPECT_EQ(h.records, expected);
    EXPECT_TRUE(h.log.contains(QStringLiteral("D Zone V : IgnoreCurrentRec")));
}

// Only FR1 passes saveif. Dropping XX2 leaves a trace in the log, but neither the result of the
// run nor the last status becomes an error.
TEST(ImportRun, SaveRegexMismatchDropsTheRecordQuietly)
{
    Scratch s;
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\nFR1;1\nXX2;2\n");
    ImportRunHarness h;
    EXPECT_EQ(
        h.run(s.definition("<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">"
                           "<field name=\"isrc\" col=\"A\" saveif=\"^FR\"/><field name=\"units\" col=\"B\"/>"
                           "<newrec><condition type=\"always\"/></newrec></zone>"),
              {csv}),
        prsOk);
    EXPECT_EQ(h.records.size(), 1);
    EXPECT_TRUE(h.log.contains(QStringLiteral("D Zone V : SaveRegex fail")));
    EXPECT_EQ(h.imp->Status().status_lastresult(), prsOk);
}

// A value that cannot be read is the error of its line only when the line's
// record is posted: a total row the definition drops (a check, a save
// test, a failure action, a skipped line) reports nothing, whatever field
// failed, and a posted line behind a helper reports its field.
TEST(ImportRun, ReadErrorsCountOnlyForPostedRecords)
{
    // Four ways for a definition to get rid of the same total line. The first three act through
    // the isrc field, the last through a transformer that skips the line.
    const struct {
        const char *name;
        QByteArray isrcField;
        QByteArray transformers; // before the zones
    } drops[] = {
        {"acceptif", "<field name=\"isrc\" col=\"A\" acceptif=\"^FR\"/>", ""},
        {"saveif", "<field name=\"isrc\" col=\"A\" saveif=\"^FR\"/>", ""},
        {"ignorerec",
         "<field name=\"isrc\" col=\"A\" checktype=\"regex\" checkregex=\"^FR\" onfail=\"ignorerec\"/>", ""},
        {"skip transformer", "<field name=\"isrc\" col=\"A\"/>",
         "<transformer section=\"BODY\" find=\"^Total\" action=\"skipline\"/>"},
    };
    for (const auto &d : drops) {
        SCOPED_TRACE(d.name);
        Scratch s;
        // The Total line has a text that cannot be read in each of the units, amount and saledate
        // columns, so an error reported too early would show whichever field it came from.
        const QString csv = s.write(QStringLiteral("s.csv"),
                                    "ISRC;Qte;Montant;Date\nFR1;1;2;2024-01-15\nTotal;x;abc;Total\n");
        ImportRunHarness h;
        const QByteArray zone =
            "<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">" + d.isrcField +
            "<field name=\"units\" col=\"B\"/><field name=\"amount\" col=\"C\"/>"
            "<field name=\"saledate\" col=\"D\"><helper type=\"trim\" when=\"afterread\"/></field>"
            "<newrec><condition type=\"always\"/></newrec></zone>";
        // Transformers go between the filter and the zones, where definition() has no place for
        // them, hence the whole file is written here.
        const QString definition =
            s.write(QStringLiteral("definition.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<importdefinition>\n"
                    "<filter name=\"t\" type=\"csv\" engine=\"fileread.utf8\" delim=\"$59\"/>\n" +
                        d.transformers + "<zones>\n" + zone + "</zones>\n</importdefinition>\n");
        EXPECT_EQ(h.run(definition, {csv}), prsOk);
        EXPECT_EQ(h.records.size(), 1);
        // The text ", champ " is common to the read errors of fields, as the expected messages at
        // the end of this test show. An empty filter result means none was logged.
        EXPECT_EQ(h.log.filter(QStringLiteral(", champ ")), QStringList());
    }

    // Posted, the same line reports each field it could not read.
    Scratch s;
    const QString csv =
        s.write(QStringLiteral("s.csv"), "ISRC;Qte;Montant;Date\nFR1;x;abc;20231303\nFR2;1;2;5/1/2024\n");
    ImportRunHarness h;
    EXPECT_EQ(h.run(s.definition("<zone name=\"V\" level=\"sales\" col=\"A\" ghregex=\"^ISRC$\">"
                                 "<field name=\"isrc\" col=\"A\"/><field name=\"units\" col=\"B\"/>"
                                 "<field name=\"amount\" col=\"C\"/><field name=\"saledate\" col=\"D\">"
                                 "<helper type=\"trim\" when=\"afterread\"/></field>"
                                 "<newrec><condition type=\"always\"/></newrec></zone>"),
                    {csv}),
              prsOk);
    EXPECT_EQ(h.records.size(), 2);
    EXPECT_EQ(
        h.log.filter(QStringLiteral(", champ ")),
        QStringList({QStringLiteral("Ligne 2, champ units : \"x\" n'est pas une valeur valide"),
                     QStringLiteral("Ligne 2, champ amount : \"abc\" n'est pas une valeur valide"),
                     QStringLiteral("Ligne 2, champ saledate : '20231303' n'est pas une date correcte"),
                     QStringLiteral("Ligne 3, champ saledate : \"5/1/2024\" n'est pas une valeur valide")}));
}

TEST(ImportRun, FirstMatchingZoneOnlyKeepsTheFirstValidZone)
{
    Scratch s;
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\nFR1;1\n");
    ImportRunHarness h;
    // The second zone is a copy of the first under another name, so both match the same header
    // line. The option keeps the one that comes first in the definition, and the data line gives a
    // single record.
    h.run(s.definition(simpleZone + QByteArray(simpleZone).replace("Ventes", "Autre"),
                       "firstmatchingzoneonly=\"1\""),
          {csv});
    EXPECT_TRUE(h.log.contains(QStringLiteral("D removing zone Autre")));
    EXPECT_TRUE(h.log.contains(QStringLiteral("En-têtes trouvés, zones valides : Ventes")));
    ASSERT_EQ(h.records.size(), 1);
    EXPECT_TRUE(h.records[0].startsWith(QStringLiteral("{\"_zone\":\"Ventes\"")));
}

TEST(ImportRun, ColumnReferencesFoundByTheHeaderSearch)
{
    Scratch s;
    // The first line also has Total in column F but no Qte, so it cannot be taken for the header;
    // the second line has both.
    const QString csv = s.write(QStringLiteral("s.csv"), "a;b;c;d;e;Total;g\nISRC;Qte;x;y;z;Total;w\n"
                                                         "FR1;1;c3;d4;e5;f6;g7\n");
    ImportRunHarness h;
    // The zone settles on column B, where Qte stands, and the others follow from it: -1 is A, +1
    // is C, and units+2 is D. For str3 the %zg% in the regex becomes the zonegroup, Total, which
    // is looked for in column 3 and then 5 to 7, and found in 6. From B, -3 falls before the first
    // column; str4 is optional, so the zone stays valid without it.
    h.run(s.definition("<zone name=\"V\" level=\"sales\" col=\"auto\" ghregex=\"^Qte$\" zonegroup=\"Total\">"
                       "<field name=\"units\" col=\"auto\" ghregex=\"^Qte$\"/>"
                       "<field name=\"isrc\" col=\"-1\"/>"
                       "<field name=\"str1\" col=\"+1\"/>"
                       "<field name=\"str2\" col=\"units+2\"/>"
                       "<field name=\"str3\" col=\"3|5~7\" ghregex=\"^%zg%$\"/>"
                       "<field name=\"str4\" col=\"-3\" optional=\"1\"/>"
                       "<newrec><condition type=\"always\"/></newrec></zone>"),
          {csv});
    ASSERT_EQ(h.records.size(), 1) << h.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(h.records[0].contains(
        QStringLiteral("\"units\":1,\"isrc\":\"FR1\",\"str1\":\"c3\",\"str2\":\"d4\",\"str3\":\"f6\"")))
        << h.records[0].toStdString();
    EXPECT_TRUE(
        h.userLog().contains(QStringLiteral("  field V.str4 : invalid negative column reference -3")));
    // The span is searched in its own columns only.
    const QString all = h.log.join(QLatin1Char('\n'));
    // Columns in these messages count from 1 like those of the definition. Column 4 lies between
    // the two parts of "3|5~7" and must not be tried.
    EXPECT_TRUE(all.contains(QStringLiteral("field V.str3 header NOT found @3 ")));
    EXPECT_TRUE(all.contains(QStringLiteral("field V.str3 header NOT found @5 ")));
    EXPECT_FALSE(all.contains(QStringLiteral("field V.str3 header NOT found @4 ")));
}

TEST(ImportRun, ProgressEventsOfAPass)
{
    Scratch s;
    const QString csv = s.write(QStringLiteral("s.csv"), "ISRC;Qte\nFR1;1\n");
    ImportRunHarness h;
    h.run(s.definition(simpleZone), {csv});
    // The full order matters here. The header line announces itself as a new line before the
    // headers are reported found, then the data line follows. Tab events nest inside file events,
    // and a status update stands at both ends.
    const QList<impProgressEventType> expected = {petStatusupdate, petNewfile,      petNewtab,
                                                  petNewline,      petHeadersFound, petNewline,
                                                  petEndTab,       petEndFile,      petStatusupdate};
    EXPECT_EQ(h.events, expected);
}

} // namespace zelmo::importengine::test
