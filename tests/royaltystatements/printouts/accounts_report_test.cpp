// The accounts report over "Label Un"'s closings, read back from its PDF.
#include "royaltystatements/printouts/AccountsReport.h"
#include "royaltystatements/report/ReportPdfExport.h"
#include "royaltystatements/ui/ReportPreview.h"
#include "royaltystatements/ui/TFImprimeComptes.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/QStringPrinter.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Adds nothing to the base class, whose connection and data it uses. It gives these tests a suite
// name of their own.
class AccountsReport : public test::LabelUnTest
{
};

} // namespace

TEST_F(AccountsReport, OneLinePerClosingArtistlessFirstAndPageCount)
{
    // A third closing of C1 for A, and a contract without artist.
    conn->execScript(QStringLiteral("INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) "
                                  "VALUES (1, 1, 1234.5, '2024-03-31');"
                                  "INSERT INTO contrats (idcontrat, idsociete, numero) VALUES (9, 1, 'SANS');"
                                  "INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) "
                                  "VALUES (2, 9, -7, '2024-03-31');"));
    // A fixed moment with a one-digit hour makes the printed line predictable and shows the zero
    // padding: 09:05.
    const QDateTime at(QDate(2024, 4, 2), QTime(9, 5));
    const report::ReportDocument doc = BuildAccountsReport(*conn, at);
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.pageTexts(0);
    EXPECT_TRUE(texts.contains(QStringLiteral("Solde des comptes")));
    for (const char *h : {"Ayant droit", "Bénéficiaire", "Numéro de contrat", "Solde"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(h))) << h;
    EXPECT_TRUE(texts.contains(QStringLiteral("Solde des comptes au 02/04/2024 à 09:05")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Page 1 sur 1")));

    // The laid-out texts above do not show which cells share a line, so the rows are checked on
    // the text read back from the PDF.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("comptes.pdf"));
    report::writeReportPdf(doc, pdf);
    const QString text = test::pdfText(pdf);
    QStringList lines;
    // Only the lines with an amount hold " €", which drops titles, headings and page numbers.
    // simplified() then reduces the gaps between columns to single spaces.
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral(" €")))
            lines << l.simplified();
    // Two of the six lines come from the rows inserted above: -7 on contract SANS and 1234.5 on
    // C1.
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("B SANS -7,00 €")); // no artist: first, first column empty
    EXPECT_EQ(lines[1], QStringLiteral("Artiste A A C1 -300,00 €"));
    EXPECT_EQ(lines[2], QStringLiteral("Artiste A A C1 -200,00 €"));
    EXPECT_EQ(lines[3], QStringLiteral("Artiste A A C1 1 234,50 €"));
    EXPECT_EQ(lines[4], QStringLiteral("Artiste A B C1 999,99 €"));
}

TEST_F(AccountsReport, ManyLinesTakeTwoPagesWithTheHeadRepeated)
{
    // Adds 70 closings on consecutive days, from 2000-01-02 to 2000-03-11, so that no date repeats
    // and the list outgrows one page.
    conn->execScript(QStringLiteral("INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) "
                                  "SELECT 1, 1, i, DATE '2000-01-01' + i FROM generate_series(1, 70) i;"));
    const report::ReportDocument doc = BuildAccountsReport(*conn, QDateTime::currentDateTime());
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_TRUE(doc.pageTexts(0).contains(QStringLiteral("Page 1 sur 2")));
    EXPECT_TRUE(doc.pageTexts(1).contains(QStringLiteral("Page 2 sur 2")));
    // A column heading on the second page shows that the table's head is printed again there.
    EXPECT_TRUE(doc.pageTexts(1).contains(QStringLiteral("Numéro de contrat")));
}

// The window opens its preview and is freed when the preview closes.
TEST_F(AccountsReport, WindowPreviewsAndIsFreedWithIt)
{
    // No owner deletes the window here: it has to free itself. The QPointer turns null when that
    // happens, which is what the test watches.
    QPointer<TFImprimeComptes> window = new TFImprimeComptes(*conn, QDir::tempPath());
    ReportPreview *preview = window->ShowReport();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowModality(), Qt::ApplicationModal);
    // The window only carries the report and stays hidden; what the user sees is the preview.
    EXPECT_FALSE(window->isVisible());
    preview->close();
    // Deferred deletions normally wait for an event loop, which does not run here, so they are
    // delivered by hand. Several rounds allow for one deletion that posts another.
    for (int i = 0; i < 5 && window; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}
