/*
 * Checks what loading an XML import definition leaves in the importer's general settings, from
 * file type, engine and delimiters to lookup tables, options and transformers. Tests build a
 * SalesImporter, hand definition text to load, then compare the importer's public members; no
 * import is run. The definition helper takes the body first and the filter element second. Tests
 * share no importer, so one load cannot mask a wrong default in another.
 */
#include "appcore/core/DateTimeValue.h"
#include "tests/importengine/loader/LoaderTestSupport.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::importengine;
using namespace zelmo::importengine::test;

namespace
{

} // namespace

// With no filter element the importer keeps its initial values. Engine stays eeFileRead although
// FileType is ftExcel, whereas an explicit xls filter without an engine sets eeCx in the next
// test. A root without zones loads too.
TEST(DefinitionLoaderSettings, WithoutFilterEverySettingKeepsItsDefault)
{
    SalesImporter s;
    load(*s.importer, QStringLiteral("<importdef/>"));
    EXPECT_EQ(s.importer->FileType, ftExcel);
    EXPECT_EQ(s.importer->Engine, eeFileRead);
    EXPECT_EQ(s.importer->xlsEngine, eeCx);
    EXPECT_EQ(s.importer->MaxHeader, 20);
    EXPECT_TRUE(s.importer->csvDelim.isNull());
    EXPECT_TRUE(s.importer->Zones.isEmpty());
}

