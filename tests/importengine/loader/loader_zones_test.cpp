/*
 * Checks how zones, their fields, helpers, record conditions and scripts are built from an XML
 * import definition. Tests load a definition into a SalesImporter, look up the resulting zones and
 * fields by name or position, and compare their members. Column texts are run through tables of
 * cases, while clones, table zones and scripts use larger definitions whose parts refer to one
 * another by name. Script tests install a RecordingCompiler before loading, since scripts are
 * compiled during the load. The checks cover the state right after loading, except for one field
 * reset that stands in for the start of a new tab.
 */
#include "appcore/core/DateTimeValue.h"
#include "tests/importengine/loader/LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zelmo;
using namespace zelmo::importengine;
using namespace zelmo::importengine::test;

namespace
{

// A newrec element that closes the zones of the column tests. It is a plain char array, so it goes
// through QString::fromUtf8 wherever it is inserted.
const char *always = "<newrec><condition type=\"always\"/></newrec>";

// Compiles nothing, records each label and source.
class RecordingCompiler : public TImpScriptCompiler
{
public:
    TImpScriptCompileResult Compile(TImporter &, const QString &label, const QString &source) override
    {
        labels << label;
        TImpScriptCompileResult r;
        if (source.contains(QLatin1String("syntax error")))
            r.messages = {{1, QStringLiteral("Semicolon (';') expected")}};
        else
            r.script = std::make_unique<TImpCompiledScript>(label, source.trimmed());
        return r;
    }
    // Holds the labels in compile order, which lets a test check both which scripts were compiled
    // and in what sequence.
    QStringList labels;
};

} // namespace

// Covers the forms a field's col attribute can take. The start and length are derived from the
// text, while fCol keeps the text itself unchanged.
TEST(DefinitionLoaderZones, FieldColumnForms)
{
    // Letters count in base 26: AB is 1*26+2 = 28 and zz is 26*26+26 = 702. A dash gives first and
    // last column, so 5-10 has length 10-5+1 = 6, while a comma gives start and length, so 5,10
    // has length 10. An open end leaves length 0. Negative starts are markers: -1 for auto, -2 for
    // a column relative to a named field, -3 for the forms with a tilde. Letters are not read
    // inside a range, so B-D becomes 0 to 0 with length 0-0+1 = 1.
    struct Case {
        const char *col;
        int start;
        int length;
    } cases[] = {
        {"A", 1, 0},  {"3", 3, 0},      {"auto", -1, 0},  {"5-10", 5, 6}, {"5,10", 5, 10},
        {"5-", 5, 0}, {"5,", 5, 0},     {"-1", 0, 0},     {"-2", 0, 0},   {"+1", 0, 0},
        {"+2", 0, 0}, {"qty+2", -2, 0}, {"3|5~7", -3, 0}, {"7~9", -3, 0}, {"AB", 28, 0},
        {"0", 0, 0},  {"", 0, 0},       {"B-D", 0, 1},    {"zz", 702, 0},
    };
    for (const Case &c : cases) {
        SalesImporter s;
        // The qty field is there so that the case qty+2 names a field that exists in the zone.
        load(*s.importer,
             definition(
                 QStringLiteral("<zones><zone name=\"V\" level=\"sales\" col=\"C\">"
                                "<field name=\"qty\" col=\"1\"/>"
                                "<field name=\"title\" ghregex=\"^Titre\" col=\"%1\"/>%2</zone></zones>")
                     .arg(QString::fromUtf8(c.col), QString::fromUtf8(always))));
        const TImpZone *z = s.importer->Zones.GetItem(0);
        EXPECT_EQ(z->fStart, 3);
        const TImpZoneField *f = z->FindFieldByName(QStringLiteral("title"));
        EXPECT_EQ(f->fCol, QString::fromUtf8(c.col));
        EXPECT_EQ(f->fOriginalStart, c.start) << c.col;
        EXPECT_EQ(f->fLength, c.length) << c.col;
    }
}

