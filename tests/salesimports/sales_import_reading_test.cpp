/*
 * Runs the sales import tool as a child process on small delimited, fixed-width, xlsx and ods
 * statements and checks its messages and the tables it leaves. The builders produce definitions
 * and input files, which the tests pair up and hand to runTool. Refused input must leave the sales
 * tables unchanged, accepted input must give records numbered by their line in the source, and
 * oversized or endless work must end under resource limits. The same delimited definition also
 * serves the workbooks, because their header cells carry the same four titles.
 */
#include "SalesImportToolSupport.h"

#include "tests/importengine/readers/ReaderTestFiles.h"

#include <QTemporaryDir>

#include <sys/resource.h>

using namespace zelmo::salesimports::test;

namespace
{

// A statement "ISRC;Titre;Qte;Montant" (four columns) with the filter's
// `filterAttributes` and the quantity field's `unitsAttributes`.
QByteArray delimitedDefinition(const QByteArray &engine = "fileread.utf8",
                               const QByteArray &filterAttributes = "",
                               const QByteArray &unitsAttributes = "", const QByteArray &scripts = "")
{
    // The raw string is cut where the arguments go: the filter and quantity attributes land inside
    // their tags, and `scripts` becomes the first child of zones. The title patterns are anchored
    // at both ends, so a header cell has to match whole. The field tors takes its value from the
    // definition and not from a column, so it has one even where the cells of a line are blank.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Relevé de test" type="csv" engine=")" +
           engine + R"(" delim="$59" maxheader="5" )" + filterAttributes + R"(/>
  <zones>)" +
           scripts +
           R"(
    <zone name="Ventes" level="sales" col="A" ghregex="^ISRC$">
      <field name="isrc" col="A"/>
      <field name="title" col="B" ghregex="^Titre$"/>
      <field name="units" col="C" ghregex="^Qte$" )" +
           unitsAttributes + R"(/>
      <field name="amount" col="D" ghregex="^Montant$"/>
      <field name="tors" col="0" forcedvalue="S"/>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";
}

// Fixed width after a "RELEVE" line: ISRC 1-12, title 13-22, quantity 23-26, amount 27-34.
QByteArray fixedDefinition(const QByteArray &engine)
{
    // Positions count from 1 and include both ends, so the widths are 12, 10, 4 and 8, 34
    // characters in all. These must stay in step with the padding in fixedLine. Only the title has
    // a trim helper, since it is padded with blanks on the right.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Relevé largeur fixe" type="fix" engine=")" +
           engine + R"(" maxheader="3"/>
  <zones>
    <zone name="Ventes" level="sales" col="1" ghregex="^RELEVE">
      <field name="isrc" col="1-12"/>
      <field name="title" col="13-22"><helper type="trim" when="afterread"/></field>
      <field name="units" col="23-26"/>
      <field name="amount" col="27-34"/>
      <field name="tors" col="0" forcedvalue="S"/>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";
}

// A line of the fixed-width definition.
QByteArray fixedLine(const QByteArray &isrc, const QByteArray &title, const QByteArray &units,
                     const QByteArray &amount)
{
    // The ISRC and title are cut when too long, but rightJustified without its truncate argument
    // is not: a quantity of more than 4 characters would push the amount out of 27-34. With "1"
    // and "10.50" the line has 12 + 10 + 4 + 8 = 34 characters before the newline.
    return isrc.leftJustified(12, ' ', true) + title.leftJustified(10, ' ', true) + units.rightJustified(4) +
           amount.rightJustified(8) + '\n';
}

