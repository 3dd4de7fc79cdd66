// The statement document laid out from hand-made data sets: the release
// footer rule, reserves and SDRM lines, contract totals, unit prices, the
// summary's shares and the pages each option brings.
#include "royaltystatements/statement/StatementDocument.h"

#include "appcore/services/Translations.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Builds statement documents from data made in memory and looks at the texts and page orientations
// of the layout, without a database or a PDF. A test takes sample() and request(), changes a few
// fields, calls buildStatementDocument with plain() as translator, and searches the texts returned
// page by page. Neighbouring cells are reached by their distance from a known label, so the order
// of the texts matters as much as their content. This helper needs valid number text, since the
// parsed result is dereferenced unchecked.
Money m(const char *text)
{
    return *Money::parse(text);
}

// Stands in as translator and returns the default text of a token, so the labels expected below
// are English and do not depend on a translations table.
QString plain(const QString &token)
{
    return Translations::defaultTextOf(token);
}

// Names are derived from the uid, so a release can be found by "REF-S1". The distribution type and
// the price of 10 are the same for all lines, and the units count in full unless a test changes
// them.
StatementSalesLine line(const char *uid, qint64 qte, const char *taux, const char *brutad, int type = 1)
{
    StatementSalesLine l;
    l.uniqueobjectid = QString::fromLatin1(uid);
    l.refsupport = QStringLiteral("REF-") + l.uniqueobjectid;
    l.nomsupport = QStringLiteral("Album ") + l.uniqueobjectid;
    l.typedistrib = QStringLiteral("Streaming");
    l.qte = qte;
    l.qtenotignored = qte;
    l.taux = m(taux);
    l.brutad = m(brutad);
    l.prixu = m("10");
    l.idtypedistributeur = type;
    return l;
}

// One contract with one project, whose visible lines are worth 10 + 5 + 4 = 19. The two reserve
// rates differ on purpose, and the category amounts of 30 and 10 give shares of 75 % and 25 %.
// Expected values in several tests rest on these numbers.
StatementData sample()
{
    StatementData d;
    d.payee.nom = QStringLiteral("O'Brien");
    d.company.nom = QStringLiteral("Label One");
    StatementContract k;
    k.idcontrat = 5;
    k.nom = QStringLiteral("K5");
    k.pctretours = m("10");
    k.pctretourssupcourts = m("20");
    k.retours = m("3");
    k.ppr = m("1.5");
    StatementProject p;
    p.id = 1;
    p.nom = QStringLiteral("P1");
    p.interprete = QStringLiteral("Artist");
    // S1: one line, no SDRM rate: no footer. S2: two lines, one hidden at 0.005 %: footer.
    // S3: one line of type 44 with units: its units do not count, so no footer even with an SDRM rate.
    p.lines = {line("S1", 10, "10", "10"), line("S2", 5, "10", "5"), line("S2", 7, "0.005", "0.0035"),
               line("S3", 4, "10", "4", 44)};
    p.lines[1].retours = m("0.5");
    k.projects.push_back(p);
    d.contracts.push_back(k);
    StatementCategoryRow c;
    c.projet = QStringLiteral("P1");
    c.montant[1] = m("30");
    c.montant[0] = m("10");
    d.categories.push_back(c);
    return d;
}

// Leaves out the summary and the periods, so the texts found come from the settlement and detail
// pages.
StatementRequest request()
{
    StatementRequest q;
    q.showSummary = false;
    q.viewPeriods = false;
    q.subtitle = QStringLiteral("T1");
    return q;
}

// Joins the pages in order, so an index found here can be followed by an offset to the next cells.
QStringList allTexts(const report::ReportDocument &doc)
{
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        out << doc.pageTexts(p);
    return out;
}

// Looks for the needle inside the texts, whereas contains() on the list asks for a whole text to
// be equal. Absence is better checked with this one, as it also finds the needle within a longer
// cell.
bool has(const QStringList &texts, const QString &needle)
{
    for (const QString &t : texts)
        if (t.contains(needle))
            return true;
    return false;
}

} // namespace

TEST(StatementDocumentTest, ReleaseFooterReservesAndContractTotal)
{
    const QStringList t = allTexts(buildStatementDocument(sample(), request(), plain));
    EXPECT_FALSE(has(t, QStringLiteral("Total support/titre REF-S1")));
    EXPECT_TRUE(has(t, QStringLiteral("Total support/titre REF-S2")));
    EXPECT_FALSE(has(t, QStringLiteral("Total support/titre REF-S3")));
    // The hidden line prints nothing.
    EXPECT_FALSE(has(t, QStringLiteral("0,0035")));
    // Both rates appear because those of the sample differ; with equal rates the next test expects
    // just one.
    EXPECT_TRUE(t.contains(QStringLiteral("Reserves held (10,00% / 20,00%)")));
    EXPECT_TRUE(t.contains(QStringLiteral("Reserves released")));
    // 19 − 3 + 1.5
    const qsizetype total = t.indexOf(QStringLiteral("Contract total"));
    ASSERT_GE(total, 0);
    // The amount is the text laid out directly after its label.
    EXPECT_EQ(t[total + 1], QStringLiteral("17,50 €"));
    // The detail foot quotes the payee's name with its quote doubled.
    EXPECT_TRUE(has(t, QStringLiteral("'O''Brien'")));
    EXPECT_TRUE(has(t, QStringLiteral("Streaming")));
}