// A range's ends are whatever integers the definition writes: its length is
// worked out without overflowing.
TEST(DefinitionLoaderZones, RangeLengthOfFarApartEnds)
{
    // The length is last-first+1. For 0 to 2147483647 that is 2147483648, one more than an int
    // holds, so the largest int is stored instead. For 1 to -2147483648 the result is exactly the
    // smallest int, although subtracting first in int arithmetic would already overflow. Ends in
    // descending order are not swapped: 2147483647 to 0 gives -2147483646.
    struct Case {
        const char *col;
        int start;
        int length;
    } cases[] = {
        {"0-2147483647", 0, std::numeric_limits<int>::max()},
        {"1--2147483648", 1, std::numeric_limits<int>::min()},
        {"2147483647-0", 2147483647, -2147483646},
    };
    for (const Case &c : cases) {
        SalesImporter s;
        // The same text goes into col and isactivecol, so both ways of reading a range are held to
        // the same limits.
        load(*s.importer,
             definition(
                 QStringLiteral("<zones><zone name=\"V\" level=\"sales\" col=\"C\">"
                                "<field name=\"qty\" col=\"1\"/>"
                                "<field name=\"title\" col=\"%1\" isactivecol=\"%1\" isactiveregex=\"x\"/>%2"
                                "</zone></zones>")
                     .arg(QString::fromUtf8(c.col), QString::fromUtf8(always))));
        const TImpZoneField *f = s.importer->Zones.GetItem(0)->FindFieldByName(QStringLiteral("title"));
        EXPECT_EQ(f->fOriginalStart, c.start) << c.col;
        EXPECT_EQ(f->fLength, c.length) << c.col;
        EXPECT_EQ(f->fIsActiveLength, c.length) << c.col;
    }
}

// Zone columns and the isactivecol of zones and fields accept forms similar to a field's col, but
// a zone keeps no length for its own column: 2-9 simply starts at 2.
TEST(DefinitionLoaderZones, ZoneAndIsActiveColumnForms)
{
    // Each row feeds three independent attributes, and the numbers follow in the same order: zone
    // start, then start and length of the zone's check, then those of the field's check. In the
    // second row 2,4 gives start 2 and length 4, and 3,2 gives start 3 and length 2.
    struct Case {
        const char *zoneCol;
        const char *zoneActive;
        const char *fieldActive;
        int zoneStart, zoneActiveStart, zoneActiveLength, fieldActiveStart, fieldActiveLength;
    } cases[] = {
        {"C", "2-4", "2-4", 3, 2, 3, 2, 3},   {"2-9", "2,4", "3,2", 2, 2, 4, 3, 2},
        {"AB", "B", "auto", 28, 2, 0, -1, 0}, {"4", "2-", "qty+1", 4, 2, 0, 0, 0},
        {"auto", "7", "5", -1, 7, 0, 5, 0},
    };
    for (const Case &c : cases) {
        SalesImporter s;
        load(*s.importer,
             definition(
                 QStringLiteral("<zones><zone name=\"V\" level=\"sales\" ghregex=\"^Ventes\" col=\"%1\" "
                                "isactivecol=\"%2\" isactiveregex=\"\\d\" isactiverowdelta=\"-1\">"
                                "<field name=\"qty\" col=\"1\"/>"
                                "<field name=\"title\" ghregex=\"^T\" col=\"2\" isactivecol=\"%3\" "
                                "isactiveregex=\"x\"/>%4</zone></zones>")
                     .arg(QString::fromUtf8(c.zoneCol), QString::fromUtf8(c.zoneActive),
                          QString::fromUtf8(c.fieldActive), QString::fromUtf8(always))));
        const TImpZone *z = s.importer->Zones.GetItem(0);
        EXPECT_EQ(z->fStart, c.zoneStart) << c.zoneCol;
        EXPECT_EQ(z->fIsActiveStart, c.zoneActiveStart) << c.zoneActive;
        EXPECT_EQ(z->fIsActiveLength, c.zoneActiveLength) << c.zoneActive;
        EXPECT_EQ(z->fIsActiveRegex, QStringLiteral("\\d"));
        EXPECT_EQ(z->fIsActiveRowDelta, -1);
        TImpZoneField *f = z->FindFieldByName(QStringLiteral("title"));
        EXPECT_EQ(f->fIsActiveStart, c.fieldActiveStart) << c.fieldActive;
        EXPECT_EQ(f->fIsActiveLength, c.fieldActiveLength) << c.fieldActive;
        // Right after loading, a relative column such as qty+1 leaves the start at 0. The reset
        // for a new tab is what puts in the marker -2, so the two checks above have to come before
        // this call.
        f->ResetRunTimeData(ireNewTab);
        if (QString::fromUtf8(c.fieldActive) == QLatin1String("qty+1")) {
            EXPECT_EQ(f->fIsActiveStart, -2) << "resolved by the header search";
        }
    }
}

