// The engine functions and field variables scripts see, on a hand-built
// importer: one level "sales" with a header zone and a detail zone below it.
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImpZoneField.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptApi.h"
#include "importengine/script/ImportScriptCompiler.h"
#include "importengine/script/ImportScriptFunctions.h"
#include "tests/importengine/script/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// Runs small scripts against an importer wired by hand, so that what a script reads, writes or
// logs can be checked in the C++ objects afterwards. SetUp builds the level, zones, option and
// lookup table; run() compiles a body and executes it with the shared context. The context and the
// log outlive each run, so a test that runs several scripts sees the current zone, the helper
// value and the log lines left by the earlier ones.
class ImportScriptApi : public ::testing::Test
{
protected:
    // The script compiler has to be set before any test calls run(), which goes through
    // imp.CompileScript. Log lines get "D:" for debug and "L:" for normal output, so the expected
    // lists check the channel as well as the text.
    void SetUp() override
    {
        imp.setScriptCompiler(std::make_shared<ImportScriptCompiler>());
        imp.setNotifier(&ui);
        imp.OnLog = [this](TImporter *, const QString &m, bool isDebug, int) {
            log << (isDebug ? QStringLiteral("D:") : QStringLiteral("L:")) + m;
        };
        // Two fields are placed with care. "elsewhere" is defined on the level but put in no zone,
        // so it has a script variable with no zone field behind it. "distributor" sits only in the
        // header, so scripts running on the detail zone must reach it through the parent. "Title"
        // is declared with a capital and looked up as "title", which relies on field names
        // ignoring case.
        sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
        imp.AddFieldDef(sales, QStringLiteral("Title"), iftString, nullptr, 0);
        imp.AddFieldDef(sales, QStringLiteral("qty"), iftInteger, nullptr, 0);
        imp.AddFieldDef(sales, QStringLiteral("price"), iftFloat, nullptr, 0);
        imp.AddFieldDef(sales, QStringLiteral("sold"), iftDate, nullptr, 0);
        imp.AddFieldDef(sales, QStringLiteral("free"), iftBoolean, nullptr, 0);
        imp.AddFieldDef(sales, QStringLiteral("distributor"), iftString, nullptr, 0);
        imp.AddFieldDef(sales, QStringLiteral("elsewhere"), iftString, nullptr, 0);
        // Globals are registered by address. That is why fileName can get its value after the
        // registration, and why a script writing %total changes the fixture's own double.
        imp.AddGlobalField(QStringLiteral("filename"), iftString, &fileName);
        imp.AddGlobalField(QStringLiteral("total"), iftFloat, &total);
        fileName = Variant(QStringLiteral("statement.csv"));

        // The header comes first because the detail zone takes it as its parent.
        header = addZone(QStringLiteral("Header"), nullptr, {QStringLiteral("distributor")});
        detail = addZone(QStringLiteral("Detail"), header,
                         {QStringLiteral("title"), QStringLiteral("qty"), QStringLiteral("price"),
                          QStringLiteral("sold"), QStringLiteral("free")});

        auto option = std::make_unique<TImpOption>();
        option->fname = QStringLiteral("currency");
        option->ftype = iftString;
        option->value = Variant(QStringLiteral("EUR"));
        imp.Options.Add(std::move(option));
        // The second key contains "=" on purpose: Lookup_GetKey cuts a key at that sign while a
        // dump shows it whole, as the LookupTables test checks.
        auto table = std::make_unique<TImpLookupTable>(QStringLiteral("Countries"), iftString);
        table->SetValue(QStringLiteral("FR"), Variant(QStringLiteral("France")));
        table->SetValue(QStringLiteral("BE=Belgium"), Variant(QStringLiteral("Belgique")));
        imp.LookupTables.Add(std::move(table));

        context.zone = detail;
    }

    // Builds a zone by hand and gives it to the importer. Every name in `fields` needs a
    // definition added to the importer beforehand, because the lookup result is stored unchecked.
    // The returned pointer stays valid after the move, since imp.Zones takes over the same object.
    TImpZone *addZone(const QString &name, TImpZone *parent, const QStringList &fields)
    {
        auto zone = std::make_unique<TImpZone>();
        zone->fname = name;
        zone->fLevel = sales;
        zone->fParent = parent;
        zone->fImporter = &imp;
        for (const QString &f : fields) {
            auto field = std::make_unique<TImpZoneField>();
            field->fFieldDef = imp.FieldDefs.findByName(f);
            field->fZone = zone.get();
            // All four remembered values start as Null, so a test sets only the ones it is about
            // and can tell an untouched value from an empty one.
            field->Value = field->OldValue = field->LastLineValue = field->LastNonEmptyValue =
                Variant::null();
            zone->fFields.Add(std::move(field));
        }
        TImpZone *z = zone.get();
        imp.Zones.Add(std::move(zone));
        return z;
    }