// Inline strings keep the text in the sheet itself, so the workbook needs no shared strings part.
// The text goes into the XML unescaped, so callers must not pass "&" or "<".
QByteArray inlineText(const QByteArray &ref, const QByteArray &text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Same four titles as kHead, which lets delimitedDefinition recognise the sheet's header row.
QByteArray xlsxHeader()
{
    return "<row r=\"1\">" + inlineText("A1", "ISRC") + inlineText("B1", "Titre") + inlineText("C1", "Qte") +
           inlineText("D1", "Montant") + "</row>";
}

// An ods of one sheet "Ventes" whose rows are `rows` (table-row contents).
QString writeOds(const QTemporaryDir &dir, const QString &name, const QList<QByteArray> &rows)
{
    // Rows carry no number here, unlike those of an xlsx: their line is their position in the
    // table, so the header must be the first entry of `rows`.
    QByteArray table;
    for (const QByteArray &r : rows)
        table += "<table:table-row>" + r + "</table:table-row>";
    return zelmo::test::writeTestZip(
        dir, name,
        {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
         {QStringLiteral("content.xml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
          "<table:table table:name=\"Ventes\">" +
              table + "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

QByteArray odsText(const QByteArray &text)
{
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>";
}

// The number stands only in the office:value attribute, with no displayed text in the cell, so a
// reader has to take it from there.
QByteArray odsNumber(const QByteArray &number)
{
    return "<table:table-cell office:value-type=\"float\" office:value=\"" + number + "\"/>";
}

const QByteArray kHead = "ISRC;Titre;Qte;Montant\n";

} // namespace

// Statements the engine cannot read as written: each is refused (exit 1,
// every error naming its file and line, nothing written) instead of storing
// garbled texts, empty amounts or the rest of the file in one title.
TEST(SalesImportReading, RefusesWhatItCannotReadAsWritten)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QString id = QString::number(t.distributor);
    QTemporaryDir dir;

    // The delimited variants that follow each differ from this one in a single argument, so a
    // different outcome can be traced to that setting.
    const QString plain =
        zelmo::test::writeTestFile(dir, QStringLiteral("plain.zelmosalesfilter"), delimitedDefinition());
    const QString removeNulls =
        zelmo::test::writeTestFile(dir, QStringLiteral("nulls.zelmosalesfilter"),
                                   delimitedDefinition("fileread.utf8", "removenulls=\"1\""));
    const QString reconcile =
        zelmo::test::writeTestFile(dir, QStringLiteral("reconcile.zelmosalesfilter"),
                                   delimitedDefinition("fileread.utf8", "reconcile=\"1\""));
    // What follows "fileread." is taken as the encoding name. The expected message quotes "utf-9"
    // and has no {f}, as the fault lies in the definition and not in the statement.
    const QString mistyped = zelmo::test::writeTestFile(dir, QStringLiteral("utf9.zelmosalesfilter"),
                                                        delimitedDefinition("fileread.utf-9"));
    // The value 99999999999 passes this pattern, so onfail="null" does not apply to it. It is
    // still beyond a 32-bit integer (at most 2147483647), and the case expects an error instead of
    // an empty quantity.
    const QString checked = zelmo::test::writeTestFile(
        dir, QStringLiteral("checked.zelmosalesfilter"),
        delimitedDefinition("fileread.utf8", "", R"(checktype="regex" checkregex="^\d+$" onfail="null")"));
    const QString fixed = zelmo::test::writeTestFile(dir, QStringLiteral("fixed.zelmosalesfilter"),
                                                     fixedDefinition("fileread.utf8"));

    const QString utf16 = QStringLiteral("ISRC;Titre;Qte;Montant\nFRAAA2400131;Été;1;5\n");
    const QByteArray utf16Bytes(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    // D2 and B3 hold a formula but no <v> element, so there is no stored result to read. One is a
    // number field and the other a text field, on different rows, and both errors are expected:
    // the tool goes on after the first one.
    const QString xlsx = zelmo::test::writeTestXlsx(
        dir, QStringLiteral("formulas.xlsx"), QStringLiteral("Ventes"),
        xlsxHeader() + "<row r=\"2\">" + inlineText("A2", "FRAAA2400141") + inlineText("B2", "T") +
            "<c r=\"C2\"><v>2</v></c><c r=\"D2\"><f>C2*2.5</f></c></row><row r=\"3\">" +
            inlineText("A3", "FRAAA2400142") + "<c r=\"B3\" t=\"str\"><f>A3</f></c><c r=\"C3\"><v>1</v></c>" +
            "<c r=\"D3\"><v>3</v></c></row>");
    // The last cell has a formula but no office:value, the ods counterpart of D2 in the xlsx
    // above.
    const QString ods = writeOds(dir, QStringLiteral("formulas.ods"),
                                 {odsText("ISRC") + odsText("Titre") + odsText("Qte") + odsText("Montant"),
                                  odsText("FRAAA2400151") + odsText("T") + odsNumber("2") +
                                      "<table:table-cell table:formula=\"of:=[.C2]*2.5\"/>"});

    // The errors are looked for as parts of stderr, with {f} standing for the file's path. An
    // entry may therefore give only the start of a message, as the integer range case does.
    struct Case {
        const char *name;
        QString definition;
        QString file;
        QByteArray bytes; // written to `file` unless empty
        QStringList errors;
    };
    // Only builds the name; the file itself is written in the loop from `bytes`. The workbooks
    // already exist on disk, so their entries leave `bytes` empty.
    const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    const std::vector<Case> cases = {
        {"a Windows-1252 file under the default encoding",
         plain,
         path("cp1252.csv"),
         kHead + "FRAAA2400101;\xE9t\xE9 indien;1;5\n",
         {"{f}: Ligne 2 : octets invalides pour l'encodage UTF-8 (0xE9)"}},
        {"one Windows-1252 line in a UTF-8 file",
         plain,
         path("mixed.csv"),
         kHead + "FRAAA2400111;\xC3\x89t\xC3\xA9;1;5\nFRAAA2400112;\xC9t\xE9;1;5\n",
         {"{f}: Ligne 3 : octets invalides pour l'encodage UTF-8 (0xC9)"}},
        {"a NUL character",
         plain,
         path("nul.csv"),
         kHead + "FRAAA2400121;Ti" + QByteArray(1, '\0') + "tre;1;5\n",
         {"{f}: Ligne 2 : caractère NUL (0x00) dans le texte"}},
        {"UTF-16 read as UTF-8 with its NULs removed",
         removeNulls,
         path("utf16.csv"),
         utf16Bytes,
         {"{f}: Ligne 2 : octets invalides pour l'encodage UTF-8 (0xC9)"}},
        {"a mistyped encoding",
         mistyped,
         path("any.csv"),
         kHead + "FRAAA2400105;T;1;5\n",
         {"Encodage inconnu : \"utf-9\""}},
        {"xlsx formulas without a value",
         plain,
         xlsx,
         {},
         {"{f}: Ligne 2, champ amount : formule sans valeur calculée (feuille « Ventes », cellule D2)",
          "{f}: Ligne 3, champ title : formule sans valeur calculée (feuille « Ventes », cellule B3)"}},
        {"an ods formula without a value",
         plain,
         ods,
         {},
         {"{f}: Ligne 2, champ amount : formule sans valeur calculée (feuille « Ventes », cellule D2)"}},
        {"a line that stops before its amount",
         plain,
         path("short.csv"),
         kHead + "FRAAA2400161;Titre;1;5\nFRAAA2400162;Titre;1\n",
         {"{f}: Ligne 3, champ amount : la ligne n'a que 3 colonne(s), pas de colonne 4"}},
        {"an open quote, lines repaired",
         reconcile,
         path("quote.csv"),
         kHead + "FRAAA2400171;Titre;1;5\nFRAAA2400172;\"Titre ouvert;1;5\nFRAAA2400173;Titre;1;5\n",
         {"{f}: Ligne 3 : guillemet ouvert qui n'est jamais refermé"}},
        {"an open quote",
         plain,
         path("quote2.csv"),
         kHead + "FRAAA2400181;\"Titre ouvert;1;5\n",
         {"{f}: Ligne 2, champ title : le guillemet ouvert à la colonne 2 n'est jamais refermé",
          "{f}: Ligne 2, champ units : le guillemet ouvert à la colonne 2 n'est jamais refermé"}},
        {"a fixed-width line cut short",
         fixed,
         path("cut.txt"),
         "RELEVE\n" + fixedLine("FRAAA2400191", "Titre", "1", "10.50") + "FRAAA2400192Titre\n",
         {"{f}: Ligne 3, champ units : la ligne s'arrête au caractère 17, avant la position 23"}},
        {"a quantity past the integer range",
         checked,
         path("overflow.csv"),
         kHead + "FRAAA2400201;Titre;99999999999;5\n",
         {"{f}: Ligne 2, champ units : "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.bytes.isEmpty())
            writeText(c.file, c.bytes);
        // Taken anew for every case, so that a change is blamed on the run that made it.
        const QString before = salesTables(t);
        const ToolRun run = runTool(t, {"--distributor", id, "--definition", c.definition, c.file});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty());
        // Taken by value because the placeholder is replaced in the copy; the cases themselves are
        // const.
        for (QString e : c.errors) {
            e.replace(QStringLiteral("{f}"), c.file);
            EXPECT_TRUE(run.err.contains(e)) << run.err.toStdString() << "\n  expected: " << e.toStdString();
        }
        EXPECT_EQ(salesTables(t), before);
    }
}

// Blank lines among the data (empty, blanks only, delimiters only) are passed
// over, and each record keeps the line it stands on, the last one included,
// whatever the reader.
TEST(SalesImportReading, BlankLinesAreSkippedAndRecordsKeepTheirLines)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QString id = QString::number(t.distributor);
    QTemporaryDir dir;
    const QString csvDefinition =
        zelmo::test::writeTestFile(dir, QStringLiteral("csv.zelmosalesfilter"), delimitedDefinition());
    // Same fields as the csv definition under another engine, so any difference in the records
    // comes from the reader. The two fixed-width definitions below are paired in the same way.
    const QString memoryMap = zelmo::test::writeTestFile(dir, QStringLiteral("map.zelmosalesfilter"),
                                                         delimitedDefinition("memorymap"));
    const QString fixedList = zelmo::test::writeTestFile(dir, QStringLiteral("fix.zelmosalesfilter"),
                                                         fixedDefinition("fileread.utf8"));
    const QString fixedStream = zelmo::test::writeTestFile(dir, QStringLiteral("fixs.zelmosalesfilter"),
                                                           fixedDefinition("stream.utf8"));

    // `code` has to be 4 characters long: "FRAAA24", the code and the final digit then make a
    // 12-character ISRC. Each call passes another code, so no two files share an ISRC.
    const auto csv = [&](const char *name, const QByteArray &code) {
        return zelmo::test::writeTestFile(dir, QString::fromLatin1(name),
                                          kHead + "FRAAA24" + code + "1;Un;1;1.5\nFRAAA24" + code +
                                              "2;Deux;2;2.5\nFRAAA24" + code + "3;Trois;3;3.5\n");
    };
    // The 12 characters of the ISRC fill positions 1-12 exactly; a longer code would be cut by
    // fixedLine and the three lines would lose their distinct last digit.
    const auto fixedText = [&](const char *name, const QByteArray &code) {
        return zelmo::test::writeTestFile(dir, QString::fromLatin1(name),
                                          "RELEVE\n" + fixedLine("FRAAA24" + code + "1", "Un", "1", "1.5") +
                                              fixedLine("FRAAA24" + code + "2", "Deux", "2", "2.5") +
                                              fixedLine("FRAAA24" + code + "3", "Trois", "3", "3.5"));
    };
    QByteArray sheet = xlsxHeader();
    // `r` is both the sheet row and the expected line number. Row 2 gives quantity 1 and amount
    // 1.5, row 4 gives 3 and 3.5, the same values as in the text files, so one expected string
    // serves all readers.
    for (int r = 2; r <= 4; ++r) {
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\">" +
                 inlineText("A" + n, "FRAAA2400" + QByteArray::number(r + 40) + "1") +
                 inlineText("B" + n, "T") + "<c r=\"C" + n + "\"><v>" + QByteArray::number(r - 1) +
                 "</v></c><c r=\"D" + n + "\"><v>" + QByteArray::number(r - 0.5) + "</v></c></row>";
    }
    const QString xlsx =
        zelmo::test::writeTestXlsx(dir, QStringLiteral("three.xlsx"), QStringLiteral("Ventes"), sheet);
    QList<QByteArray> odsRows = {odsText("ISRC") + odsText("Titre") + odsText("Qte") + odsText("Montant")};
    for (int r = 2; r <= 4; ++r)
        odsRows << odsText("FRAAA2400" + QByteArray::number(r + 60) + "1") + odsText("T") +
                       odsNumber(QByteArray::number(r - 1)) + odsNumber(QByteArray::number(r - 0.5));
    const QString ods = writeOds(dir, QStringLiteral("three.ods"), odsRows);

    // Both workbooks run under the delimited definition: columns A to D mean the same cells there.
    const struct {
        const char *name;
        QString definition;
        QString file;
    } readers[] = {
        {"delimited, whole file", csvDefinition, csv("a.csv", "0010")},
        {"delimited, memory map", memoryMap, csv("b.csv", "0020")},
        {"fixed width, whole file", fixedList, fixedText("c.txt", "0030")},
        {"fixed width, stream", fixedStream, fixedText("d.txt", "0040")},
        {"xlsx", csvDefinition, xlsx},
        {"ods", csvDefinition, ods},
    };
    for (const auto &r : readers) {
        SCOPED_TRACE(r.name);
        const ToolRun run = runTool(t, {"--distributor", id, "--definition", r.definition, r.file});
        // Must stop the test here: after a failed run, max(idimport) could still point to the
        // import of the previous reader, and the query below would check the wrong rows.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Imports of earlier readers stay in the table, so the query keeps to the newest one. The
        // cast to FLOAT8 prints amounts without trailing zeros, 1.5 whatever the scale of the
        // column.
        EXPECT_EQ(t.text(QStringLiteral(
                      "SELECT string_agg(linenumber::TEXT || ':' || qte || ':' || montant::FLOAT8, ',' "
                      "ORDER BY linenumber) FROM ventes WHERE idimport = (SELECT max(idimport) "
                      "FROM imports)")),
                  QStringLiteral("2:1:1.5,3:2:2.5,4:3:3.5"));
    }

    // Blank lines are never posted, and do not move the lines of the others.
    const QString blanks = zelmo::test::writeTestFile(
        dir, QStringLiteral("blanks.csv"),
        kHead +
            "FRAAA2400501;Un;1;1.5\n\nFRAAA2400502;Deux;2;2.5\n;;;\n   \r\nFRAAA2400503;Trois;3;3.5\n\n\n");
    const ToolRun run = runTool(t, {"--distributor", id, "--definition", csvDefinition, blanks});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Needed beside the text comparison below: a record with a null isrc would make its whole `||`
    // expression null, and string_agg leaves nulls out. Only the count would reveal it.
    EXPECT_EQ(
        t.number(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE idimport = (SELECT max(idimport) FROM "
                                "imports)")),
        3);
    EXPECT_EQ(t.text(QStringLiteral("SELECT string_agg(linenumber::TEXT || ':' || isrc || ':' || qte, ',' "
                                    "ORDER BY linenumber) FROM ventes WHERE idimport = (SELECT max(idimport) "
                                    "FROM imports)")),
              QStringLiteral("2:FRAAA2400501:1,4:FRAAA2400502:2,7:FRAAA2400503:3"));

    // A workbook row of empty texts gives no record of forced values alone.
    const QString blankRow = zelmo::test::writeTestXlsx(
        dir, QStringLiteral("blank_row.xlsx"), QStringLiteral("Ventes"),
        xlsxHeader() + "<row r=\"2\">" + inlineText("A2", "FRAAA2400511") + inlineText("B2", "T") +
            "<c r=\"C2\"><v>1</v></c><c r=\"D2\"><v>1</v></c></row><row r=\"3\">" + inlineText("A3", "") +
            inlineText("B3", " ") + "</row><row r=\"4\">" + inlineText("A4", "FRAAA2400512") +
            inlineText("B4", "T") + "<c r=\"C4\"><v>2</v></c><c r=\"D4\"><v>2</v></c></row>");
    // Row 3 of this sheet does exist, with an empty text in A and a single blank in B. It must
    // count as blank although tors has a forced value, and row 4 must keep its number.
    const ToolRun workbook = runTool(t, {"--distributor", id, "--definition", csvDefinition, blankRow});
    ASSERT_EQ(workbook.exitCode, 0) << workbook.err.toStdString();
    // COALESCE turns a record without an ISRC into "3:-", which would otherwise drop out of the
    // aggregate unseen.
    EXPECT_EQ(t.text(QStringLiteral("SELECT string_agg(linenumber::TEXT || ':' || COALESCE(isrc, '-'), ',' "
                                    "ORDER BY linenumber) FROM ventes WHERE idimport = (SELECT max(idimport) "
                                    "FROM imports)")),
              QStringLiteral("2:FRAAA2400511,4:FRAAA2400512"));
}

namespace
{

// The tool's child runs under these limits: a reader that takes them all
// fails the test by being killed, whatever the machine's speed.
void limitChild(rlim_t cpuSeconds, rlim_t dataBytes)
{
    // Soft and hard limit are equal, so the child cannot raise its own limit again. The limit
    // counts processor time, not elapsed time, which makes it independent of the load on the
    // machine.
    const rlimit cpu{cpuSeconds, cpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    // Zero leaves the inherited memory limit in place.
    if (dataBytes > 0) {
        // Going past this limit makes an allocation fail, whereas the processor limit ends the
        // process with a signal.
        const rlimit data{dataBytes, dataBytes};
        setrlimit(RLIMIT_DATA, &data);
    }
}

} // namespace

// Files no reader may work on without end: a workbook whose 400 sheets name
// one part of 100 MB of blanks, a text that is one line of 300 MB (under both
// text engines) and a definition whose script never ends. Each ends with a
// clear message within a CPU and memory limit, and nothing is written.
TEST(SalesImportReading, BoundedWorkForEveryFile)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QString id = QString::number(t.distributor);
    QTemporaryDir dir;

    // 400 sheets over one part.
    QByteArray sheets;
    QByteArray rels;
    // Every sheet has its own name, id and relationship, yet all relationships lead to sheet1.xml.
    // Reading each sheet in turn would mean going through 400 times 100 MB, or 40 GB, from one
    // stored part.
    for (int i = 1; i <= 400; ++i) {
        const QByteArray n = QByteArray::number(i);
        sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet1.xml\"/>";
    }
    const QString overlap = zelmo::test::writeTestZip(
        dir, QStringLiteral("overlap.xlsx"),
        {{QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
         {QStringLiteral("xl/workbook.xml"),
          "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
          "relationships\"><sheets>" +
              sheets + "</sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<?xml version=\"1.0\"?><Relationships>" + rels + "</Relationships>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"), "<?xml version=\"1.0\"?><worksheet><sheetData>" +
                                                          xlsxHeader() + QByteArray(100'000'000, ' ') +
                                                          "</sheetData></worksheet>"}});

    // One line of 300 MB, written a piece at a time.
    const QString longLine = dir.filePath(QStringLiteral("long.csv"));
    {
        // The enclosing block closes the file before the tool opens it; without that, the last
        // bytes could still be in the buffer of QFile.
        QFile f(longLine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHead + "FRAAA2400601;");
        // A piece is 1048576 bytes, so the line passes the limit of 4194304 early: the 13 bytes of
        // "FRAAA2400601;" and four pieces already exceed it. Writing in pieces keeps the test from
        // holding the whole 300 MB in memory.
        const QByteArray piece(1 << 20, 'x');
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(f.write(piece), piece.size());
        f.write(";1;5\n");
    }
    const QString plain =
        zelmo::test::writeTestFile(dir, QStringLiteral("plain.zelmosalesfilter"), delimitedDefinition());
    // This fixed-width definition is run on long.csv, which has no "RELEVE" line. The expected
    // error is still the line length, so the limit has to act while reading, whatever the
    // definition looks for.
    const QString stream = zelmo::test::writeTestFile(dir, QStringLiteral("stream.zelmosalesfilter"),
                                                      fixedDefinition("stream.utf8"));
    // The loop body is empty and the condition constant, so nothing in the script ends it; only
    // the interpreter's count of steps can.
    const QString endless = zelmo::test::writeTestFile(
        dir, QStringLiteral("endless.zelmosalesfilter"),
        delimitedDefinition("fileread.utf8", "", "",
                            "\n    <on_bof>\nbegin\n  while true do\n  begin\n  end;\nend.\n"
                            "    </on_bof>"));
    // A statement that is valid under the plain definition, so the failure can come only from the
    // script.
    const QString small =
        zelmo::test::writeTestFile(dir, QStringLiteral("small.csv"), kHead + "FRAAA2400701;Titre;1;5\n");

    const struct {
        const char *name;
        QString definition;
        QString file;
        QString error;
    } cases[] = {
        {"400 sheets over one part", plain, overlap,
         QStringLiteral("les feuilles « S1 » et « S2 » désignent la même partie xl/worksheets/sheet1.xml")},
        {"a line of 300 MB", plain, longLine,
         longLine + QStringLiteral(": Ligne 2 : ligne de plus de 4194304 octets")},
        {"a line of 300 MB, streamed", stream, longLine,
         longLine + QStringLiteral(": Ligne 2 : ligne de plus de 4194304 octets")},
        {"a script that never ends", endless, small,
         QStringLiteral("Erreur de script : le script dépasse 100000000 pas")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = salesTables(t);
        // The limits are set through inChild so that they bind the tool and not the test process:
        // 60 seconds of processor time and 1 GiB (2 to the power 30) of data.
        const ToolRun run = runTool(t, {"--distributor", id, "--definition", c.definition, c.file},
                                    {.inChild = [] { limitChild(60, rlim_t(1) << 30); }});
        // Being stopped by a limit does not pass as a refusal: the tool has to end by itself with
        // exit code 1 and its own message.
        EXPECT_FALSE(run.crashed) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
        EXPECT_EQ(salesTables(t), before);
    }
}
