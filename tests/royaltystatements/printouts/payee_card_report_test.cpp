// The payee card over "Label Un", read from the laid-out pages and its PDF.
#include "appcore/services/ReportOpeners.h"
#include "royaltystatements/printouts/PayeeCardReport.h"
#include "royaltystatements/report/ReportFonts.h"
#include "royaltystatements/report/ReportPdfExport.h"
#include "royaltystatements/ui/ReportPreview.h"
#include "royaltystatements/ui/TFImprimeFicheBenef.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/QStringPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

class PayeeCard : public test::LabelUnTest
{
protected:
    QStringList allTexts(const report::ReportDocument &doc) const
    {
        QStringList all;
        for (int p = 0; p < doc.pageCount(); ++p)
            all += doc.pageTexts(p);
        return all;
    }
    // The texts of the laid-out row that holds `first`, from it on.
    static QStringList rowFrom(const QStringList &texts, const QString &first, int count)
    {
        // indexOf matches a whole text and takes its first occurrence. An absent text gives an
        // empty list, so the comparison in the test fails instead of reading out of range.
        const int i = texts.indexOf(first);
        return i < 0 ? QStringList() : texts.mid(i, count);
    }
};

} // namespace

TEST_F(PayeeCard, PayeeContractsTiersAndChannels)
{
    // Each value set here has a counterpart checked below: two price tiers and the SDRM rates on
    // C1, a channel for a country group, a financial movement on C2, and C2 made inactive.
    conn->execScript(QStringLiteral(
        "UPDATE beneficiaires SET adr1 = '1 rue Haute', issociete = true, email = 'a@example.org' WHERE "
        "idbeneficiaire = 1;"
        "UPDATE contrats SET cp1montantmin = 100, cp1montantmax = 2000, cp1abatpct = 10, cp1maxqte = 500,"
        " cp1maxabatpct = 20, cp1maxabatpt = true, cp2montantmin = 0, cp2montantmax = 50, cp2abatpct = 5,"
        " tauxcotisationsdrmfr = 1.5, tauxcotisationsdrmetr = 0 WHERE idcontrat = 1;"
        "INSERT INTO groupesdepays (idgroupedepays, nom) VALUES (19001, 'Europe');"
        "INSERT INTO canauxvente (idcontrat, idpays, idbaseprix, coeff, libelle, tauxppdmini, tauxppdmaxi)"
        " VALUES (1, 19001, 99, 50, 'Groupe', NULL, 80);"
        "INSERT INTO mvtsfin (idbeneficiaire, idcontrat, montant, isnet, dateope, dateetat, libelle)"
        " VALUES (1, 2, 12.5, false, '2024-03-05', '2024-03-31', 'Avance');"
        "UPDATE contrats SET isactive = false WHERE idcontrat = 2;"));
    const report::ReportDocument doc =
        BuildPayeeCardReport(*conn, 1, QDateTime(QDate(2024, 4, 2), QTime(10, 30)));
    ASSERT_EQ(doc.pageCount(), 4); // the payee, then C1, C2, C3 each on a page
    const QStringList first = doc.pageTexts(0);
    EXPECT_TRUE(first.contains(QStringLiteral("1 rue Haute")));
    EXPECT_TRUE(first.contains(QStringLiteral("a@example.org")));
    EXPECT_EQ(rowFrom(first, QStringLiteral("Avance"), 3),
              (QStringList{QStringLiteral("Avance"), QStringLiteral("12,50 €"), QStringLiteral("C2")}));
    // The operation date is printed with a two-digit year, and it is dateope (5 March), not
    // dateetat (31 March).
    EXPECT_TRUE(first.contains(QStringLiteral("05-03-24")));
    EXPECT_TRUE(first.contains(QStringLiteral("Page 1 / 4")));
    EXPECT_TRUE(first.contains(QStringLiteral(" - Imprimée le 02/04/2024 à 10:30")));

    // "Actif", the first check box of a contract's page, shows the contract's flag.
    const auto actif = [&](int page) {
        // Items are scanned in layout order, so the first check box found on the page is the one
        // that counts. A box placed before "Actif" would change the meaning of this helper.
        for (const report::ReportItem &item : doc.pages[page].items)
            if (const auto *box = std::get_if<report::ReportCheckBox>(&item))
                return box->checked;
        return false;
    };
    // Page 0 is the payee's, so index 1 is C1, still active, and index 2 is C2, switched off by
    // the script above.
    EXPECT_TRUE(actif(1));
    EXPECT_FALSE(actif(2));

    const QStringList c1 = doc.pageTexts(1);
    EXPECT_TRUE(c1.contains(QStringLiteral("C1")));
    // A rate of 1.5 prints as "1,50 %", while a rate of 0 leaves its cell blank.
    EXPECT_EQ(rowFrom(c1, QStringLiteral("Cotisation SDRM FR"), 4),
              (QStringList{QStringLiteral("Cotisation SDRM FR"), QStringLiteral("1,50 %"),
                           QStringLiteral("Cotisation SDRM Etr"), QString()}));
    // Tier 1 in full; tier 2 has no minimum: amount and limits blank, rate shown.
    EXPECT_EQ(rowFrom(c1, QStringLiteral("100,00 € à 2 000,00 €"), 3),
              (QStringList{QStringLiteral("100,00 € à 2 000,00 €"), QStringLiteral("10,00 %"),
                           QStringLiteral("Qté 500  ou  20%  Prix tarif")}));
    // Starts at the limits cell of tier 1 and drops it, which leaves the three cells of tier 2:
    // blank amounts, the rate of 5, blank limits.
    EXPECT_EQ(rowFrom(c1, QStringLiteral("Qté 500  ou  20%  Prix tarif"), 4).mid(1),
              (QStringList{QString(), QStringLiteral("5,00 %"), QString()}));
    // The channel of a country group, its unknown price base and no minimum rate.
    const QStringList group = rowFrom(c1, QStringLiteral("Groupe"), 7);
    ASSERT_EQ(group.size(), 7);
    // The channel's idpays of 19001 equals the key of the inserted group, so the group's name
    // appears, marked as a group.
    EXPECT_EQ(group[2], QStringLiteral("Europe (Groupe)"));
    // Price base 99 has no name to show, so question marks take its place and the row is still
    // printed.
    EXPECT_EQ(group[4], QStringLiteral("???"));
    EXPECT_EQ(group[5], QStringLiteral("50,00 %"));
    // The minimum rate is NULL in the row and prints as zero, next to the maximum of 80.
    EXPECT_EQ(group[6], QStringLiteral("0,00 % - 80,00 %"));
    EXPECT_TRUE(c1.contains(QStringLiteral("Default")));
    EXPECT_TRUE(c1.contains(QStringLiteral("Forfait")));
    EXPECT_TRUE(c1.contains(QStringLiteral("Titres rattachés au contrat")));
    EXPECT_TRUE(c1.contains(QStringLiteral("REF-R1")));
    EXPECT_TRUE(c1.contains(QStringLiteral("50,00 / 100,00")));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("fiche.pdf"));
    report::writeReportPdf(doc, pdf);
    // The file must have as many pages as the laid-out document, so the export neither drops nor
    // splits one.
    EXPECT_EQ(test::pdfInfoField(test::pdfInfo(pdf), QStringLiteral("Pages")), QStringLiteral("4"));
    EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("Fiche de synthèse pour")));
}