    // Searches the given zone, so tests ask the header for "distributor" and the detail zone for
    // the other fields.
    TImpZoneField *field(TImpZone *zone, const QString &name) { return zone->FindFieldByName(name); }

    // Compiles and runs `body` as the main block; the failure text, or "".
    QString run(const QString &body)
    {
        // Each call compiles anew, so script variables start fresh while the context carries over.
        // A compile error leaves as an EImporterException; only failures during execution come
        // back as text.
        TImpCompiledScript *s = imp.CompileScript(QStringLiteral("la zone Detail.OnPost"), body);
        return RunImportScript(context, s).text();
    }

    TImporter imp;
    // Built from imp, so it must stay declared after it: members are initialised in declaration
    // order.
    ImportScriptContext context{imp};
    test::RecordingInteraction ui;
    QStringList log;
    TImpLevel *sales = nullptr;
    TImpZone *header = nullptr;
    TImpZone *detail = nullptr;
    Variant fileName;
    double total = 0;
};

} // namespace

// Covers the reference prefixes: "%" for a global, "+" for an option, "#level." for a field of a
// level, and no prefix for a field of the current zone or its parent. Names are matched without
// regard to case.
TEST_F(ImportScriptApi, ReadsGlobalsOptionsLevelsAndFieldsWithTheirQualifiers)
{
    field(detail, QStringLiteral("qty"))->Value = Variant(42);
    field(detail, QStringLiteral("price"))->Value = Variant(9.5);
    field(detail, QStringLiteral("price"))->OldValue = Variant(7.25);
    field(detail, QStringLiteral("title"))->LastNonEmptyValue = Variant(QStringLiteral("Before"));
    field(header, QStringLiteral("distributor"))->Value = Variant(QStringLiteral("Believe"));
    total = 12.5;
    // GetString gives "42" for the Integer qty but an empty text for the Float price, although
    // price holds 9.5. GetFloat('price.old') reads 7.25, and price.lastline, which is Null, reads
    // as 0. An unknown field read as Integer also gives 0 and does not stop the script.
    EXPECT_EQ(run(QStringLiteral(
                  "begin\n"
                  "  log(GetString('%FileName') + '|' + FloatToStr(GetFloat('%total')));\n"
                  "  log(GetString('+Currency'));\n"
                  "  log(GetString('qty') + '|' + IntToStr(GetInteger('QTY')) + '|' + GetString('price'));\n"
                  "  log('[' + GetString('price.old') + ']' + FloatToStr(GetFloat('price.old')) + '|'"
                  " + FloatToStr(GetFloat('price.lastline')));\n"
                  "  log(GetString('title.lastnonempty') + '|' + GetString('distributor'));\n"
                  "  log(GetString('#sales.distributor') + '|' + IntToStr(GetInteger('nosuchfield')));\n"
                  "end.")),
              QString());
    EXPECT_EQ(log, QStringList({QStringLiteral("L:statement.csv|12.5"), QStringLiteral("L:EUR"),
                                QStringLiteral("L:42|42|"), QStringLiteral("L:[]7.25|0"),
                                QStringLiteral("L:Before|Believe"), QStringLiteral("L:Believe|0")}));
}

// With ReadAsString set, GetString on a Float field returns the raw text instead of an empty one.
// The script asks for price.old while OldValue is Null, so the "12,50 EUR" it gets comes from
// Value despite the qualifier.
TEST_F(ImportScriptApi, ReadAsStringFieldsGiveTheTextAsRead)
{
    TImpZoneField *price = field(detail, QStringLiteral("price"));
    price->ReadAsString = true;
    price->Value = Variant(QStringLiteral("12,50 EUR"));
    EXPECT_EQ(run(QStringLiteral("begin log(GetString('price.old')); end.")), QString());
    EXPECT_EQ(log, QStringList{QStringLiteral("L:12,50 EUR")});
}

