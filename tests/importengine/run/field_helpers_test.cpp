/*
 * Checks the helpers that transform a field's value, and the regex test on a cell, by calling
 * ApplyHelpers and MatchCellRegex directly instead of running an import. Each helper test builds a
 * HelperBench, adds helpers to its list, sets them up through the returned reference and then
 * applies the list to a value. Helpers stay in the bench's list and feed one another, so a case
 * that needs a helper alone takes a new bench. The cell test reads a small CSV file through
 * TImporterSource instead.
 */
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/run/FieldHelpers.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace zelmo::importengine::test
{

namespace
{

// One zone with one field whose helpers the tests fill, and a log.
struct HelperBench {
    // The zone points to imp, the field to the zone, and the log callback holds this, so a bench
    // must stay where it was built and not be copied or moved.
    HelperBench()
    {
        zone.fname = QStringLiteral("Ventes");
        zone.fImporter = &imp;
        // Helper texts get this in place of %zg%: a split count of "%zg%" then takes the second
        // part.
        zone.fActiveZoneGroupIdentifier = QStringLiteral("2");
        field.fZone = &zone;
        imp.OnLog = [this](TImporter *, const QString &m, bool, int) { log << m; };
    }
    // The list takes the helper over; the reference lets a test fill in fFind, fReplace and the
    // like before it calls apply.
    TImpHelper &add(impHelpersType type, impHelpersWhen when = hwAfterRead)
    {
        auto h = std::make_unique<TImpHelper>();
        h->fType = type;
        h->fWhen = when;
        h->fParentZoneField = &field;
        return *helpers.GetItem(helpers.Add(std::move(h)));
    }
    Variant apply(const Variant &v, impHelpersWhen when = hwAfterRead)
    {
        return ApplyHelpers(imp, &zone, when, &helpers, v);
    }
    TImporter imp;
    TImpZone zone;
    TImpZoneField field;
    TImpHelperList helpers;
    QStringList log;
};

} // namespace

TEST(FieldHelpers, OnlyTheAskedStageApplies)
{
    HelperBench b;
    b.add(htUpper, hwBeforePost);
    b.add(htTrim, hwAfterRead);
    EXPECT_EQ(b.apply(Variant(QStringLiteral("  abc "))), Variant(QStringLiteral("abc")));
    // Upper-casing leaves é as it is, unlike QString::toUpper, which would give "ABÉ".
    EXPECT_EQ(b.apply(Variant(QStringLiteral("abé")), hwBeforePost), Variant(QStringLiteral("ABé")));
    EXPECT_EQ(b.apply(Variant(QStringLiteral(" x ")), hwNone), Variant(QStringLiteral(" x ")));
}

// Read as decimals, 10.005 lies midway between 10.00 and 10.01 and goes to the even 10.00, where
// rounding half up would give 10.01; 10.015 goes to the even 10.02.
TEST(FieldHelpers, Round2RoundsHalfToEvenAndComesBackAsTheEntryType)
{
    HelperBench b;
    b.add(htRound2);
    EXPECT_EQ(b.apply(Variant(10.005)), Variant(10.0));
    EXPECT_EQ(b.apply(Variant(10.015)), Variant(10.02));
    // Texts are left to the storing step.
    EXPECT_EQ(b.apply(Variant(QStringLiteral("10.005"))), Variant(QStringLiteral("10.005")));
}

// Without a match htRegex returns the input, while htRegexElse returns the else text, except that
// "keep $1" gives the input itself and not "keep x42". An empty replacement deletes the match. The
// replacement "windows_date" reads the number as days since 1899-12-30, so 45000 becomes
// 2023-03-15.
TEST(FieldHelpers, RegexKinds)
{
    struct Case {
        impHelpersType type;
        const char *find, *replace, *elseText, *in, *out;
    } cases[] = {
        {htRegex, "^(\\d\\d)/(\\d\\d)/(\\d{4})$", "$3-$2-$1", "", "15/01/2024", "2024-01-15"},
        {htRegex, "^\\d+$", "windows_date", "", "45000", "2023-03-15"},
        {htRegex, "^-", "", "", "-12,5", "12,5"},
        {htRegex, "x", "y", "", "abc", "abc"},
        {htRegexElse, "^(\\d+)$", "n$1", "AUTRE", "42", "n42"},
        {htRegexElse, "^(\\d+)$", "n$1", "AUTRE", "x42", "AUTRE"},
        {htRegexElse, "^(\\d+)$", "n$1", "keep $1", "x42", "x42"},
        {htRegex, "%zg%", "part%zg%", "", "a%zg%b", "apart2b"},
    };
    for (const Case &c : cases) {
        // A new bench for each row, or the helpers of earlier rows would run first on its input.
        HelperBench b;
        TImpHelper &h = b.add(c.type);
        h.fFind = QString::fromUtf8(c.find);
        h.fReplace = QString::fromUtf8(c.replace);
        h.fReplaceElse = QString::fromUtf8(c.elseText);
        EXPECT_EQ(b.apply(Variant(QString::fromUtf8(c.in))).toString(), QString::fromUtf8(c.out)) << c.in;
    }
}

// The pattern sees "-12.5", the unset replacement removes the sign, and "12.5" is turned back into
// a float because the value came in as one.
TEST(FieldHelpers, RegexOnAFloatWorksOnItsText)
{
    HelperBench b;
    TImpHelper &h = b.add(htRegex);
    h.fFind = QStringLiteral("^-");
    EXPECT_EQ(b.apply(Variant(-12.5)), Variant(12.5));
}

TEST(FieldHelpers, EvalAndRegexEval)
{
    HelperBench b;
    b.add(htEval);
    EXPECT_EQ(b.apply(Variant(QStringLiteral("2*3+1"))), Variant(7.0));
    // An empty text is passed through and not evaluated, so an empty cell raises no script error.
    EXPECT_EQ(b.apply(Variant(QString())), Variant(QString()));
    HelperBench c;
    TImpHelper &h = c.add(htRegexEval);
    h.fFind = QStringLiteral("^(\\d+)x(\\d+)$");
    h.fReplace = QStringLiteral("$1*$2");
    // The replacement first builds "3*4", which is then evaluated. A text that does not match,
    // such as "5" below, is not evaluated and stays a text.
    EXPECT_EQ(c.apply(Variant(QStringLiteral("3x4"))), Variant(12.0));
    EXPECT_EQ(c.apply(Variant(QStringLiteral("5"))), Variant(QStringLiteral("5")));
}

TEST(FieldHelpers, SplitTakesAPartOrFallsBackToTheFirst)
{
    HelperBench b;
    TImpHelper &h = b.add(htSplit);
    h.fSplitChars = QStringLiteral(";");
    // The count is a text, expanded before use and counted from 1: %zg% gives 2, hence " b ",
    // returned trimmed.
    h.fSplitCount = QStringLiteral("%zg%");
    EXPECT_EQ(b.apply(Variant(QStringLiteral("a; b ;c"))), Variant(QStringLiteral("b")));
    // There are three parts, so part 5 gives an empty text until fSplitDefaultTo1 makes it fall
    // back to part 1.
    h.fSplitCount = QStringLiteral("5");
    EXPECT_EQ(b.apply(Variant(QStringLiteral("a; b ;c"))), Variant(QString()));
    h.fSplitDefaultTo1 = true;
    EXPECT_EQ(b.apply(Variant(QStringLiteral(" a ; b ;c"))), Variant(QStringLiteral("a")));
}

TEST(FieldHelpers, LookupMissingKeyIsLoggedAndKeptOnlyWithKeep)
{
    HelperBench b;
    TImpLookupTable table(QStringLiteral("Pays"), iftString);
    table.SetValue(QStringLiteral("France"), Variant(QStringLiteral("FR")));
    TImpHelper &h = b.add(htLookup);
    h.fLookup = &table;
    b.imp.Status().ReportLine(6);
    // Keys are found whatever their case: "FRANCE" finds "France".
    EXPECT_EQ(b.apply(Variant(QStringLiteral("FRANCE"))), Variant(QStringLiteral("FR")));
    EXPECT_TRUE(b.apply(Variant(QStringLiteral("Suisse"))).isNull());
    h.fKeepIfLookupFail = true;
    EXPECT_EQ(b.apply(Variant(QStringLiteral("Suisse"))), Variant(QStringLiteral("Suisse")));
    // Keeping the value does not silence the message: both failed lookups are logged, with the
    // line reported above as prefix.
    ASSERT_EQ(b.log.size(), 2);
    EXPECT_EQ(b.log[1],
              QStringLiteral(
                  "6: Zone Ventes : correspondance non trouvée dans \"Pays\" pour la valeur \"Suisse\""));
}

// Helpers run in the order they were added: "12" becomes "00012", then "00012..". With the pads
// swapped, "12" would already be seven characters long and the left pad would add nothing.
TEST(FieldHelpers, PadConcatAndLog)
{
    HelperBench b;
    TImpHelper &l = b.add(htLeftPad);
    l.fPadChar = QLatin1Char('0');
    l.fPadLength = 5;
    TImpHelper &r = b.add(htRightPad);
    r.fPadChar = QLatin1Char('.');
    r.fPadLength = 7;
    TImpHelper &g = b.add(htLog);
    g.fLogPrefix = QStringLiteral("p:");
    EXPECT_EQ(b.apply(Variant(QStringLiteral("12"))), Variant(QStringLiteral("00012..")));
    EXPECT_EQ(b.log.last(), QStringLiteral("LogHelper: Ventesp:.: 00012.."));

    HelperBench c;
    TImpZoneField other;
    other.Value = Variant(QStringLiteral("B"));
    TImpHelper &h = c.add(htConcat, hwBeforePost);
    h.fSecondZoneField = &other;
    h.fReplace = QStringLiteral("-");
    // The separator goes in only when both sides have text. The second field is read at each call,
    // so changing other.Value is enough for the last case.
    EXPECT_EQ(c.apply(Variant(QString()), hwBeforePost), Variant(QStringLiteral("B")));
    EXPECT_EQ(c.apply(Variant(QStringLiteral("A")), hwBeforePost), Variant(QStringLiteral("A-B")));
    other.Value = Variant(QString());
    EXPECT_EQ(c.apply(Variant(QStringLiteral("A")), hwBeforePost), Variant(QStringLiteral("A")));
}

TEST(FieldHelpers, InvalidPatternStopsWithTheRegexError)
{
    HelperBench b;
    TImpHelper &h = b.add(htRegex);
    // Setting a bad pattern is accepted; the error comes when the helper is applied.
    h.fFind = QStringLiteral("(unclosed");
    EXPECT_THROW(b.apply(Variant(QStringLiteral("x"))), EImporterException);
}

TEST(CellTest, PrefixesAndTrimming)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("  TOTAL general ;;abc\n");
    // Closing flushes the line to disk before the source opens the same path.
    f.close();
    TImporter imp;
    imp.FileType = ftCSV;
    imp.csvDelim = u';';
    TImporterSource src(imp);
    src.OpenSourceFile(path);
    imp.Status().ReportLine(0);
    // Columns count from 1, so column 2 is the empty cell and column 3 holds "abc". An empty regex
    // accepts the empty cell, and a leading "!" negates the test.
    struct Case {
        const char *regex;
        int col;
        bool expected;
    } cases[] = {
        {"", 2, true},           {"!^$", 3, true},
        {"!^$", 2, false},       {"/i/^total", 1, true},
        {"^total", 1, false},    {"^TOTAL general$", 1, true}, // blanks around the cell are not part of it
        {"!/i/^total", 1, true}, // "/i/" stays in the negated pattern, which never matches
        {"b", 3, true},          // found anywhere in the cell
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchCellRegex(src, nullptr, QString::fromUtf8(c.regex), c.col, 0, 0, hwNone, nullptr),
                  c.expected)
            << c.regex << " col " << c.col;
}

} // namespace zelmo::importengine::test