// One field per group of attributes, so that a check or default set by one cannot affect another.
// Several attributes are shorthands that fill the same three members: the check pattern, the
// action on failure and the message.
TEST(DefinitionLoaderZones, FieldAttributesChecksAndValues)
{
    SalesImporter s;
    load(*s.importer, definition(QStringLiteral(R"X(
<zones><zone name="Ventes" level="sales" col="A" zonegroup="G1">
  <field name="qty" col="1" readasstring="0" defaultvalue="12" acceptif="^\d+$" sticky="1" optional="1"/>
  <field name="title" col="2" fatalif="!abc" excludezone="1" fillbeforeheadersfound="1"/>
  <field name="artist" col="3" ignoreif="abc" saveif="^\w"/>
  <field name="isrc" col="4" keytype="primary" codetype="isrc" allowemptypkey="1" fatalifnot="^[A-Z]{2}" onfailmessage="ISRC invalide : %s"/>
  <field name="country" col="5" checktype="regex" checkregex="/i/^fr" onfail="ignorezone" onfailmessage="pays %s"/>
  <field name="amount" col="6" checktype="change" onfail="abortfile" forcedvalue="2,5"/>
  <field name="saledate" col="7" defaultvalue="2024-01-31" forcedvalue="NULL"/>
  <field name="free" col="8" readasstring="1" defaultvalue="null" forcedvalue="oui"/>
  <field name="scratch" col="9" checktype="other" onfail="empty"/>
  )X") + QString::fromUtf8(always) +
                                 QStringLiteral("</zone></zones>")));
    const TImpZone *z = s.importer->Zones.GetItem(0);
    EXPECT_EQ(z->fZoneGroupIdentifier, QStringLiteral("G1"));
    // Loading a zone marks its level as used. The head level has no zone in this definition and
    // stays unmarked.
    EXPECT_TRUE(s.sales->AtLeastOneZoneForThisLevel);
    EXPECT_FALSE(s.head->AtLeastOneZoneForThisLevel);

    const TImpZoneField *qty = z->FindFieldByName(QStringLiteral("qty"));
    EXPECT_TRUE(qty->ReadAsString) << "acceptif turns it on even with readasstring 0";
    EXPECT_EQ(qty->defaultvalue.type(), Variant::Type::Integer) << "read before acceptif: converted by type";
    EXPECT_EQ(qty->defaultvalue.toInt(), 12);
    EXPECT_EQ(qty->fCheckType, ctRegex);
    EXPECT_EQ(qty->fCheckRegex, QStringLiteral("^\\d+$"));
    // acceptif stores its pattern as given and drops the record when the value does not match.
    EXPECT_EQ(qty->fOnFail, faIgnoreRec);
    EXPECT_TRUE(qty->fIsSticky);
    EXPECT_TRUE(qty->Optional);
    EXPECT_TRUE(qty->forcedvalue.isNull());

    const TImpZoneField *title = z->FindFieldByName(QStringLiteral("title"));
    // The stored pattern is one the value has to match, so fatalif stores the negation of its own.
    // A leading exclamation mark already means negation, so negating !abc removes the mark and
    // leaves abc.
    EXPECT_EQ(title->fCheckRegex, QStringLiteral("abc"));
    EXPECT_EQ(title->fOnFail, faFatalError);
    // Without an onfailmessage the message is the bare placeholder.
    EXPECT_EQ(title->fOnFailMessage, QStringLiteral("%s"));
    EXPECT_TRUE(title->fExcludeZone);
    EXPECT_TRUE(title->FillBeforeHeadersFound);

    const TImpZoneField *artist = z->FindFieldByName(QStringLiteral("artist"));
    // The same negation in the other direction: ignoreif with abc stores !abc, so a value matching
    // abc fails the check and its record is ignored.
    EXPECT_EQ(artist->fCheckRegex, QStringLiteral("!abc"));
    EXPECT_EQ(artist->fOnFail, faIgnoreRec);
    EXPECT_EQ(artist->fSaveRegex, QStringLiteral("^\\w"));

    const TImpZoneField *isrc = z->FindFieldByName(QStringLiteral("isrc"));
    EXPECT_EQ(isrc->KeyType, ktPrimary);
    EXPECT_EQ(isrc->fCodeType, QStringLiteral("isrc"));
    EXPECT_TRUE(isrc->AllowEmptyPKey);
    // fatalifnot already describes the value that is wanted, so unlike fatalif its pattern is
    // stored as written.
    EXPECT_EQ(isrc->fCheckRegex, QStringLiteral("^[A-Z]{2}"));
    EXPECT_EQ(isrc->fOnFail, faFatalError);
    EXPECT_EQ(isrc->fOnFailMessage, QStringLiteral("ISRC invalide : %s"));

    const TImpZoneField *country = z->FindFieldByName(QStringLiteral("country"));
    EXPECT_EQ(country->fCheckType, ctRegex);
    EXPECT_EQ(country->fCheckRegex, QStringLiteral("/i/^fr"));
    EXPECT_EQ(country->fOnFail, faIgnoreZone);
    EXPECT_EQ(country->fOnFailMessage, QStringLiteral("pays %s"));
    // A regex check needs text, so it turns string reading on without a readasstring attribute.
    // The change check on the next field does not.
    EXPECT_TRUE(country->ReadAsString);

    const TImpZoneField *amount = z->FindFieldByName(QStringLiteral("amount"));
    EXPECT_EQ(amount->fCheckType, ctChange);
    EXPECT_EQ(amount->fOnFail, faAbortFile);
    EXPECT_FALSE(amount->ReadAsString);
    // Forced values are converted by field type as well, here with a decimal comma.
    EXPECT_DOUBLE_EQ(amount->forcedvalue.toDouble(), 2.5);

    const TImpZoneField *date = z->FindFieldByName(QStringLiteral("saledate"));
    EXPECT_DOUBLE_EQ(date->defaultvalue.toDateTime(), datetime::fromDate(QDate(2024, 1, 31)));
    // NULL on a typed field gives a null value, which cannot be told apart from having no
    // forcedvalue at all, as on qty.
    EXPECT_TRUE(date->forcedvalue.isNull());

    const TImpZoneField *free = z->FindFieldByName(QStringLiteral("free"));
    EXPECT_EQ(free->defaultvalue.toString(), QStringLiteral("null")) << "read as text, even null";
    EXPECT_EQ(free->forcedvalue.toString(), QStringLiteral("oui"));

    const TImpZoneField *scratch = z->FindFieldByName(QStringLiteral("scratch"));
    EXPECT_EQ(scratch->fCheckType, ctNone) << "an unknown check type changes nothing";
    EXPECT_EQ(scratch->fOnFail, faEmpty);
}