// Reading an unknown plain field is tolerated, but an unknown global, option or level, a wrong
// type, or a write to an unknown field ends the run. Most messages show the name in lower case,
// however the script wrote it.
TEST_F(ImportScriptApi, ReferenceErrorsStopTheScriptWithTheirMessages)
{
    const struct {
        const char *statement;
        const char *error;
    } cases[] = {
        {"GetInteger('%FileName')",
         "Type de champ incorrect pour filename. Attendu : Integer, Effectif : String"},
        {"GetString('%nothing')", "Champ global inconnu : nothing"},
        {"GetInteger('+currency')",
         "Type inconnu pour l'option currency. Attendu : Integer, effectif : String"},
        {"GetString('+nothing')", "Option inconnue : nothing"},
        {"GetString('#Nolevel.title')",
         "codeGetString: unknown level \"#nolevel\" (wanted \"#nolevel.title\")"},
        {"PutInteger('NoSuch', 1)", "codePutInteger: nosuch not found"},
        {"PutFloat('title', 1)", "codePutFloat: title is not of type Float"},
        {"PutString('qty', 'x')", "codePutString: qty is not of type String"},
        {"PutDate('#nolevel.sold', 1)", "codePutDate: unknown level \"#nolevel\" (wanted \"#nolevel.sold\")"},
        {"PutBoolean('%total', True)", "codePutBoolean: %total not found"},
        {"PutInteger('%total', 3)",
         "Type de champ incorrect pour total. Attendu : Integer, Effectif : Float"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        // The statement is put on the third line after two spaces, hence the fixed "Main.3:3"
        // below.
        const QString text = run(QStringLiteral("begin\n  log('first');\n  %1;\n  log('not reached');\nend.")
                                     .arg(QLatin1String(c.statement)));
        EXPECT_EQ(text, QLatin1String(c.error) + QStringLiteral(" at Main.3:3"));
    }
    // The log is never cleared in the loop. One line per case means that 'first' was logged each
    // time and 'not reached' never was.
    EXPECT_EQ(log.size(), int(std::size(cases)));
}

// Writes go to the value, to the code type or to a global, depending on the reference. A blank
// field name is ignored without an error, unlike an unknown one.
TEST_F(ImportScriptApi, WritesFieldsGlobalsAndCodeTypes)
{
    TImpZoneField *title = field(detail, QStringLiteral("title"));
    title->Value = Variant(QStringLiteral("Song"));
    EXPECT_EQ(run(QStringLiteral("begin\n"
                                 "  PutString('free', 'Mfe');\n"
                                 "  PutString('title.codetype', 'ISRC');\n"
                                 "  PutInteger('qty', 3);\n"
                                 "  PutDate('sold', EncodeDate(2024, 2, 29));\n"
                                 "  PutString('#sales.distributor', 'Idol');\n"
                                 "  PutFloat('%total', 99.5);\n"
                                 "  PutString('   ', 'ignored');\n"
                                 "end.")),
              QString());
    // PutString is accepted on a Boolean field and 'Mfe' makes it true, whereas the same call on
    // the Integer qty is a type error.
    EXPECT_EQ(field(detail, QStringLiteral("free"))->Value, Variant(true));
    // The .codetype qualifier changes fCodeType and leaves the text "Song" alone, yet the field
    // still becomes postable.
    EXPECT_EQ(title->fCodeType, QStringLiteral("ISRC"));
    EXPECT_EQ(title->Value, Variant(QStringLiteral("Song")));
    EXPECT_TRUE(title->IsPostable);
    EXPECT_EQ(field(detail, QStringLiteral("qty"))->Value, Variant(3));
    EXPECT_EQ(field(detail, QStringLiteral("sold"))->Value.toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(field(header, QStringLiteral("distributor"))->Value, Variant(QStringLiteral("Idol")));
    // A write through "#sales." reaches the header's field and stores the value, but does not mark
    // it postable.
    EXPECT_FALSE(field(header, QStringLiteral("distributor"))->IsPostable);
    EXPECT_EQ(total, 99.5);
}

// A field variable has a plain script type, so a Null title reads as an empty text and a Null date
// as 0. Writing those back would turn Null into real values, so a field that the script only reads
// must keep its Null and stay unpostable.
TEST_F(ImportScriptApi, FieldVariablesKeepNullUnlessTheScriptAssignsThem)
{
    field(detail, QStringLiteral("qty"))->Value = Variant(4);
    field(detail, QStringLiteral("price"))->Value = Variant(2.5);
    EXPECT_EQ(run(QStringLiteral("begin\n"
                                 "  log('[' + title + '] ' + IntToStr(qty) + ' ' + FloatToStr(sold));\n"
                                 "  price := price * qty;\n"
                                 "  elsewhere := 'kept';\n"
                                 "  log(elsewhere + ' ' + distributor);\n"
                                 "end.")),
              QString());
    // The value assigned to elsewhere can be read back within the script although no zone has that
    // field. The Null distributor adds nothing after the space.
    EXPECT_EQ(log, QStringList({QStringLiteral("L:[] 4 0"), QStringLiteral("L:kept ")}));
    EXPECT_TRUE(field(detail, QStringLiteral("title"))->Value.isNull());
    EXPECT_TRUE(field(detail, QStringLiteral("sold"))->Value.isNull());
    EXPECT_FALSE(field(detail, QStringLiteral("title"))->IsPostable);
    // 2.5 * 4 gives 10, and the assignment alone makes the field postable.
    EXPECT_EQ(field(detail, QStringLiteral("price"))->Value, Variant(10.0));
    EXPECT_TRUE(field(detail, QStringLiteral("price"))->IsPostable);
    EXPECT_TRUE(field(header, QStringLiteral("distributor"))->Value.isNull());
}

// IsNull tests the value the qualifier selects: qty is Null while qty.old holds 1. An empty text
// is not Null, an unknown field is, and %total is bound to a C++ double, which has no way to be
// Null.
TEST_F(ImportScriptApi, IsNullLooksAtTheQualifiedValue)
{
    field(detail, QStringLiteral("title"))->Value = Variant(QString());
    field(detail, QStringLiteral("qty"))->OldValue = Variant(1);
    EXPECT_EQ(run(QStringLiteral("begin\n"
                                 "  if not IsNull('title') then log('empty text is not Null');\n"
                                 "  if IsNull('qty') and not IsNull('qty.old') then log('qty');\n"
                                 "  if IsNull('nosuch') then log('unknown is Null');\n"
                                 "  if not IsNull('%filename') then log('filename set');\n"
                                 "  if not IsNull('%total') then log('typed global never Null');\n"
                                 "end.")),
              QString());
    EXPECT_EQ(log, QStringList({QStringLiteral("L:empty text is not Null"), QStringLiteral("L:qty"),
                                QStringLiteral("L:unknown is Null"), QStringLiteral("L:filename set"),
                                QStringLiteral("L:typed global never Null")}));
}

// Eval converts a number and does no arithmetic, so '3+4' gives 0. DEval takes a comma as the
// decimal sign. GetLastSerial ignores the case of the level name and gives 0 for an unknown level.
TEST_F(ImportScriptApi, TextAndNumberFunctions)
{
    sales->Serial = 7;
    EXPECT_EQ(
        run(QStringLiteral(
            "begin\n"
            "  log(IntToStr(Eval('12')) + ' ' + IntToStr(Eval('3+4')) + ' ' + FloatToStr(DEval('3,5')));\n"
            "  log(FloatToStr(power(2, 10)) + ' ' + FloatToStr(power(2, -2)) + ' ' + FloatToStr(power(5, "
            "0)));\n"
            "  if TestRegex('ABC', 'b', 'i') and not TestRegex('ABC', 'b', '') then log('regex case');\n"
            "  if TestRegex('a' + #10 + 'b', 'a.b', '') and not TestRegex('a' + #10 + 'b', 'a.b', 'i') then"
            " log('dot');\n"
            "  log(ReplaceRegex('2024-05-03', '(\\d+)-(\\d+)-(\\d+)', '\\3/\\2/\\1', ''));\n"
            "  log(ReplaceRegex('aAa', 'a', '-', 'i'));\n"
            "  log(IntToStr(GetLastSerial('SALES')) + ' ' + IntToStr(GetLastSerial('nolevel')));\n"
            "end.")),
        QString());
    EXPECT_EQ(
        log, QStringList({QStringLiteral("L:12 0 3.5"), QStringLiteral("L:1024 0.25 1"),
                          QStringLiteral("L:regex case"), QStringLiteral("L:dot"),
                          QStringLiteral("L:03/05/2024"), QStringLiteral("L:---"), QStringLiteral("L:7 0")}));
    // An invalid pattern stops the run with a message. Only its first 13 characters are compared,
    // which leaves the rest of the wording free.
    EXPECT_EQ(run(QStringLiteral("begin if TestRegex('a', '(', '') then log('x'); end.")).left(13),
              QStringLiteral("Expression ré"));
}

// Scripts write group references as \1 and a backslash itself as \\, as the
// definitions' own patterns do with "$"; \0 is the whole match.
TEST(ImportScriptRegex, ReplacementGroupReferences)
{
    // The backslashes are doubled for C++, so "\\1" reaches the function as \1 and "\\\\" as two
    // backslashes, which produce one. A reference takes a single digit: "\\12" is group 1 followed
    // by a literal 2, giving "a2b". An empty pattern matches before each character and at the end,
    // hence four dashes for "abc".
    struct Case {
        const char *str, *expression, *replaceWith, *options, *expected;
    } cases[] = {
        {"2024-05-03", "(\\d+)-(\\d+)-(\\d+)", "\\3/\\2/\\1", "", "03/05/2024"},
        {"a-b", "-", "\\\\", "", "a\\b"},
        {"ab", "(a)b", "<\\0|\\1>", "", "<ab|a>"},
        {"ab", "(a)", "\\12", "", "a2b"},
        {"aAa", "a", "-", "i", "---"},
        {"a\nb", "a.b", "x", "", "x"},
        {"abc", "", "-", "", "-a-b-c-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScriptReplaceRegex(QString::fromUtf8(c.str), QString::fromUtf8(c.expression),
                                     QString::fromUtf8(c.replaceWith), QString::fromUtf8(c.options)),
                  QString::fromUtf8(c.expected))
            << c.str << " " << c.expression << " " << c.replaceWith;
}

// Script integers are 64 bits: an exponent beyond 32 bits keeps its size.
TEST(ImportScriptPower, ExponentsOfEverySize)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits and give 1 instead of infinity.
    // 2^32 + 1 is odd, so -1 must keep its sign. The smallest qint64 has no positive counterpart
    // in 64 bits, so the exponent cannot simply be negated; being even, it gives 1.
    struct Case {
        double value;
        qint64 exponent;
        double expected;
    } cases[] = {
        {2, 10, 1024},
        {2, -2, 0.25},
        {5, 0, 1},
        {2, 4294967296LL, inf},
        {0.5, 4294967296LL, 0},
        {-1, 4294967297LL, -1},
        {2, std::numeric_limits<qint64>::max(), inf},
        {-1, std::numeric_limits<qint64>::min(), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScriptPower(c.value, c.exponent), c.expected) << c.value << "^" << c.exponent;
    // Zero to a negative power is refused with an exception. Cut to 32 bits, this exponent would
    // be 0 and the error would be missed.
    EXPECT_THROW(ScriptPower(0, -4294967296LL), EImporterException);
}

// Without an OnReload callback, reload returns False and the script continues. With one, the zone
// name must match exactly, unlike field and level names.
TEST_F(ImportScriptApi, ReloadFindsTheZoneByItsExactNameAndMakesItCurrent)
{
    EXPECT_EQ(run(QStringLiteral("begin if not reload('Header', 1) then log('no callback'); end.")),
              QString());
    QList<int> serials;
    imp.OnReload = [&](TImporter *, TImpZone *zone, int serial) {
        serials << serial;
        return zone == header;
    };
    EXPECT_EQ(run(QStringLiteral("begin\n"
                                 "  if not reload('header', 2) then log('case matters');\n"
                                 "  if reload('Header', 3) then log(GetString('distributor') + 'reloaded');\n"
                                 "end.")),
              QString());
    // Only serial 3 arrives, so the misspelt zone was rejected before the callback was called.
    // After the success the header is current, both for the rest of the script and in the context
    // afterwards.
    EXPECT_EQ(serials, QList<int>{3});
    EXPECT_EQ(context.zone, header);
    EXPECT_EQ(log, QStringList({QStringLiteral("L:no callback"), QStringLiteral("L:case matters"),
                                QStringLiteral("L:reloaded")}));
}

// Shows how far each control routine reaches: AbortThisLine drops the record, abortzone
// invalidates one zone, AbortWholeFile flags the file and Fatal flags the run.
TEST_F(ImportScriptApi, RunControlChangesTheStateOfTheRun)
{
    int resaved = 0;
    // Counts only calls made for the detail zone, so the first script, run with the header
    // current, leaves it at 0.
    imp.OnResave = [&](TImporter *, TImpZone *zone) { resaved += zone == detail; };
    imp.Status().ReportLine(12);
    header->isopen = detail->isopen = true;
    field(header, QStringLiteral("distributor"))->Value = Variant(QStringLiteral("D"));
    field(detail, QStringLiteral("qty"))->Value = Variant(5);
    sales->Serial = 9;
    sales->LastSerialPosted = 8;
    context.zone = header;
    // AbortThisLine marks both the current header and the detail zone below it. The qty of 5 moves
    // to OldValue and Value becomes Null, and the level's serial steps back from 9 to 8. The 12 in
    // the log is the line reported above.
    EXPECT_EQ(run(QStringLiteral("begin resave; AbortThisLine; debug('dbg'); end.")), QString());
    EXPECT_EQ(resaved, 0);
    EXPECT_TRUE(header->IgnoreCurrentRec);
    EXPECT_TRUE(detail->IgnoreCurrentRec);
    EXPECT_TRUE(field(detail, QStringLiteral("qty"))->Value.isNull());
    EXPECT_EQ(field(detail, QStringLiteral("qty"))->OldValue, Variant(5));
    EXPECT_EQ(sales->Serial, 8);
    EXPECT_EQ(log,
              QStringList({QStringLiteral("D:* sales.codeAbortThisLine (Line=12)"),
                           QStringLiteral("D:Serial-- 8 [codeAbortThisLine]"), QStringLiteral("D:dbg")}));

    // The second half starts from an empty log, with the detail zone current and valid again.
    log.clear();
    context.zone = detail;
    detail->isvalid = true;
    field(detail, QStringLiteral("qty"))->Value = Variant(6);
    // abortzone clears isvalid but keeps the qty of 6, in contrast to AbortThisLine.
    // AbortWholeFile sets AbortFile and the last error without raising the fatal flag.
    EXPECT_EQ(run(QStringLiteral("begin resave; abortzone; AbortWholeFile('bad file'); end.")), QString());
    EXPECT_EQ(resaved, 1);
    EXPECT_FALSE(detail->isvalid);
    EXPECT_EQ(field(detail, QStringLiteral("qty"))->Value, Variant(6));
    EXPECT_TRUE(imp.RunState().AbortFile);
    EXPECT_FALSE(imp.Status().FatalError());
    EXPECT_EQ(imp.Status().status_lasterror(), QStringLiteral("bad file"));
    // Fatal only records the error; it does not interrupt the script, so the statement after it
    // still logs.
    EXPECT_EQ(run(QStringLiteral("begin Fatal('stop'); log('the script goes on'); end.")), QString());
    EXPECT_TRUE(imp.Status().FatalError());
    EXPECT_EQ(log, QStringList({QStringLiteral("D:* Detail.AbortZone"), QStringLiteral("L:bad file"),
                                QStringLiteral("L:stop"), QStringLiteral("L:the script goes on")}));
}

TEST_F(ImportScriptApi, FileScriptsWithoutAZoneReadNothingAndChangeNoRecord)
{
    context.zone = nullptr;
    EXPECT_EQ(run(QStringLiteral("begin\n"
                                 "  log('[' + GetString('title') + ']' + GetString('%filename'));\n"
                                 "  if IsNull('qty') then log('no zone');\n"
                                 "  AbortThisLine; abortzone; resave;\n"
                                 "  title := 'x'; log(title);\n"
                                 "  PutString('title', 'y');\n"
                                 "end.")),
              QStringLiteral("codePutString: title not found at Main.6:3"));
    EXPECT_EQ(log, QStringList({QStringLiteral("L:[]statement.csv"), QStringLiteral("L:no zone"),
                                QStringLiteral("L:x")}));
}

// Table names are case-sensitive and keys are not: 'countries' is not found, while 'fr' and 'Fr'
// both reach FR. A missing key gives Null, but a missing table gives -1 and a log line.
TEST_F(ImportScriptApi, LookupTables)
{
    EXPECT_EQ(run(QStringLiteral(
                  "var v: Variant;\n"
                  "begin\n"
                  "  log(IntToStr(lookup_count('Countries')) + ' ' + IntToStr(lookup_count('countries')));\n"
                  "  if Lookup_HasKey('Countries', 'fr') then log(Lookup_Get('Countries', 'Fr'));\n"
                  "  v := Lookup_Get('Countries', 'XX');\n"
                  "  if VarIsNull(v) then log('missing key is Null');\n"
                  "  v := Lookup_Get('Nope', 'XX');\n"
                  "  log(VarToStr(v));\n"
                  "  log(Lookup_GetKey('Countries', 1) + '|' + Lookup_GetKey('Countries', 2) + '|');\n"
                  "  Lookup_Set('Countries', 'fr', 'FRANCE');\n"
                  "  Lookup_Set('Countries', 'DE', 49);\n"
                  "  lookup_dump('Countries');\n"
                  "  lookup_clear('Countries');\n"
                  "  lookup_dump('Countries');\n"
                  "  Lookup_GetKey('Countries', -1);\n"
                  "end.")),
              QStringLiteral("List index out of bounds (-1) at Main.15:3"));
    // The "not found" line precedes "2 -1" because the arguments are evaluated before the outer
    // log call. Setting 'fr' updates the entry in place and keeps its spelling FR, and the number
    // 49 is accepted in a String table.
    EXPECT_EQ(log,
              QStringList({QStringLiteral("L:codeLookup_Count: Lookup table countries not found"),
                           QStringLiteral("L:2 -1"), QStringLiteral("L:France"),
                           QStringLiteral("L:missing key is Null"),
                           QStringLiteral("L:codeLookup_Get: Lookup table Nope not found"),
                           QStringLiteral("L:-1"), QStringLiteral("L:BE||"), QStringLiteral("L:FR = FRANCE"),
                           QStringLiteral("L:BE=Belgium = Belgique"), QStringLiteral("L:DE = 49"),
                           QStringLiteral("L:Lookup table Countries is empty")}));
    // Position 2 is past the end and gives an empty key plus this message to the user. Position -1
    // sends no message but ends the script with an error.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Lookup_GetKey hors limite : [Countries] 2 (max=1)")});
}

// 4294967296 cut to 32 bits would be 0, a valid position, and return FR. The full number must
// reach both the range check and the message.
TEST_F(ImportScriptApi, LookupKeyPositionBeyond32BitsIsOutOfRange)
{
    EXPECT_EQ(run(QStringLiteral("begin log('[' + Lookup_GetKey('Countries', 4294967296) + ']'); end.")),
              QString());
    EXPECT_EQ(log, QStringList{QStringLiteral("L:[]")});
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Lookup_GetKey hors limite : [Countries] 4294967296 (max=1)")});
}

TEST_F(ImportScriptApi, CompileErrorsNameTheLineAndShowIt)
{
    try {
        imp.CompileScript(QStringLiteral("la zone Detail.OnPost"),
                          QStringLiteral("var s: String;\r\nbegin\r\n  s := GetStrng('title');\r\nend."));
        FAIL() << "compiled";
    } catch (const EImporterException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Erreur de compilation pour la zone Detail.OnPost\r\n"
                                 "3: Unknown identifier 'GetStrng' :   s := GetStrng('title');\r\n"));
    }
}