namespace
{

// Width of a text in millimetres as the report prints it.
double textWidthMm(const report::ReportText &t)
{
    // The one-pixel image is never drawn on. It only gives the font metrics a device of 72 dots
    // per inch, where one unit is one point, so the result does not depend on the screen.
    QImage points(1, 1, QImage::Format_RGB32);
    points.setDotsPerMeterX(int(72 / 0.0254));
    points.setDotsPerMeterY(int(72 / 0.0254));
    // Turns points into millimetres: 72 points make one inch, or 25.4 mm.
    return QFontMetricsF(report::reportQFont(t.font), &points).horizontalAdvance(t.text) * 25.4 / 72;
}

} // namespace

// The channels table: each check box under its own heading, the PPD range whole and on the page.
TEST_F(PayeeCard, ChannelBoxesSitUnderTheirHeadingsAndThePpdRangeFits)
{
    // Must run before any width is measured, or the metrics could come from a substitute font.
    report::ensureReportFonts();
    // The seven flags alternate, so a box shifted by one column shows the wrong state. Rates of
    // 100 at both ends give a long range text for the width check.
    conn->execScript(QStringLiteral(
        "INSERT INTO canauxvente (idcontrat, coeff, libelle, tauxppdmini, tauxppdmaxi, beneficierpaliers,"
        " franchirpaliers, gererreserves, gerercpubs, gerersupports, gerertitres, gererstream)"
        " VALUES (1, 100, 'Sept cases', 100, 100, true, false, true, false, true, false, true)"));
    const report::ReportDocument doc =
        BuildPayeeCardReport(*conn, 1, QDateTime(QDate(2024, 4, 2), QTime(10, 30)));
    // Index 1 is the page of contract C1, which follows the payee's page.
    const report::ReportPage &page = doc.pages.at(1);
    const QStringList heads{QStringLiteral("BPal"), QStringLiteral("FPal"), QStringLiteral("Rés"),
                            QStringLiteral("Pub"),  QStringLiteral("Sup"),  QStringLiteral("Tit"),
                            QStringLiteral("Str")};
    // Filled in layout order and later paired by index with heads, so the layout has to emit the
    // headings from left to right as listed.
    QList<QRectF> headRects;
    const report::ReportText *rowText = nullptr;
    const report::ReportText *ppdHead = nullptr;
    for (const report::ReportItem &item : page.items)
        if (const auto *t = std::get_if<report::ReportText>(&item)) {
            if (heads.contains(t->text))
                headRects << t->rect;
            if (t->text == QStringLiteral("Sept cases"))
                rowText = t;
            if (t->text == QStringLiteral("Taux PPD"))
                ppdHead = t;
        }
    // Catches a missing heading as well as a text that occurs twice, either of which would upset
    // the pairing by index.
    ASSERT_EQ(headRects.size(), heads.size());
    ASSERT_NE(rowText, nullptr);
    ASSERT_NE(ppdHead, nullptr);
    std::vector<report::ReportCheckBox> boxes;
    const report::ReportText *ppd = nullptr;
    for (const report::ReportItem &item : page.items) {
        // Boxes whose centre lies within 2 mm of the height of the "Sept cases" text belong to its
        // row. This leaves out the contract's other boxes and those of other channels.
        if (const auto *box = std::get_if<report::ReportCheckBox>(&item))
            if (std::abs(box->rect.center().y() - rowText->rect.center().y()) < 2)
                boxes.push_back(*box);
        if (const auto *t = std::get_if<report::ReportText>(&item))
            if (t->text == QStringLiteral("100,00 % - 100,00 %"))
                ppd = t;
    }
    // The loop below indexes boxes and headRects with the same counter, so a wrong count has to
    // end the test here.
    ASSERT_EQ(boxes.size(), size_t(heads.size()));
    // Same order as the flag columns in the INSERT above, from beneficierpaliers to gererstream.
    const bool ticked[] = {true, false, true, false, true, false, true};
    for (int i = 0; i < heads.size(); ++i) {
        SCOPED_TRACE(heads[i].toStdString());
        // Both edges must lie inside the heading's rectangle, so a box that merely overlaps its
        // column fails.
        EXPECT_GE(boxes[size_t(i)].rect.left(), headRects[i].left());
        EXPECT_LE(boxes[size_t(i)].rect.right(), headRects[i].right());
        EXPECT_EQ(boxes[size_t(i)].checked, ticked[i]);
    }
    ASSERT_NE(ppd, nullptr);
    // The right limit of the printable area in millimetres: the portrait page width less one
    // margin.
    const double contentRight = report::a4SizeMm(QPageLayout::Portrait).width() - report::kPageMarginMm;
    for (const report::ReportText *t : {ppd, ppdHead}) {
        SCOPED_TRACE(t->text.toStdString());
        // The tiny allowance absorbs floating-point rounding when a cell ends exactly at the
        // margin.
        EXPECT_LE(t->rect.right(), contentRight + 1e-9);
        // The printer keeps 0.6 mm of air on each side of a cell's text.
        EXPECT_LE(textWidthMm(*t) + 1.2, t->rect.width());
    }
    // The PDF to look at, when ZELMO_SCREENSHOT_DIR names a folder.
    if (const QString shots = qEnvironmentVariable("ZELMO_SCREENSHOT_DIR"); !shots.isEmpty())
        report::writeReportPdf(doc, QDir(shots).filePath(QStringLiteral("payee-card-report.pdf")));
}