// The attributes depend on one another: the type picks the default engine and quote character, and
// the engine text may carry an encoding after a dot.
TEST(DefinitionLoaderSettings, FilterAttributes)
{
    // Delimiter text resolves in steps. A dollar sign with a number is a decimal character code,
    // so $59 gives a semicolon and $09 a tab, but $00 falls back to the first character, the
    // dollar sign itself. The word tab is matched by exact case, so TAB also falls back to its
    // first letter, T. Plain auto leaves the delimiter null, and auto:;| also keeps ;| as
    // candidates.
    struct Case {
        const char *filter;
        impFileType fileType;
        // Stream.cp1252 splits into eeStreamReader and CP1252, and in fileread.unicode.bom the
        // third part is dropped. With memorymap.utf8 the engine becomes eeFileRead, while plain
        // memorymap stays eeMemoryMap with the same default encoding.
        impEngine engine;
        const char *encoding;
        QChar delim;
        const char *possibleDelim;
        // The csv rows default to a double quote. An empty strsep gives character 255 rather than
        // a null one, and a longer value such as 'x keeps its first character.
        QChar strsep;
    } cases[] = {
        {"type=\"XLS\"", ftExcel, eeCx, "UTF8", QChar(), "", QChar()},
        {"type=\"xls\" engine=\"XlsRW\"", ftExcel, eeXlsRW, "UTF8", QChar(), "", QChar()},
        {"type=\"xls\" engine=\"AUTO\"", ftExcel, eeAuto, "UTF8", QChar(), "", QChar()},
        {"type=\"xls\" engine=\"devexpress\"", ftExcel, eeCx, "UTF8", QChar(), "", QChar()},
        {"type=\"csv\" delim=\"$59\"", ftCSV, eeFileRead, "UTF8", QLatin1Char(';'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"$09\"", ftCSV, eeFileRead, "UTF8", QLatin1Char('\t'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"$00\"", ftCSV, eeFileRead, "UTF8", QLatin1Char('$'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"tab\"", ftCSV, eeFileRead, "UTF8", QLatin1Char('\t'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"\\t\"", ftCSV, eeFileRead, "UTF8", QLatin1Char('\t'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"TAB\"", ftCSV, eeFileRead, "UTF8", QLatin1Char('T'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\",\"", ftCSV, eeFileRead, "UTF8", QLatin1Char(','), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"auto\"", ftCSV, eeFileRead, "UTF8", QChar(), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\"auto:;|\"", ftCSV, eeFileRead, "UTF8", QChar(), ";|", QLatin1Char('"')},
        {"type=\"csv\" delim=\";\" strsep=\"\"", ftCSV, eeFileRead, "UTF8", QLatin1Char(';'), "", QChar(255)},
        {"type=\"csv\" delim=\";\" strsep=\"'x\"", ftCSV, eeFileRead, "UTF8", QLatin1Char(';'), "",
         QLatin1Char('\'')},
        {"type=\"csv\" delim=\";\" engine=\"Stream.cp1252\"", ftCSV, eeStreamReader, "CP1252",
         QLatin1Char(';'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\";\" engine=\"fileread.utf-8\"", ftCSV, eeFileRead, "UTF8", QLatin1Char(';'),
         "", QLatin1Char('"')},
        {"type=\"csv\" delim=\";\" engine=\"fileread.unicode.bom\"", ftCSV, eeFileRead, "UNICODE",
         QLatin1Char(';'), "", QLatin1Char('"')},
        {"type=\"csv\" delim=\";\" engine=\"stream\"", ftCSV, eeStreamReader, "UTF8", QLatin1Char(';'), "",
         QLatin1Char('"')},
        {"type=\"csv\" delim=\";\" engine=\"memorymap\"", ftCSV, eeMemoryMap, "UTF8", QLatin1Char(';'), "",
         QLatin1Char('"')},
        {"type=\"csv\" delim=\";\" engine=\"memorymap.utf8\"", ftCSV, eeFileRead, "UTF8", QLatin1Char(';'),
         "", QLatin1Char('"')},
        {"type=\"fix\"", ftFix, eeMemoryMap, "UTF8", QChar(), "", QChar()},
        {"type=\"Fix\" engine=\"fileread.ansi\"", ftFix, eeFileRead, "ANSI", QChar(), "", QChar()},
    };
    // A new importer per row stops a missing attribute from inheriting the previous row's value.
    // The filter text in the failure message identifies the row.
    for (const Case &c : cases) {
        SalesImporter s;
        const QString filter = QStringLiteral("<filter %1/>").arg(QString::fromUtf8(c.filter));
        load(*s.importer, definition(QString(), filter));
        const TImporter &imp = *s.importer;
        EXPECT_EQ(imp.FileType, c.fileType) << c.filter;
        EXPECT_EQ(imp.Engine, c.engine) << c.filter;
        EXPECT_EQ(imp.Encoding, QString::fromUtf8(c.encoding)) << c.filter;
        EXPECT_EQ(imp.csvDelim, c.delim) << c.filter;
        EXPECT_EQ(imp.PossibleDelim, QString::fromUtf8(c.possibleDelim)) << c.filter;
        EXPECT_EQ(imp.strsep, c.strsep) << c.filter;
    }
}

// The xlsengine attribute is read for csv as well and goes into its own member, apart from Engine.
// Flags are read as numbers: 1 and 2 switch one on, 0 and the text x do not.
TEST(DefinitionLoaderSettings, FlagsAndWorkbookReaderOfDelimitedText)
{
    SalesImporter s;
    QStringList log;
    // Must be set before load, because the warning checked below is raised while the definition is
    // being read.
    s.importer->OnLog = [&](TImporter *, const QString &m, bool, int) { log << m; };
    load(*s.importer,
         definition(QString(), QStringLiteral("<filter type=\"csv\" delim=\";\" xlsengine=\"auto\" "
                                              "maxheader=\"50\" reconcile=\"1\" removenulls=\"1\" "
                                              "unquote=\"1\" firstmatchingzoneonly=\"2\"/>")));
    const TImporter &imp = *s.importer;
    EXPECT_EQ(imp.xlsEngine, eeAuto);
    EXPECT_EQ(imp.MaxHeader, 50);
    EXPECT_TRUE(imp.ReconcileLines);
    EXPECT_TRUE(imp.RemoveNulls);
    EXPECT_TRUE(imp.Unquote);
    EXPECT_TRUE(imp.FirstMatchingZoneOnly);
    // Comparing the whole list means that a repeated warning or an unrelated message during this
    // load fails the test too.
    EXPECT_EQ(log, QStringList{QStringLiteral("  WARNING: removenulls might not work as expected")});

    SalesImporter off;
    load(*off.importer,
         definition(QString(), QStringLiteral("<filter type=\"csv\" delim=\";\" reconcile=\"0\" "
                                              "unquote=\"x\"/>")));
    EXPECT_FALSE(off.importer->ReconcileLines);
    EXPECT_FALSE(off.importer->Unquote);
}

TEST(DefinitionLoaderSettings, LookupsOptionsTransformersAndSubZones)
{
    SalesImporter s;
    // The raw string passes backslashes through as written, so the \t in a replace attribute
    // reaches the loader as two characters, which it has to turn into a tab.
    load(*s.importer, definition(QStringLiteral(R"X(
<lookups>
  <lookup name="Pays" valuetype="string">
    <entry key="france" value="FR"/>
    <entry key="FRANCE" value="FR2"/>
    <entry key="Belgique" value="BE"/>
    <entry key="Inconnu" value="null"/>
  </lookup>
  <lookup name="taux" valuetype="float"><entry key="a" value="12,5"/><entry key="b" value="null"/></lookup>
  <lookup name="n" valuetype="integer"><entry key="a" value="-3"/></lookup>
  <lookup name="ok" valuetype="boolean"><entry key="a" value="X"/></lookup>
  <lookup name="d" valuetype="date"><entry key="a" value="31/12/2023"/></lookup>
</lookups>
<subzones><subzone name="Physique" col="2" regex="^PHYS" skipline="1"/><subzone name="num" col="B" regex="^DIG" skipline="0"/></subzones>
<option name="MyOption" type="Integer" required="1" checkregex="^\d+$" defaultvalue="7"
        description="Nombre" description_en="Number" hint="aide" hint_en="help"/>
<option name="since" type="date" defaultvalue="2024-01-01"/>
<option name="label" type="string"/>
<transformer section="h" find="^\s+" replace="\t-\r-\n"/>
<transformer section="Body" find="x" replace="a" replaceall="b"/>
<transformer section="HB" find="y" replaceall="whole\n"/>
<transformer section="both" find="^TOTAL" action="SkipLine" replace="ignored"/>
)X")));
    const TImporter &imp = *s.importer;

    ASSERT_EQ(imp.LookupTables.Count(), 5);
    const TImpLookupTable *pays = imp.LookupTables.FindByName(QStringLiteral("Pays"));
    ASSERT_NE(pays, nullptr);
    EXPECT_EQ(imp.LookupTables.FindByName(QStringLiteral("pays")), nullptr) << "tables are named exactly";
    // Four entries give three keys, because france and FRANCE differ in case alone. The later
    // entry replaces the earlier, so France finds FR2.
    EXPECT_EQ(pays->GetCount(), 3);
    EXPECT_EQ(pays->GetValue(QStringLiteral("inconnu")).toString(), QStringLiteral("null")) << "text is kept";
    EXPECT_EQ(pays->GetValue(QStringLiteral("France")).toString(), QStringLiteral("FR2"));
    const TImpLookupTable *taux = imp.LookupTables.FindByName(QStringLiteral("taux"));
    // A decimal comma is accepted, so 12,5 becomes 12.5. In a float table the text null gives a
    // null value, unlike in the string table above.
    EXPECT_DOUBLE_EQ(taux->GetValue(QStringLiteral("a")).toDouble(), 12.5);
    EXPECT_TRUE(taux->GetValue(QStringLiteral("b")).isNull());
    EXPECT_EQ(imp.LookupTables.FindByName(QStringLiteral("n"))->GetValue(QStringLiteral("a")).toInt(), -3);
    // X counts as true in a boolean table, although a filter flag set to x stays off.
    EXPECT_TRUE(imp.LookupTables.FindByName(QStringLiteral("ok"))->GetValue(QStringLiteral("a")).toBool());
    EXPECT_DOUBLE_EQ(
        imp.LookupTables.FindByName(QStringLiteral("d"))->GetValue(QStringLiteral("a")).toDateTime(),
        datetime::fromDate(QDate(2023, 12, 31)));

    ASSERT_EQ(imp.SubZones.Count(), 2);
    const TImpSubZone *phys = imp.SubZones.FindsubZoneByName(QStringLiteral("PHYSIQUE"));
    ASSERT_NE(phys, nullptr);
    EXPECT_EQ(phys->fCol, 2);
    EXPECT_EQ(phys->fRegex, QStringLiteral("^PHYS"));
    EXPECT_TRUE(phys->fSkipLine);
    // A subzone column has to be a number: B gives 0 here, whereas a zone's isactivecol of B gives
    // 2.
    EXPECT_EQ(imp.SubZones.GetItem(1)->fCol, 0) << "letters are not read";
    EXPECT_FALSE(imp.SubZones.GetItem(1)->fSkipLine);

    ASSERT_EQ(imp.Options.Count(), 3);
    const TImpOption *opt = imp.Options.findByName(QStringLiteral("MYOPTION"));
    ASSERT_NE(opt, nullptr);
    // The name is stored in lower case, and finding it as MYOPTION shows that the search ignores
    // case.
    EXPECT_EQ(opt->fname, QStringLiteral("myoption"));
    EXPECT_EQ(opt->ftype, iftInteger);
    EXPECT_TRUE(opt->required);
    EXPECT_EQ(opt->checkregex, QStringLiteral("^\\d+$"));
    EXPECT_EQ(opt->defaultvalue.toInt(), 7);
    EXPECT_EQ(opt->value.toInt(), 7) << "the run starts with the default";
    EXPECT_EQ(opt->desc, QStringLiteral("Nombre"));
    EXPECT_EQ(opt->desc_en, QStringLiteral("Number"));
    EXPECT_EQ(opt->hint, QStringLiteral("aide"));
    EXPECT_EQ(opt->hint_en, QStringLiteral("help"));
    EXPECT_DOUBLE_EQ(imp.Options.findByName(QStringLiteral("since"))->value.toDateTime(),
                     datetime::fromDate(QDate(2024, 1, 1)));
    EXPECT_TRUE(imp.Options.findByName(QStringLiteral("label"))->value.isEmpty());

    ASSERT_EQ(imp.Transformers.Count(), 4);
    const TImpTransformer *t0 = imp.Transformers.GetItem(0);
    EXPECT_EQ(t0->ASection, istHeaders);
    EXPECT_EQ(t0->AFind, QStringLiteral("^\\s+")) << "find is not unescaped";
    EXPECT_EQ(t0->AReplace, QStringLiteral("\t-\r-\n"));
    EXPECT_EQ(imp.Transformers.GetItem(1)->ASection, istBody);
    EXPECT_EQ(imp.Transformers.GetItem(1)->AReplace, QStringLiteral("a"));
    EXPECT_TRUE(imp.Transformers.GetItem(1)->AReplaceAll.isEmpty()) << "replace wins over replaceall";
    EXPECT_EQ(imp.Transformers.GetItem(2)->ASection, istHeadersOrBody);
    EXPECT_EQ(imp.Transformers.GetItem(2)->AReplaceAll, QStringLiteral("whole\n"));
    EXPECT_EQ(imp.Transformers.GetItem(3)->Action, itaSkipLine);
    EXPECT_TRUE(imp.Transformers.GetItem(3)->AReplace.isEmpty()) << "an action reads no replacement";
}