// Loads one zone that uses many helper types, several newrec elements and repeated scripts. It
// shows which attributes feed which members, how names turn into pointers, and which of several
// repeated elements takes effect.
TEST(DefinitionLoaderZones, HelpersNewrecConditionsAndScripts)
{
    SalesImporter s;
    // The test keeps its own pointer to the compiler so that it can read the labels after the
    // load.
    auto compiler = std::make_shared<RecordingCompiler>();
    s.importer->setScriptCompiler(compiler);
    // The X delimiter is needed because the regexelse pattern contains a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    load(*s.importer, definition(QStringLiteral(R"X(
<lookups><lookup name="Pays" valuetype="string"><entry key="France" value="FR"/></lookup></lookups>
<zones>
  <on_eof>first eof</on_eof>
  <zone name="V" level="sales" col="A">
    <field name="artist" col="1"/>
    <field name="title" col="2">
      <helper type="round2" when="afterread"/>
      <helper type="regexelse" when="afterheaderread" find="^(\d+)" replace="$1" else="none"/>
      <helper type="lookup" when="beforepost" lookup="Pays" keep="1"/>
      <helper type="split" when="beforecheckactive" splitchars=";" count="%zg%" defaultto1="1"/>
      <helper type="lpad" when="userdefined" fill="0x" length="5"/>
      <helper type="concat" when="beforepost" addfield="ARTIST" separator=" - "/>
      <helper type="userdefined" when="afterread" udname="monhelper"/>
      <helper type="log" when="afterread"/>
      <helper type="tablelookup" when="afterread" table="T" key="k" value="v"/>
      <helper type="code" when="beforepost">begin value := 1; end.</helper>
    </field>
    <field name="qty" col="3"/>
    <newrec operator="or"><condition type="change" field="Title"/></newrec>
    <newrec operator="and"><condition type="empty"/><condition type="everynthline" nthline="3"/>
      <condition type="regex" field="qty" regex="^\d"/></newrec>
    <onpost>post script</onpost><onpost>ignored</onpost>
    <onopen>open script</onopen>
  </zone>
  <on_bof>first bof</on_bof>
  <on_eof>second eof</on_eof>
  <on_bof>second bof</on_bof>
</zones>)X")));
    const TImporter &imp = *s.importer;
    const TImpZone *z = imp.Zones.GetItem(0);
    const TImpZoneField *title = z->FindFieldByName(QStringLiteral("title"));
    ASSERT_EQ(title->fHelpers.Count(), 10);
    // Having helpers turns string reading on, as the field has no readasstring attribute. The
    // artist field, which has no helpers and merely serves as the concat operand, stays off, as
    // checked further down.
    EXPECT_TRUE(title->ReadAsString);
    const TImpHelper *h = title->fHelpers.GetItem(0);
    EXPECT_EQ(h->fType, htRound2);
    EXPECT_EQ(h->fWhen, hwAfterRead);
    EXPECT_EQ(h->fParentZoneField, title);
    h = title->fHelpers.GetItem(1);
    EXPECT_EQ(h->fType, htRegexElse);
    EXPECT_EQ(h->fWhen, hwAfterHeaderRead);
    EXPECT_EQ(h->fFind, QStringLiteral("^(\\d+)"));
    EXPECT_EQ(h->fReplace, QStringLiteral("$1"));
    EXPECT_EQ(h->fReplaceElse, QStringLiteral("none"));
    h = title->fHelpers.GetItem(2);
    // The helper points to the importer's own table rather than to a copy, so the table has to
    // stay in place as long as the helper does.
    EXPECT_EQ(h->fLookup, imp.LookupTables.FindByName(QStringLiteral("Pays")));
    EXPECT_TRUE(h->fKeepIfLookupFail);
    h = title->fHelpers.GetItem(3);
    EXPECT_EQ(h->fWhen, hwBeforeCheckActive);
    EXPECT_EQ(h->fSplitChars, QStringLiteral(";"));
    // The count is kept as text, which leaves room for a placeholder like %zg% where a number
    // could stand.
    EXPECT_EQ(h->fSplitCount, QStringLiteral("%zg%"));
    EXPECT_TRUE(h->fSplitDefaultTo1);
    h = title->fHelpers.GetItem(4);
    EXPECT_EQ(h->fType, htLeftPad);
    EXPECT_EQ(h->fWhen, hwUserDefined);
    // Only the first character of the fill text is used, so 0x pads with 0.
    EXPECT_EQ(h->fPadChar, QLatin1Char('0'));
    EXPECT_EQ(h->fPadLength, 5);
    h = title->fHelpers.GetItem(5);
    // The addfield name is matched without regard to case and resolved to a field of the same
    // zone. The separator shares the member that holds the replacement of a regex helper.
    EXPECT_EQ(h->fSecondZoneField, z->FindFieldByName(QStringLiteral("artist")));
    EXPECT_EQ(h->fReplace, QStringLiteral(" - "));
    EXPECT_EQ(title->fHelpers.GetItem(6)->fUDName, QStringLiteral("monhelper"));
    EXPECT_TRUE(title->fHelpers.GetItem(7)->fLogPrefix.isEmpty());
    h = title->fHelpers.GetItem(8);
    EXPECT_EQ(h->fTable + h->fKeyField + h->fValueField, QStringLiteral("Tkv"));
    h = title->fHelpers.GetItem(9);
    ASSERT_NE(h->OnHlpProg, nullptr);
    EXPECT_EQ(h->OnHlpProg->Source, QStringLiteral("begin value := 1; end."));
    EXPECT_FALSE(z->FindFieldByName(QStringLiteral("artist"))->ReadAsString);

    EXPECT_EQ(z->fNewrecOperator, nroAnd) << "the last newrec decides";
    // Conditions from repeated newrec elements add up, one from the first and three from the
    // second, while the operator is overwritten.
    ASSERT_EQ(z->fNewrecConditions.Count(), 4);
    EXPECT_EQ(z->fNewrecConditions.GetItem(0)->fType, nrctChange);
    EXPECT_EQ(z->fNewrecConditions.GetItem(0)->fField, title);
    EXPECT_EQ(z->fNewrecConditions.GetItem(1)->fType, nrctEmpty);
    // A condition without a field attribute has a null field, so code that uses fField has to
    // allow for that.
    EXPECT_EQ(z->fNewrecConditions.GetItem(1)->fField, nullptr);
    EXPECT_EQ(z->fNewrecConditions.GetItem(2)->NthLineModulo, 3);
    EXPECT_EQ(z->fNewrecConditions.GetItem(3)->fregex, QStringLiteral("^\\d"));

    ASSERT_NE(z->OnPostProg, nullptr);
    // Within a zone the first onpost wins, and the second is not even compiled, as its absence
    // from the label list shows.
    EXPECT_EQ(z->OnPostProg->Source, QStringLiteral("post script"));
    EXPECT_EQ(z->OnOpenProg->Source, QStringLiteral("open script"));
    // The scripts at importer level work the other way round: a later on_eof or on_bof replaces
    // the earlier one.
    EXPECT_EQ(imp.OnEOFProg->Source, QStringLiteral("second eof"));
    EXPECT_EQ(imp.OnBOFProg->Source, QStringLiteral("second bof"));
    // Compilation does not follow document order. The zone comes first, with its field helpers
    // before its own scripts, then both on_eof elements, then both on_bof elements, even though an
    // on_eof opens the definition. Both scripts of a repeated pair are compiled, so an error in
    // one that would be replaced still matters.
    EXPECT_EQ(
        compiler->labels,
        (QStringList{QStringLiteral("le helper \"code\" de V.title"), QStringLiteral("la zone V.OnPost"),
                     QStringLiteral("la zone V.OnOpen"), QStringLiteral("EOF"), QStringLiteral("EOF"),
                     QStringLiteral("BOF"), QStringLiteral("BOF")}));
    EXPECT_TRUE(z->fHasStorableFields);
}

