/*
 * Runs TImporterSource over text files and workbooks and checks the values, counts, messages and
 * run state it leaves. Each test sets up a TImporter, binds a source to it, opens a file and, for
 * a workbook, selects a sheet before reading. The two objects share state: ReportLine on the
 * importer's status sets the current line, and the source's reads take a line offset from it. The
 * source in turn writes the real file type, stream position and transformer action into the
 * importer's run state. The last test covers the text form of Variants for the log.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/TImporterRunState.h"
#include "tests/importengine/readers/ReaderTestFiles.h"
#include "tests/support/PgTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::importengine;
using zelmo::test::fixturePath;
using zelmo::test::writeTestXlsx;

namespace
{

// Joins a zone field to its definition for one read. zf points at the def beside it, so a copied
// Field would still point into the first one. Uses such as Field(iftFloat, 2).zf are sound because
// the temporary lives until the end of the full expression, after the call has returned.
struct Field {
    TImpFieldDef def;
    TImpZoneField zf;
    Field(impFieldType type, int start, int length = 0)
    {
        def.fname = QStringLiteral("f");
        def.ftype = type;
        zf.fFieldDef = &def;
        zf.fStart = start;
        zf.fLength = length;
    }
};

} // namespace

TEST(TImporterSource, DelimiterDetectionAndFieldsOfEveryTextEngine)
{
    QTemporaryDir dir;
    const QString path =
        zelmo::test::writeTestFile(dir, QStringLiteral("a.csv"), "a;b;c\r\n\"x;1\";2;\"3\"\r\n");
    // The three text engines must agree on delimiter, line count and values, so the same checks
    // run for each.
    for (impEngine engine : {eeFileRead, eeMemoryMap, eeStreamReader}) {
        SCOPED_TRACE(engine);
        TImporter imp;
        imp.FileType = ftCSV;
        imp.Engine = engine;
        imp.strsep = u'"';
        QStringList logs;
        // Set before the file is opened, because the delimiter is chosen, and logged, during
        // OpenSourceFile.
        imp.OnLog = [&](TImporter *, const QString &m, bool, int) { logs << m; };
        TImporterSource src(imp);
        src.OpenSourceFile(path);
        EXPECT_EQ(src.delimiter(), QChar(u';'));
        EXPECT_TRUE(logs.contains(QStringLiteral("Delim=auto => Delim sélectionné = ;")));
        // Line indexes start at 0, so two lines give 1; the final line break does not add an empty
        // third line.
        EXPECT_EQ(src.LastLineIndex(), 1);
        imp.Status().ReportLine(0);
        EXPECT_EQ(src.GetStringAtPos(2, 0, 0, false), Variant(QStringLiteral("b")));
        EXPECT_EQ(src.CountLineColumns(0), 3);
        imp.Status().ReportLine(1);
        // Columns count from 1, and the quoted semicolon does not split the value.
        EXPECT_EQ(src.GetStringAtPos(1, 0, 0, false), Variant(QStringLiteral("x;1")));
        EXPECT_EQ(src.GetIntegerAtPos(3, 0), Variant(3));
        // A column past the end of the line is not there to be read.
        EXPECT_EQ(src.GetStringAtPos(9, 0, 0, false), Variant::null());
    }
}

TEST(TImporterSource, ReconciledValueKeepsOrFoldsItsLineBreak)
{
    TImporter imp;
    imp.FileType = ftCSV;
    imp.csvDelim = u';';
    imp.strsep = u'"';
    // Lets a quoted value run over a line break and still be read as one field of one line.
    imp.ReconcileLines = true;
    imp.RemoveNulls = true;
    TImporterSource src(imp);
    src.OpenSourceFile(fixturePath(QStringLiteral("readers/multiline.csv")));
    EXPECT_EQ(src.LastLineIndex(), 3);
    imp.Status().ReportLine(1);
    // The last argument decides what becomes of the break inside the value: true keeps it, false
    // turns it into a space.
    EXPECT_EQ(src.GetStringAtPos(2, 0, 0, true), Variant(QStringLiteral("first line\r\nsecond line")));
    EXPECT_EQ(src.GetStringAtPos(2, 0, 0, false), Variant(QStringLiteral("first line second line")));
    EXPECT_EQ(src.GetStringAtPos(3, 0, 0, false), Variant(QStringLiteral("10")));
    EXPECT_TRUE(src.GetStringAtPos(1, 0, -2, false).isNull()); // before the first line
    imp.Status().ReportLine(3);
    EXPECT_EQ(src.GetStringAtPos(2, 0, 0, false), Variant(QStringLiteral("plain")));
    EXPECT_EQ(src.GetStringAtPos(1, 0, 5, false), Variant(QString())); // past the last line
}

TEST(TImporterSource, FixedWidthAndStreamOrder)
{
    TImporter imp;
    imp.FileType = ftFix;
    imp.Engine = eeStreamReader;
    TImporterSource src(imp);
    src.OpenSourceFile(fixturePath(QStringLiteral("readers/fixed_cut.txt")));
    EXPECT_EQ(src.LastLineIndex(), 3);
    imp.Status().ReportLine(0);
    // In a fixed-width file the first argument is the starting character, counted from 1, and the
    // second the length: here characters 5 to 8.
    EXPECT_EQ(src.GetStringAtPos(5, 4, 0, false), Variant(QStringLiteral("1111")));
    EXPECT_EQ(src.CountLineColumns(0), 20);
    imp.Status().ReportLine(1);
    EXPECT_EQ(src.GetStringAtPos(1, 4, 0, false), Variant(QStringLiteral("DDDD")));
    // Going back would hand out the wrong line: the run stops instead.
    EXPECT_THROW(src.GetStringAtPos(1, 4, -1, false), EImporterException);
    EXPECT_EQ(imp.RunState().zsr_lastlinenumber, 1);
    // A second pass starts again from the first line.
    src.ResetStream();
    EXPECT_EQ(imp.RunState().zsr_lastlinenumber, -1);
    imp.Status().ReportLine(0);
    EXPECT_EQ(src.GetStringAtPos(1, 4, 0, false), Variant(QStringLiteral("AAAA")));
}

TEST(TImporterSource, PercentCellsReadAsShownFromEveryWorkbook)
{
    // Three file formats, each under three engine settings, must give the same typed values for
    // the same cells.
    for (const char *file :
         {"readers/openpyxl_types.xlsx", "readers/handwritten.ods", "readers/handwritten_types.xls"}) {
        for (impEngine engine : {eeXlsRW, eeCx, eeAuto}) {
            SCOPED_TRACE(std::string(file) + " engine " + std::to_string(engine));
            TImporter imp;
            imp.FileType = ftExcel;
            imp.Engine = engine;
            TImporterSource src(imp);
            src.OpenSourceFile(fixturePath(QString::fromUtf8(file)));
            src.SelectSheet(0);
            EXPECT_EQ(src.SheetName(0), QStringLiteral("Ventes"));
            imp.Status().ReportLine(1);
            // Read as the percentage shown, 12.5, and not as the fraction 0.125.
            EXPECT_EQ(src.ValueForZoneField(Field(iftFloat, 2).zf), Variant(12.5));
            // 45366 is the day number of 2024-03-15.
            EXPECT_EQ(src.ValueForZoneField(Field(iftDate, 3).zf).toDateTime(), 45366.0);
            EXPECT_EQ(src.ValueForZoneField(Field(iftBoolean, 4).zf), Variant(true));
            EXPECT_EQ(src.ValueForZoneField(Field(iftInteger, 5).zf), Variant(42));
            EXPECT_EQ(src.ValueForZoneField(Field(iftFloat, 5).zf), Variant(42.0)); // numbers convert
            EXPECT_EQ(src.ValueForZoneField(Field(iftString, 1).zf),
                      Variant(src.GetStringAtPos(1, 0, 0, false)));
            // A text that is no number is reported, not turned into 0.
            const Variant bad = src.ValueForZoneField(Field(iftFloat, 1).zf);
            // Null alone could also mean an empty cell; the text in LastReadError is what marks a
            // failed conversion.
            EXPECT_TRUE(bad.isNull());
            EXPECT_FALSE(src.LastReadError().isEmpty());
            EXPECT_TRUE(src.GetStringAtPos(1, 0, -2, false).isNull());
            EXPECT_EQ(src.CountLineColumns(0), 5);
        }
    }
}

TEST(TImporterSource, WorkbookExtensionsUnderATextDefinition)
{
    TImporter imp;
    imp.FileType = ftCSV;
    imp.xlsEngine = eeXlsRW;
    TImporterSource src(imp);
    QTemporaryDir dir;
    // The mixed-case extension checks that a workbook is recognised whatever the case of its name,
    // although the definition says CSV.
    const QString upper = dir.filePath(QStringLiteral("BOOK.XlSx"));
    QFile::copy(fixturePath(QStringLiteral("readers/openpyxl_types.xlsx")), upper);
    src.OpenSourceFile(upper);
    EXPECT_EQ(imp.RunState().RealFileType, ftExcel);
    // The engine comes from xlsEngine, as the definition's own file type is a text one.
    EXPECT_EQ(src.engine(), eeXlsRW);
    EXPECT_EQ(imp.RunState().MaxSheetIndex, 2);

    imp.Engine = eeFileRead;
    src.OpenSourceFile(fixturePath(QStringLiteral("readers/handwritten.ods")));
    // xlsEngine still holds eeXlsRW, yet the ods file ends up with eeCx. Reopening through the
    // same source also replaces MaxSheetIndex.
    EXPECT_EQ(src.engine(), eeCx);
    EXPECT_EQ(imp.RunState().MaxSheetIndex, 1);
}

TEST(TImporterSource, UnreadableWorkbooksStopWithTheirMessage)
{
    TImporter imp;
    imp.FileType = ftExcel;
    imp.Engine = eeAuto;
    TImporterSource src(imp);
    try {
        src.OpenSourceFile(fixturePath(QStringLiteral("readers/html_saved_as.xls")));
        FAIL() << "no exception";
    } catch (const EImporterException &e) {
        const QString m = QString::fromStdString(e.what());
        EXPECT_TRUE(
            m.startsWith(QStringLiteral("XLS readfile : no filter suitable : cx=Fichier « %1 » : c'est une "
                                        "page web (HTML)")
                             .arg(fixturePath(QStringLiteral("readers/html_saved_as.xls")))))
            << e.what();
        EXPECT_TRUE(m.endsWith(QStringLiteral(". \\nTry opening the file in Excel and save it from there")));
    }
    // The failure is kept in the status as well as thrown, so it can be read after the exception
    // is caught.
    EXPECT_EQ(imp.Status().status_lastresult(), prsFileLoadError);
    EXPECT_FALSE(imp.Status().status_lasterror().isEmpty());

    imp.Engine = eeCx;
    EXPECT_THROW(src.OpenSourceFile(fixturePath(QStringLiteral("readers/spreadsheetml_saved_as.xls"))),
                 EImporterException);
    // A sheet that cannot be read stops the run with the file's and the sheet's names.
    QTemporaryDir dir;
    // The c element is never closed, which makes the sheet's XML malformed while the workbook part
    // stays readable.
    const QString badSheet =
        writeTestXlsx(dir, QStringLiteral("bad.xlsx"), QStringLiteral("Ventes T1"), "<row><c><v>1</v></row>");
    // Opening succeeds; the sheet's part is parsed when it is selected, and the error appears
    // there.
    src.OpenSourceFile(badSheet);
    try {
        src.SelectSheet(0);
        FAIL() << "no exception";
    } catch (const EImporterException &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(
            QStringLiteral("Fichier « %1 », feuille « Ventes T1 » : XML invalide dans la "
                           "partie xl/worksheets/sheet1.xml : ")
                .arg(badSheet)))
            << e.what();
    }
    imp.FileType = ftCSV;
    imp.Engine = eeFileRead;
    EXPECT_THROW(src.OpenSourceFile(QStringLiteral("/nonexistent/x.csv")), EImporterException);
}

TEST(TImporterSource, TransformersRewriteOrSkipLines)
{
    QTemporaryDir dir;
    const QString path = zelmo::test::writeTestFile(dir, QStringLiteral("t.csv"), "Total;9\r\nab-12;x\r\n");
    TImporter imp;
    imp.FileType = ftCSV;
    imp.csvDelim = u';';
    // Appends one rule to the importer, which takes ownership of it. The tests below depend on
    // each rule's section, pattern and action.
    auto add = [&](impSectionType section, const char *find, const char *replace, const char *all,
                   impTransformerActions a) {
        auto t = std::make_unique<TImpTransformer>();
        t->ASection = section;
        t->AFind = QString::fromUtf8(find);
        t->AReplace = QString::fromUtf8(replace);
        t->AReplaceAll = QString::fromUtf8(all);
        t->Action = a;
        imp.Transformers.Add(std::move(t));
    };
    // The /i/ prefix makes the pattern ignore case, so ^total matches TOTAL;1.
    add(istHeadersOrBody, "/i/^total", "", "", itaSkipLine);
    // Swaps the two groups: ab-12 becomes 12-ab, and the rest of the line stays.
    add(istBody, "([a-z]+)-(\\d+)", "$2-$1", "", itaNone);
    // A leading ! inverts the match: the rule fires on a line without a semicolon and replaces the
    // whole line.
    add(istHeaders, "!;", "", "no delimiter", itaNone);
    TImporterSource src(imp);
    src.OpenSourceFile(path);
    imp.RunState().FirstLineNumberAfterHeaders = 0; // in the data
    // A skipped line comes back unchanged; the caller learns of the skip from TransformerAction,
    // which the next call sets back to itaNone.
    EXPECT_EQ(src.ApplyTransformers(QStringLiteral("TOTAL;1")), QStringLiteral("TOTAL;1"));
    EXPECT_EQ(imp.RunState().TransformerAction, itaSkipLine);
    EXPECT_EQ(src.ApplyTransformers(QStringLiteral("ab-12;x")), QStringLiteral("12-ab;x"));
    EXPECT_EQ(imp.RunState().TransformerAction, itaNone);
    imp.Status().ReportLine(1);
    // Reading a field applies the rules by itself: the file's second line holds ab-12, but 12-ab
    // comes out.
    EXPECT_EQ(src.GetStringAtPos(1, 0, 0, false), Variant(QStringLiteral("12-ab")));
    imp.RunState().FirstLineNumberAfterHeaders = -1; // header lines
    // Among the headers the body rule is out of play, so ab-12 is not swapped; having no
    // semicolon, it is replaced whole. The next text has one and passes unchanged.
    EXPECT_EQ(src.ApplyTransformers(QStringLiteral("ab-12")), QStringLiteral("no delimiter"));
    EXPECT_EQ(src.ApplyTransformers(QStringLiteral("ab-12;x")), QStringLiteral("ab-12;x"));
}

TEST(VariantToLogText, EveryKind)
{
    EXPECT_EQ(VariantToLogText(Variant(QStringLiteral("x"))), QStringLiteral("x"));
    EXPECT_EQ(VariantToLogText(Variant(42)), QStringLiteral("42"));
    EXPECT_EQ(VariantToLogText(Variant(qint64(-5000000000))), QStringLiteral("-5000000000"));
    EXPECT_EQ(VariantToLogText(Variant(true)), QStringLiteral("true"));
    // The fraction .75 is 18:00; the log shows the day and drops the time.
    EXPECT_EQ(VariantToLogText(Variant::fromDateTime(45366.75)), QStringLiteral("2024-03-15"));
    EXPECT_EQ(VariantToLogText(Variant::fromDateTime(1e300)),
              QStringLiteral("1") + QString(300, QLatin1Char('0'))); // no calendar date
    EXPECT_EQ(VariantToLogText(Variant::null()), QString());
    EXPECT_EQ(VariantToLogText(Variant()), QString());
    // Numbers in the one form the engine reads back, whatever the default locale.
    EXPECT_EQ(VariantToLogText(Variant(1500.25)), QStringLiteral("1500.25"));
    EXPECT_EQ(VariantToLogText(Variant(1234567.5)), QStringLiteral("1234567.5"));
    // A whole number stored as a float is written without decimals or exponent.
    EXPECT_EQ(VariantToLogText(Variant(1000.0)), QStringLiteral("1000"));
}
