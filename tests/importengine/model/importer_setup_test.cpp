/*
 * Builds small importers in memory and checks the rules their model keeps: unique names, values
 * passed to host variables, zone validity, record closing, field lookup and script errors. Tests
 * that need zones first add a level and field definitions through the importer, then attach zones
 * and zone fields by hand with addZone and addField. Those helpers set run state such as found
 * headers directly, so validity and lookups can be tried without reading a document. Expected
 * refusals go through messageOf, which turns the exception into its text for comparison.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/ModelLookups.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/TImporterRunState.h"
#include "tests/support/RecordingInteraction.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// Only EImporterException is turned into text; another exception type escapes and fails the test.
// When f raises nothing, the marker string comes back, so a missing error shows up as a readable
// mismatch.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EImporterException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A zone with fields at the given columns, all with header patterns found.
TImpZone *addZone(TImporter &imp, TImpLevel *level, const QString &name)
{
    auto z = std::make_unique<TImpZone>();
    z->fname = name;
    z->fLevel = level;
    z->fImporter = &imp;
    z->fZoneType = ztData;
    // The raw pointer is taken before the move because z gives up the zone in the next statement.
    // The importer's list owns it from then on, so the returned pointer must not be deleted or
    // outlive imp.
    TImpZone *zone = z.get();
    imp.Zones.Add(std::move(z));
    return zone;
}

// The field starts in a state that passes the validity checks: header found and fStart equal to
// the original column. Tests then spoil one property at a time, for example fStart = -1. The zone
// owns the field; def is only pointed to.
TImpZoneField *addField(TImpZone *zone, TImpFieldDef *def, int start)
{
    auto f = std::make_unique<TImpZoneField>();
    f->fZone = zone;
    f->fFieldDef = def;
    f->fOriginalStart = start;
    f->fStart = start;
    f->ghfound = true;
    TImpZoneField *field = f.get();
    zone->fFields.Add(std::move(f));
    return field;
}

} // namespace

TEST(ImporterSetup, FreshImporterHasLevelNoneAndTheCurrentLineGlobal)
{
    TImporter imp;
    ASSERT_EQ(imp.Levels.Count(), 1);
    EXPECT_EQ(imp.Levels.GetItem(0)->fname, QStringLiteral("none"));
    ASSERT_EQ(imp.GlobalFields.Count(), 1);
    TImpGlobalField *line = imp.GlobalFields.findByName(QStringLiteral("CurrentLineNumber"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->IsVariant);
    // One report must be visible in two places: the status object and the built-in global field
    // both give 41.
    imp.Status().ReportLine(41);
    EXPECT_EQ(line->GetValue().toInt(), 41);
    EXPECT_EQ(imp.Status().currligne(), 41);
    EXPECT_EQ(imp.MaxHeader, 20);
    EXPECT_EQ(imp.Engine, eeFileRead);
    EXPECT_EQ(imp.xlsEngine, eeCx);
    EXPECT_EQ(imp.Encoding, QStringLiteral("UTF8"));
    EXPECT_TRUE(imp.csvDelim.isNull());

    EXPECT_EQ(messageOf([&] { imp.AddLevel(nullptr, QStringLiteral("none")); }),
              QStringLiteral("Le niveau \"none\" existe déjà"));
    TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
    EXPECT_EQ(imp.Levels.FindLevel(QStringLiteral("sales")), sales);
    // Level names are compared with their case, unlike field names, which are lowered when stored.
    EXPECT_EQ(imp.Levels.FindLevel(QStringLiteral("Sales")), nullptr);
}

TEST(ImporterSetup, FieldDefinitionsAndGlobalsAreStoredInLowerCaseAndUnique)
{
    TImporter imp;
    TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
    int hostField = 0;
    // The link remembers the pointer's type: asking for int gives &hostField back, asking for
    // double gives null instead of a wrongly typed pointer. The declared iftString does not have
    // to match the host's int.
    TImpFieldDef *title = imp.AddFieldDef(sales, QStringLiteral("Title"), iftString, &hostField, 50);
    EXPECT_EQ(title->fname, QStringLiteral("title"));
    EXPECT_EQ(title->fMaxLength, 50);
    EXPECT_TRUE(title->IsStorable());
    EXPECT_EQ(title->fFieldLink.get<int>(), &hostField); // the host gets back what it gave
    EXPECT_EQ(title->fFieldLink.get<double>(), nullptr);
    // "Title" was stored as "title", so this second name collides with it. The count checked next
    // shows that the refused definition left nothing behind.
    EXPECT_EQ(messageOf([&] { imp.AddFieldDef(sales, QStringLiteral("title"), iftString, nullptr, 0); }),
              QStringLiteral("Champ title dupliqué"));
    EXPECT_EQ(imp.FieldDefs.Count(), 1);
    // Here the target is given by name instead of by pointer; it lands in fFieldName with its
    // spelling kept, and that is enough to make the field storable.
    TImpFieldDef *byName =
        imp.AddFieldDef(sales, QStringLiteral("Qty"), iftInteger, QStringLiteral("quantite"), 0);
    EXPECT_EQ(byName->fFieldName, QStringLiteral("quantite"));
    EXPECT_TRUE(byName->IsStorable());

    // Assign copies the definition's name but leaves the target's own fFieldName alone, and a null
    // source changes nothing.
    TImpFieldDef copy;
    copy.fFieldName = QStringLiteral("kept");
    copy.Assign(title);
    EXPECT_EQ(copy.fname, QStringLiteral("title"));
    EXPECT_EQ(copy.fFieldName, QStringLiteral("kept"));
    copy.Assign(nullptr);
    EXPECT_EQ(copy.fname, QStringLiteral("title"));

    // Registering a global gives the host's empty Variant a starting type taken from the field
    // type. Two are not obvious: iftFloat gives Currency and iftDate gives Integer.
    Variant vText, vInt, vFloat, vBool, vDate;
    imp.AddGlobalField(QStringLiteral("Devise"), iftString, &vText);
    imp.AddGlobalField(QStringLiteral("n"), iftInteger, &vInt);
    imp.AddGlobalField(QStringLiteral("taux"), iftFloat, &vFloat);
    imp.AddGlobalField(QStringLiteral("flag"), iftBoolean, &vBool);
    imp.AddGlobalField(QStringLiteral("d"), iftDate, &vDate);
    EXPECT_EQ(vText.type(), Variant::Type::Text);
    EXPECT_EQ(vInt.type(), Variant::Type::Integer);
    EXPECT_EQ(vFloat.type(), Variant::Type::Currency);
    EXPECT_EQ(vBool.type(), Variant::Type::Boolean);
    EXPECT_EQ(vDate.type(), Variant::Type::Integer);
    // Typed host variables are reset on registration too, so the earlier "old" and 12.0 are lost.
    QString typed = QStringLiteral("old");
    double typedDate = 12.0;
    imp.AddGlobalField(QStringLiteral("t"), iftString, &typed);
    imp.AddGlobalField(QStringLiteral("td"), iftDate, &typedDate);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(typedDate, 0.0);
    EXPECT_EQ(messageOf([&] { imp.AddGlobalField(QStringLiteral("DEVISE"), iftString, &vText); }),
              QStringLiteral("Champ global devise dupliqué"));
    imp.GlobalFields.findByName(QStringLiteral("td"))->SetValue(Variant::fromDate(45000));
    EXPECT_EQ(typedDate, 45000.0);
    int count = 5;
    // The host's int is written through with conversion: it drops from 5 to 0 on registration,
    // then the text "12" arrives as the number 12.
    TImpGlobalField *typedCount =
        imp.AddGlobalField(QStringLiteral("count"), iftInteger, TImpHostVariable(&count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(typedCount->IsVariant);
    typedCount->SetValue(Variant(QStringLiteral("12")));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(typedCount->GetValue().toInt(), 12);
}

TEST(ImporterSetup, LookupTablesKeepOneEntryPerKeyWhateverTheCase)
{
    TImpLookupTable t(QStringLiteral("pays"), iftString);
    t.SetValue(QStringLiteral("abc"), Variant(QStringLiteral("first")));
    // A key differing only in case replaces the value but keeps the first spelling, so three
    // SetValue calls leave two entries and key 0 is still "abc". Accented letters fold as well.
    t.SetValue(QStringLiteral("ABC"), Variant(QStringLiteral("second")));
    t.SetValue(QStringLiteral("Été"), Variant(QStringLiteral("summer")));
    EXPECT_EQ(t.GetCount(), 2);
    EXPECT_EQ(t.GetValue(QStringLiteral("aBc")).toString(), QStringLiteral("second"));
    EXPECT_EQ(t.GetKey(0), QStringLiteral("abc"));
    EXPECT_EQ(t.GetValue(QStringLiteral("éTÉ")).toString(), QStringLiteral("summer"));
    EXPECT_TRUE(t.GetValue(QStringLiteral("absent")).isNull());
    EXPECT_EQ(t.IndexOf(QStringLiteral("absent")), -1);
    t.Clear();
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(ImporterSetup, ZoneValidity)
{
    TImporter imp;
    TImpLevel *none = imp.Levels.FindLevel(QStringLiteral("none"));
    TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
    TImpFieldDef *a = imp.AddFieldDef(sales, QStringLiteral("a"), iftString, nullptr, 0);
    TImpFieldDef *b = imp.AddFieldDef(sales, QStringLiteral("b"), iftString, nullptr, 0);
    QStringList log;
    imp.OnLog = [&](TImporter *, const QString &m, bool, int) { log << m; };

    TImpZone *z0 = addZone(imp, none, QStringLiteral("z0"));
    z0->ComputeValidity();
    EXPECT_TRUE(z0->isvalid) << "level none is valid even without column";

    TImpZone *zeros = addZone(imp, sales, QStringLiteral("zeros"));
    // Column 0 does not count as a column, so a zone whose only field sits there stays invalid
    // although the zone itself has a start.
    zeros->fStart = 1;
    addField(zeros, a, 0);
    zeros->ComputeValidity();
    EXPECT_FALSE(zeros->isvalid) << "no field with a column";

    TImpZone *ok = addZone(imp, sales, QStringLiteral("ok"));
    ok->fStart = 1;
    addField(ok, a, 2);
    TImpZoneField *opt = addField(ok, b, 3);
    opt->Optional = true;
    opt->ghfound = false;
    ok->ComputeValidity();
    EXPECT_TRUE(ok->isvalid) << "an optional field without its header does not count";
    // Nothing else changes: the same missing header that was ignored while the field was optional
    // now invalidates the zone.
    opt->Optional = false;
    ok->ComputeValidity();
    EXPECT_FALSE(ok->isvalid);
    opt->ghfound = true;
    opt->fStart = -1;
    ok->ComputeValidity();
    EXPECT_FALSE(ok->isvalid) << "unresolved column";
    opt->fStart = 3;
    // Once the zone has a header pattern, its own ghfound counts too; addZone leaves that unset,
    // so validity returns only when it is set below.
    ok->fghregex = QStringLiteral("^Ventes");
    ok->ComputeValidity();
    EXPECT_FALSE(ok->isvalid) << "zone header not found";
    ok->ghfound = true;
    ok->ComputeValidity();
    EXPECT_TRUE(ok->isvalid);
    imp.RunState().AbortTab = true;
    ok->ComputeValidity();
    EXPECT_FALSE(ok->isvalid);
    imp.RunState().AbortTab = false;

    // The field has its header and column 3, so its presence now excludes the zone. ZoneIsExcluded
    // stays set across calls, which is why the second ComputeValidity adds no log line; a reset
    // for a new tab clears it.
    opt->fExcludeZone = true;
    ok->ComputeValidity();
    EXPECT_FALSE(ok->isvalid);
    EXPECT_TRUE(ok->ZoneIsExcluded);
    ok->ComputeValidity();
    EXPECT_EQ(log, QStringList{QStringLiteral("Zone ok : le champ b exclut la zone")}) << "logged once";
    ok->ResetRunTimeData(ireNewTab);
    EXPECT_FALSE(ok->ZoneIsExcluded);
    EXPECT_TRUE(ok->ZoneIsActive);
}

TEST(ImporterSetup, CloseRecordMovesValuesUnlessKept)
{
    TImporter imp;
    TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
    TImpZone *z = addZone(imp, sales, QStringLiteral("z"));
    TImpZoneField *t = addField(z, imp.AddFieldDef(sales, QStringLiteral("t"), iftString, nullptr, 0), 1);
    TImpZoneField *n = addField(z, imp.AddFieldDef(sales, QStringLiteral("n"), iftInteger, nullptr, 0), 2);
    z->ResetRunTimeData(ireNewFile);
    EXPECT_TRUE(t->Value.isNull());
    t->Value = Variant(QStringLiteral("abc"));
    n->Value = Variant(5);
    z->isopen = true;
    // With true, the record is closed but its values stay in place. With false, Value moves to
    // OldValue and becomes Null, and a non-empty value also goes to LastNonEmptyValue.
    z->CloseRecord(true);
    EXPECT_FALSE(z->isopen);
    EXPECT_EQ(t->Value.toString(), QStringLiteral("abc"));
    z->CloseRecord(false);
    EXPECT_TRUE(t->Value.isNull());
    EXPECT_EQ(t->OldValue.toString(), QStringLiteral("abc"));
    EXPECT_EQ(n->LastNonEmptyValue.toInt(), 5);
    // On this second move t holds empty text and n is already Null, so OldValue follows t while
    // both LastNonEmptyValue entries keep "abc" and 5.
    t->Value = Variant(QString());
    z->CloseRecord(false);
    EXPECT_EQ(t->OldValue.toString(), QString());
    EXPECT_EQ(t->LastNonEmptyValue.toString(), QStringLiteral("abc")) << "empty text is not kept";
    EXPECT_EQ(n->LastNonEmptyValue.toInt(), 5) << "Null is not kept";
}

TEST(ImporterSetup, FieldLookupsFollowParentsAndLevels)
{
    TImporter imp;
    TImpLevel *head = imp.AddLevel(nullptr, QStringLiteral("head"));
    TImpLevel *sales = imp.AddLevel(head, QStringLiteral("sales"));
    EXPECT_EQ(FindLevelField(imp, sales, QStringLiteral("x")), nullptr) << "level without zones";
    TImpFieldDef *period = imp.AddFieldDef(head, QStringLiteral("period"), iftString, nullptr, 0);
    TImpFieldDef *qty = imp.AddFieldDef(sales, QStringLiteral("qty"), iftInteger, nullptr, 0);
    TImpZone *hz = addZone(imp, head, QStringLiteral("h"));
    TImpZoneField *periodField = addField(hz, period, 1);
    TImpZone *sz = addZone(imp, sales, QStringLiteral("s"));
    // The parent link is what makes "period" reachable from the sales zone, which has only "qty"
    // itself.
    sz->fParent = hz;
    TImpZoneField *qtyField = addField(sz, qty, 2);

    EXPECT_EQ(FindZoneField(sz, QStringLiteral("qty")), qtyField);
    EXPECT_EQ(FindZoneField(sz, QStringLiteral("period")), periodField);
    EXPECT_EQ(FindZoneField(sz, QStringLiteral("PERIOD")), nullptr) << "exact comparison";
    EXPECT_EQ(FindLevelField(imp, sales, QStringLiteral("qty")), qtyField);
    EXPECT_EQ(FindLevelField(imp, sales, QStringLiteral("period")), periodField);
    // FindFieldByName and FindZoneByName ignore case, whereas FindZoneField above does not.
    EXPECT_EQ(sz->FindFieldByName(QStringLiteral("QTY")), qtyField);
    EXPECT_EQ(imp.Zones.FindZoneByName(QStringLiteral("S")), sz);

    // A parent loop cannot hang the search.
    hz->fParent = sz;
    EXPECT_EQ(FindZoneField(sz, QStringLiteral("nothing")), nullptr);

    // The cut is at the first dot: ".a.b" gives an empty name and "a.b". Without a dot the second
    // part is empty.
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("qty.old")),
              std::make_pair(QStringLiteral("qty"), QStringLiteral("old")));
    EXPECT_EQ(SplitQualifiedName(QStringLiteral("qty")), std::make_pair(QStringLiteral("qty"), QString()));
    EXPECT_EQ(SplitQualifiedName(QStringLiteral(".a.b")), std::make_pair(QString(), QStringLiteral("a.b")));
}

namespace
{

class FailingCompiler : public TImpScriptCompiler
{
public:
    TImpScriptCompileResult Compile(TImporter &, const QString &, const QString &) override
    {
        TImpScriptCompileResult r;
        r.messages = {{2, QStringLiteral("Identifier expected")},
                      {9, QStringLiteral("Unexpected end of file")}};
        return r;
    }
};

} // namespace

TEST(ImporterSetup, CompileErrorsQuoteTheScriptLine)
{
    TImporter imp;
    // No compiler has been set yet, and the script is still stored with its source.
    TImpCompiledScript *stored = imp.CompileScript(QStringLiteral("BOF"), QStringLiteral("begin end."));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Source, QStringLiteral("begin end."));

    imp.setScriptCompiler(std::make_shared<FailingCompiler>());
    EXPECT_EQ(messageOf([&] {
                  imp.CompileScript(QStringLiteral("la zone V.OnPost"),
                                    QStringLiteral("begin\r\n  x := ;\r\nend."));
              }),
              QStringLiteral("Erreur de compilation pour la zone V.OnPost\r\n"
                             "2: Identifier expected :   x := ;\r\n"
                             "9: Unexpected end of file\r\n"));
}