TEST(StatementDocumentTest, SdrmLinesAndReleaseFooterWithARate)
{
    StatementData d = sample();
    d.contracts[0].tauxsdrmfr = m("1");
    // Equal to the other reserve rate, which shortens the label to a single percentage. The
    // contract's own wording then takes the place of "Reserves held".
    d.contracts[0].pctretourssupcourts = m("10");
    d.contracts[0].libelleprovisions = QStringLiteral("Provisions");
    // Keyed by the uniqueobjectid of the release. The base of 1000 at the contract's 1 % gives the
    // deduction of 10.00.
    d.sdrm.insert(QStringLiteral("S1"), StatementSdrmBase{m("1000"), Money()});
    const QStringList t = allTexts(buildStatementDocument(d, request(), plain));
    // One line with units and an SDRM rate: the footer shows.
    EXPECT_TRUE(has(t, QStringLiteral("Total support/titre REF-S1")));
    // Units of distributor types 43 to 50 do not count for the rule.
    EXPECT_FALSE(has(t, QStringLiteral("Total support/titre REF-S3")));
    EXPECT_TRUE(t.contains(QStringLiteral("Cotisation SDRM France : 1 000,00 x 1,00 %")));
    EXPECT_TRUE(t.contains(QStringLiteral("-10,00 €")));
    EXPECT_TRUE(t.contains(QStringLiteral("Provisions (10,00 %)")));
    const qsizetype total = t.indexOf(QStringLiteral("Contract total"));
    ASSERT_GE(total, 0);
    // 19 - 3 + 1.5 as before, less the 10 of the SDRM line.
    EXPECT_EQ(t[total + 1], QStringLiteral("7,50 €"));
}

TEST(StatementDocumentTest, PagesFollowTheOptionsAndTheSummaryShares)
{
    StatementRequest q = request();
    // Writes the page sequence as letters, in the notation the PDF tests use, so both levels can
    // be compared.
    auto kinds = [](const report::ReportDocument &doc) {
        QString k;
        for (const report::ReportPage &p : doc.pages)
            k += p.orientation == QPageLayout::Landscape ? QLatin1Char('L') : QLatin1Char('P');
        return k;
    };
    EXPECT_EQ(kinds(buildStatementDocument(sample(), q, plain)), QStringLiteral("PL"));
    q.showSummary = true;
    q.viewPeriods = true;
    const report::ReportDocument doc = buildStatementDocument(sample(), q, plain);
    EXPECT_EQ(kinds(doc), QStringLiteral("PLPL"));
    // Index 1 is the summary, the landscape page directly after the settlement.
    const QStringList summary = doc.pageTexts(1);
    // 30 and 10 out of 40.
    EXPECT_TRUE(summary.contains(QStringLiteral("75,00 %")));
    EXPECT_TRUE(summary.contains(QStringLiteral("25,00 %")));
    EXPECT_TRUE(summary.contains(QStringLiteral("40,00")));
}

// Type tokens carry a "_DT_" prefix that must not reach the page; a token without it is its own
// default text.
TEST(StatementDocumentTest, DefaultTextOfDistributorTypeTokens)
{
    EXPECT_EQ(Translations::defaultTextOf(QStringLiteral("_DT_Streaming")), QStringLiteral("Streaming"));
    EXPECT_EQ(Translations::defaultTextOf(QStringLiteral("Contract total")),
              QStringLiteral("Contract total"));
}