// The first on_eof compiles and the second fails, which is enough to end the load with an error.
// The text names the script by its label, then gives the line number, the compiler's message and
// the source, with each line ended by a carriage return and line feed.
TEST(DefinitionLoaderZones, ScriptCompileErrorsStopTheLoad)
{
    SalesImporter s;
    s.importer->setScriptCompiler(std::make_shared<RecordingCompiler>());
    const QString error = loadError(
        *s.importer, definition(QStringLiteral(
                         "<zones><on_eof>good</on_eof><on_eof>x := 1 syntax error</on_eof></zones>")));
    EXPECT_EQ(error,
              QStringLiteral(
                  "Erreur de compilation pour EOF\r\n1: Semicolon (';') expected : x := 1 syntax error\r\n"));
}

// Covers three ways to derive a zone from Src: a plain clone, a clone without helpers, and a clone
// that redefines a field. A clone gets its own field and helper objects, and pointers between them
// have to lead to the clone's fields, not back to the source's.
TEST(DefinitionLoaderZones, ClonesCopyFieldsHelpersAndConditions)
{
    SalesImporter s;
    load(*s.importer, definition(QStringLiteral(R"X(
<zones>
  <zone name="Head" level="head" col="A"><field name="period" col="2"/><newrec><condition type="never"/></newrec></zone>
  <zone name="Src" level="sales" col="B" ghregex="^ISRC" parent="Head" isactivecol="3" isactiveregex="x">
    <field name="isrc" col="1" ghregex="^ISRC" keytype="unique" codetype="isrc" saveif="x" excludezone="1"/>
    <field name="artist" col="2"/>
    <field name="title" col="3" readasstring="1" defaultvalue="sans titre">
      <helper type="trim" when="afterread"/>
      <helper type="concat" when="beforepost" addfield="artist"/>
    </field>
    <newrec operator="or"><condition type="change" field="isrc"/></newrec>
    <onpost>post</onpost>
  </zone>
  <zone name="Full" clone="Src"/>
  <zone name="Bare" clonenohelper="Src" col="D">
    <field name="qty" col="5"/>
    <field name="title" col="4"/>
    <newrec><condition type="always"/></newrec>
  </zone>
  <zone name="Redef" clone="Src">
    <field name="Title" clearhelpers="1"><helper type="uppercase" when="afterread"/></field>
    <field name="amount"/>
  </zone>
</zones>)X")));
    const TImporter &imp = *s.importer;
    ASSERT_EQ(imp.Zones.Count(), 5);
    const TImpZone *src = imp.Zones.FindZoneByName(QStringLiteral("src"));
    const TImpZone *full = imp.Zones.FindZoneByName(QStringLiteral("Full"));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->fIsClone);
    EXPECT_FALSE(src->fIsClone);
    // Level, start, header pattern, parent, operator and activity check all come from Src, since
    // Full has no attributes beyond its name and clone.
    EXPECT_EQ(full->fLevel, s.sales);
    EXPECT_EQ(full->fStart, 2);
    EXPECT_EQ(full->fghregex, QStringLiteral("^ISRC"));
    EXPECT_EQ(full->fParent, imp.Zones.FindZoneByName(QStringLiteral("Head")));
    EXPECT_EQ(full->fNewrecOperator, nroOr);
    // Scripts are the exception to copying: source and clone point to one compiled object.
    EXPECT_EQ(full->OnPostProg, src->OnPostProg) << "the same compiled script";
    EXPECT_EQ(full->fIsActiveStart, 3);
    EXPECT_EQ(full->fZoneType, ztData);
    ASSERT_EQ(full->fFields.Count(), 3);
    const TImpZoneField *isrc = full->FindFieldByName(QStringLiteral("isrc"));
    EXPECT_NE(isrc, src->FindFieldByName(QStringLiteral("isrc")));
    EXPECT_EQ(isrc->fZone, full);
    EXPECT_EQ(isrc->KeyType, ktUnique);
    EXPECT_EQ(isrc->fCodeType, QStringLiteral("isrc"));
    EXPECT_TRUE(isrc->fSaveRegex.isEmpty()) << "the save pattern is not copied";
    // Not every field attribute carries over. The source has excludezone set and the clone does
    // not, so a clone that needs it must state it again.
    EXPECT_FALSE(isrc->fExcludeZone);
    const TImpZoneField *title = full->FindFieldByName(QStringLiteral("title"));
    EXPECT_TRUE(title->ReadAsString);
    EXPECT_EQ(title->defaultvalue.toString(), QStringLiteral("sans titre"));
    ASSERT_EQ(title->fHelpers.Count(), 2);
    EXPECT_EQ(title->fHelpers.GetItem(0)->fParentZoneField, title);
    EXPECT_EQ(title->fHelpers.GetItem(1)->fSecondZoneField, full->FindFieldByName(QStringLiteral("artist")))
        << "a copied concatenation appends the clone's own field";
    ASSERT_EQ(full->fNewrecConditions.Count(), 1);
    // The condition is bound to the clone's isrc. Pointing at the source's field would make record
    // detection follow values read for another zone.
    EXPECT_EQ(full->fNewrecConditions.GetItem(0)->fField, isrc);

    const TImpZone *bare = imp.Zones.FindZoneByName(QStringLiteral("Bare"));
    EXPECT_EQ(bare->fStart, 4);
    // Three copied fields plus the new qty make four. The title element names a field that already
    // exists, so it changes the copy's column to 4 instead of adding a fifth.
    ASSERT_EQ(bare->fFields.Count(), 4);
    EXPECT_EQ(bare->FindFieldByName(QStringLiteral("title"))->fHelpers.Count(), 0);
    EXPECT_EQ(bare->FindFieldByName(QStringLiteral("title"))->fOriginalStart, 4);
    EXPECT_EQ(bare->FindFieldByName(QStringLiteral("qty"))->fOriginalStart, 5);
    // The clone's own condition is added to the copied one, giving two. Its newrec has no operator
    // attribute, which sets the operator back to nroAnd although Src uses nroOr.
    EXPECT_EQ(bare->fNewrecConditions.Count(), 2);
    EXPECT_EQ(bare->fNewrecOperator, nroAnd);

    const TImpZone *redef = imp.Zones.FindZoneByName(QStringLiteral("Redef"));
    const TImpZoneField *redefTitle = redef->FindFieldByName(QStringLiteral("title"));
    // clearhelpers removes the two copied helpers before the new one is added, so one remains.
    // Title matches the copied title despite the capital letter.
    ASSERT_EQ(redefTitle->fHelpers.Count(), 1);
    EXPECT_EQ(redefTitle->fHelpers.GetItem(0)->fType, htUpper);
    EXPECT_EQ(redefTitle->fOriginalStart, 3) << "no col: the copied column stays";
    // amount is new in this clone and has no col, so there is no earlier column to keep and the
    // start is 0.
    EXPECT_EQ(redef->FindFieldByName(QStringLiteral("amount"))->fOriginalStart, 0);
    EXPECT_EQ(src->FindFieldByName(QStringLiteral("title"))->fHelpers.Count(), 2)
        << "the source is untouched";
}

// Shows which zone kind results from the type and level attributes together, and what a table zone
// creates besides itself: field definitions under its own name and a table with matching columns.
TEST(DefinitionLoaderZones, ZoneKindsAndTables)
{
    SalesImporter s;
    load(*s.importer, definition(QStringLiteral(R"X(
<zones>
  <zone name="Codes" level="none" type="table" col="A">
    <field name="Code" type="STR" col="1"/>
    <field name="label" type="str" length="30" col="2"/>
    <field name="rate" type="flt" col="3"/>
    <field name="title" type="int" col="4"/>
    <newrec><condition type="always"/></newrec>
  </zone>
  <zone name="Empty" level="none" type="table"><newrec><condition type="never"/></newrec></zone>
  <zone name="Switch" level="none" type="sheetswitch" ghregex="^Onglet" col="auto"><newrec><condition type="never"/></newrec></zone>
  <zone name="Plain" level="sales" type="table" col="A"><field name="qty" col="1"/><newrec><condition type="always"/></newrec></zone>
  <zone name="NoneZone" level="none" type="none"><newrec><condition type="always"/></newrec></zone>
  <zone name="Copy" clone="Codes"/>
  <zone name="CopyAsData" clone="Codes" level="sales"/>
  <zone name="Scratch" level="sales" col="A"><field name="scratch" col="1"/><newrec><condition type="always"/></newrec></zone>
</zones>)X")));
    const TImporter &imp = *s.importer;
    const TImpZone *codes = imp.Zones.FindZoneByName(QStringLiteral("codes"));
    EXPECT_EQ(codes->fZoneType, ztTable);
    ASSERT_EQ(codes->fFields.Count(), 4);
    const TImpFieldDef *code = codes->fFields.GetItem(0)->fFieldDef;
    // Table columns are registered under the zone name, a dot and the field name in lower case,
    // which keeps them apart from host fields such as title. They belong to no level, and a string
    // without a length gets 200.
    EXPECT_EQ(code->fname, QStringLiteral("codes.code"));
    EXPECT_EQ(code->fMaxLength, 200);
    EXPECT_EQ(code->flevel, nullptr);
    EXPECT_EQ(imp.FieldDefs.findByName(QStringLiteral("codes.label"))->fMaxLength, 30);
    EXPECT_EQ(imp.FieldDefs.findByName(QStringLiteral("codes.rate"))->ftype, iftFloat);
    EXPECT_EQ(codes->fFields.GetItem(3)->fFieldDef, imp.FieldDefs.findByName(QStringLiteral("codes.title")))
        << "a host field of the same name does not take the table's column";
    EXPECT_EQ(imp.FieldDefs.findByName(QStringLiteral("codes.title"))->ftype, iftInteger);
    EXPECT_FALSE(codes->fHasStorableFields) << "its rows stay in its table";

    // Codes and its two clones; a table zone without fields has none.
    ASSERT_EQ(imp.Tables.Count(), 3);
    const TImpTable *table = imp.Tables.FindTableByName(QStringLiteral("CODES"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(codes->fImpTable, table);
    ASSERT_EQ(table->vt.columns().size(), 4);
    EXPECT_EQ(table->vt.columns().at(1).name, QStringLiteral("codes.label"));
    // The column size stays at 200 although the field definition limits label to 30, so the two
    // numbers must not be taken for one another.
    EXPECT_EQ(table->vt.columns().at(1).size, 200);
    EXPECT_EQ(table->vt.columns().at(2).type, iftFloat);
    // Loading sets up the columns but adds no rows.
    EXPECT_EQ(table->vt.RowCount(), 0);

    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("Empty"))->fImpTable, nullptr);
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("Switch"))->fZoneType, ztSheetSwitch);
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("Switch"))->fStart, -1);
    // The table type takes effect with level none. With a real level such as sales the zone is an
    // ordinary data zone.
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("Plain"))->fZoneType, ztData);
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("NoneZone"))->fZoneType, ztNone);
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("Copy"))->fZoneType, ztTable)
        << "a clone keeps the kind";
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("CopyAsData"))->fZoneType, ztTable)
        << "naming a level other than none keeps it as well";
    // The scratch field is this zone's sole field and does not count as storable, so a zone can
    // belong to a real level and still have nothing to store.
    EXPECT_FALSE(imp.Zones.FindZoneByName(QStringLiteral("Scratch"))->fHasStorableFields);
}