TEST_F(PayeeCard, PayeeWithoutContractsAndUnknownKey)
{
    // Only the key and the name are set, so the card also has to cope with a payee whose other
    // fields are left to their defaults.
    conn->execScript(QStringLiteral("INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (5, 'Seul');"));
    const report::ReportDocument alone = BuildPayeeCardReport(*conn, 5, QDateTime::currentDateTime());
    ASSERT_EQ(alone.pageCount(), 1);
    EXPECT_TRUE(alone.pageTexts(0).contains(QStringLiteral("Seul")));
    EXPECT_TRUE(alone.pageTexts(0).contains(QStringLiteral("Mouvements financiers")));
    // The sales channels belong to the contract pages, so they must be absent for a payee without
    // contracts.
    EXPECT_FALSE(alone.pageTexts(0).contains(QStringLiteral("Canaux de vente")));

    // An unknown key gives a document with a single page without text, not an exception or a
    // document without pages.
    const report::ReportDocument none = BuildPayeeCardReport(*conn, 404, QDateTime::currentDateTime());
    ASSERT_EQ(none.pageCount(), 1);
    EXPECT_TRUE(none.pageTexts(0).isEmpty());
}

// "Imprimer fiche" reaches the card through the opener the core holds.
TEST_F(PayeeCard, PrinterOpensThePreviewAndFreesTheWindow)
{
    QPointer<TFImprimeFicheBenef> window;
    ReportPreview *preview = nullptr;
    const QString name = QStringLiteral("FicheBeneficiaire");
    // The opener refers to local variables of this test, so it must not stay registered after the
    // test ends.
    registerReportOpener(name, [&](int id) {
        window = new TFImprimeFicheBenef(*conn, QDir::tempPath());
        window->idbeneficiaire = id;
        preview = window->ShowReport();
    });
    const ReportOpener *opener = reportOpener(name);
    ASSERT_NE(opener, nullptr);
    (*opener)(2);
    // Registering an empty function removes the entry. This comes before the next ASSERT, which
    // would leave the test at once on failure and keep an opener that refers to dead locals.
    registerReportOpener(name, {});
    EXPECT_EQ(reportOpener(name), nullptr);
    ASSERT_NE(preview, nullptr);
    // Payee 2 gets three pages: its own, then one for each of two contracts.
    EXPECT_EQ(preview->document().pageCount(), 3);
    preview->close();
    // No event loop runs here, so deferred deletions are delivered by hand, in up to five rounds,
    // until the window is gone.
    for (int i = 0; i < 5 && window; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