// Each compiled script is passed to the hook before its body is resolved; otherwise Distributor
// would be rejected or taken for the field. Here the routine wins over the field variable of the
// same name, which is Null.
TEST_F(ImportScriptApi, TheHostHookAddsRoutinesAndValueTravelsToCodeHelpers)
{
    imp.OnAddCode = [](TImporter *, TImpCompiledScript *script) {
        // The cast relies on SetUp having installed ImportScriptCompiler, whose scripts are
        // ImportCompiledScript objects.
        static_cast<ImportCompiledScript *>(script)->environment().addRoutine(
            QStringLiteral("function Distributor: String;"), [](script::ScriptCall &c) {
                c.result = script::ScriptValue::fromString(QStringLiteral("Idol"));
            });
    };
    context.helperValue = Variant(QStringLiteral(" 12 "));
    // `value` reads and writes context.helperValue: " 12 " is trimmed and appended to "Idol",
    // giving "Idol12".
    EXPECT_EQ(run(QStringLiteral("begin value := Distributor + Trim(value); end.")), QString());
    EXPECT_EQ(context.helperValue, Variant(QStringLiteral("Idol12")));
    context.helperValue = Variant::null();
    EXPECT_EQ(run(QStringLiteral("begin if VarIsNull(value) then log('Null value'); end.")), QString());
    EXPECT_TRUE(context.helperValue.isNull());
}