TEST(StatementDocumentTest, UnitPricesAmountDigitsAndDateColumnFollowModeAndConfig)
{
    struct Case {
        const char *mode;
        int baseprix;
        bool only2digits;
        const char *unitPrice; // empty: blank cell
        const char *amount;
    };
    // The line's price is 10. Code 1 multiplies it by tauxgsdrm, 10 x 1.5 = 15, and code 3 by
    // tauxpdetail, 10 x 2 = 20. Code 2 has no price in compact mode, but in detailed mode shows
    // the amount over the units, 10 / 4 = 2.5. The two-digit setting shortens the amount due and
    // leaves the unit price at four digits.
    const Case cases[] = {
        {"Compact", 0, false, "10,0000 €", "5,0000 €"},   {"Compact", 1, false, "15,0000 €", "5,0000 €"},
        {"Compact", 3, false, "20,0000 €", "5,0000 €"},   {"Compact", 2, false, "", "5,0000 €"},
        {"Détaillé", 2, false, "2,5000 €", "5,0000 €"},   {"Détaillé", 1, true, "15,0000 €", "5,00 €"},
        {"Brouillon", 6, false, "10,0000 €", "5,0000 €"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.baseprix));
        StatementData d = sample();
        d.config.tauxgsdrm = m("1.5");
        d.config.tauxpdetail = m("2");
        d.config.only2digits = c.only2digits;
        StatementSalesLine l = line("S9", 4, "10", "5");
        l.baseprix = c.baseprix;
        l.montant = m("10");
        l.qteinitiale = m("4");
        // Replaces all lines of the project, so the first "Streaming" in the document belongs to
        // this line.
        d.contracts[0].projects[0].lines = {l};
        StatementRequest q = request();
        q.mode = QString::fromUtf8(c.mode);
        const QStringList t = allTexts(buildStatementDocument(d, q, plain));
        const qsizetype at = t.indexOf(QStringLiteral("Streaming")); // the line's "Dist" cell
        // At least 1, because the date cell comes before this one.
        ASSERT_GE(at, 1);
        // Date, Dist, Country, Source, Flags, Channel, PPD, Net, U. price, ..., Amount due
        EXPECT_EQ(t[at + 7], QString::fromUtf8(c.unitPrice));
        EXPECT_EQ(t[at + 13], QString::fromUtf8(c.amount));
    }
}

TEST(StatementDocumentTest, ClosingTextsAndHiddenDates)
{
    StatementData d = sample();
    d.payee.objetdecompte = QStringLiteral("Objet : droits");
    d.config.msgpolitesse = QStringLiteral("Salutations");
    d.config.msgpolitesseEn = QStringLiteral("Regards");
    // Hides the sale date given just below, even in detailed mode, where lines are not merged.
    d.config.hidedateonstatement = true;
    d.contracts[0].projects[0].lines[0].dateorigin = QStringLiteral("02/2024");
    // Something must be due, otherwise neither the closing message nor "Total net" would be
    // printed.
    d.settlementInput.totdu = m("100");
    d.settlementInput.messages.msgdecautres = QStringLiteral("Nous vous réglons");
    StatementRequest q = request();
    q.mode = QStringLiteral("Détaillé");
    q.orderNumber = QStringLiteral("BC-7");
    q.statementDate = QStringLiteral("15/04/2024");
    QStringList t = allTexts(buildStatementDocument(d, q, plain));
    for (const char *s : {"Nous vous réglons", "Objet : droits", "Salutations", "Bon de commande n° BC-7",
                          "Le 15/04/2024", "Total net"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s;
    EXPECT_FALSE(has(t, QStringLiteral("02/2024")));

    // Hand-made data needs both flags: one on the payee, for the texts of the page, and one in the
    // settlement input, for the choice of message. In English the date also loses its "Le".
    d.payee.enanglais = true;
    d.settlementInput.english = true;
    t = allTexts(buildStatementDocument(d, q, plain));
    EXPECT_TRUE(t.contains(QStringLiteral("Regards")));
    EXPECT_TRUE(t.contains(QStringLiteral("15/04/2024")));
}

TEST(StatementDocumentTest, ProjectAndReleaseHeldInPartNameTheirTitles)
{
    StatementData d = sample();
    d.contracts[0].projects[0].titles = QStringLiteral("Aube, T2");
    d.contracts[0].projects[0].lines[0].titles = QStringLiteral("T2");
    // Has no titles set, so neither this project nor its release may print a "Titles" line.
    StatementProject whole;
    whole.id = 2;
    whole.nom = QStringLiteral("P2");
    whole.lines = {line("S4", 1, "10", "1")};
    d.contracts[0].projects.push_back(whole);
    const report::ReportDocument doc = buildStatementDocument(d, request(), plain);
    const QStringList t = allTexts(doc);
    // Compares the complete list, so an extra line from P2, a missing one or a swapped order
    // fails: the project's titles come before those of its release.
    EXPECT_EQ(t.filter(QStringLiteral("Titles :")),
              QStringList({QStringLiteral("Titles : Aube, T2"), QStringLiteral("Titles : T2")}));
    // Under its project's heading, before the project's first release.
    const qsizetype project = t.indexOf(QStringLiteral("Project : P1 - Artist"));
    ASSERT_GE(project, 0);
    EXPECT_EQ(t.indexOf(QStringLiteral("Titles : Aube, T2")), project + 1);
}
