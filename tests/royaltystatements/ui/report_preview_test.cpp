// A statement previewed ("A") in its own window: outline, navigation, find
// and the PDF export, offscreen.
#include "royaltystatements/statement/ProduceStatement.h"
#include "royaltystatements/ui/ReportPreview.h"
#include "royaltystatements/ui/StatementProductionRegistration.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QApplication>
#include <QPrinter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{
// Gives these tests their own suite name; the connection conn comes from the base fixture.
class StatementPreview : public test::LabelUnTest
{
};
} // namespace

TEST_F(StatementPreview, ShowsOutlineNavigatesAndExports)
{
    test::RecordingInteraction interaction;
    // The false makes the setting last for the session and not just for the transaction, so the
    // next statement still sees it. The 3 has to equal options.idCalculation below, since the
    // statement is produced for that calculation.
    conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '3', false)"));
    conn->exec(
        QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
    registerStatementProduction();
    // The producer is called through this hook further down, and calling an empty one would throw,
    // so the test stops here if the registration left nothing.
    ASSERT_TRUE(statementProducer());

    QTemporaryDir dir;
    StatementOptions options;
    options.idCalculation = 3;
    options.exportFolder = dir.path();
    options.subtitle = QStringLiteral("T1 2024");
    options.showSummary = true;
    StatementRow row;
    row.idsociete = 1;
    row.idbeneficiaire = 1;
    // The producer call hands back no window, so the windows open beforehand are noted and the
    // preview is recognised as the ReportPreview that was not among them.
    const auto before = QApplication::topLevelWidgets();
    statementProducer()(*conn, options, row, QLatin1Char('A'));
    ReportPreview *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ReportPreview *>(w); p && !before.contains(w))
            preview = p;
    ASSERT_NE(preview, nullptr);
    // The QPointer turns null when the window is destroyed, which lets the end of the test check
    // for deletion without touching a dangling pointer.
    QPointer<ReportPreview> guard(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isModal());

    QTreeWidget *outline = preview->outline();
    // The settlement, the summary, then one root entry per contract with its projects.
    ASSERT_GE(outline->topLevelItemCount(), 3);
    EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Settlement of account for A"));
    EXPECT_EQ(outline->topLevelItem(1)->text(0), QStringLiteral("Summary for A"));
    QTreeWidgetItem *contract = outline->topLevelItem(2);
    ASSERT_NE(contract, nullptr);
    EXPECT_TRUE(contract->text(0).startsWith(QLatin1String("Contract "))) << contract->text(0).toStdString();
    ASSERT_GT(contract->childCount(), 0);
    EXPECT_TRUE(contract->child(0)->text(0).startsWith(QLatin1String("Project ")));
    EXPECT_GE(outline->width(), 0);

    // Navigation and find.
    preview->showPage(999);
    // Pages count from 0, and a number past the end is brought back to the last page: with 5
    // pages, 999 ends on 4.
    EXPECT_EQ(preview->currentPage(), preview->document().pageCount() - 1);
    preview->showPage(0);
    // The search starts from page 0, and the page check after it shows that a hit also moves the
    // preview to the page where it was found.
    EXPECT_TRUE(preview->findText(QStringLiteral("Contract total")));
    EXPECT_GT(preview->currentPage(), 0);
    EXPECT_FALSE(preview->findText(QStringLiteral("no such text anywhere")));
    preview->setZoom(2);
    EXPECT_DOUBLE_EQ(preview->zoom(), 2);

    // Nothing was written by the preview; its export writes the PDF.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    EXPECT_TRUE(preview->exportPdfTo(pdf));
    EXPECT_EQ(test::pdfPageCount(pdf), preview->document().pageCount());
    preview->close();
    QApplication::processEvents();
    // processEvents does not reliably run deferred deletions outside an event loop, so they are
    // sent explicitly here; without this the guard could still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Both hooks are global and outlive the test, so they are emptied for the tests that follow.
    registerStatementPreview({});
    registerStatementProducer({});
}

TEST_F(StatementPreview, PrintsInThePageSetupChosen)
{
    test::RecordingInteraction interaction;
    conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '3', false)"));
    conn->exec(
        QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
    QTemporaryDir dir;
    StatementOptions options;
    options.exportFolder = dir.path();
    options.showSummary = true;
    options.idCalculation = 3;
    StatementRow row;
    row.idsociete = 1;
    row.idbeneficiaire = 1;
    // Takes the prepared document directly, without the producer or its window, so the pages can
    // be compared with what the printer receives.
    const report::ReportDocument document = PrepareStatement(*conn, options, row).document;
    ReportPreview preview(document, {});
    ASSERT_GT(document.pageCount(), 1);

    // Printed to a file printer: without a page setup each page keeps its own
    // orientation on A4; after one, every page takes the chosen paper.
    const auto printToFile = [&](const QString &name) {
        QPrinter target(QPrinter::HighResolution);
        target.setOutputFormat(QPrinter::PdfFormat);
        target.setOutputFileName(dir.filePath(name));
        // Copies the page setup the preview holds at the time of the call. The lambda thus serves
        // both cases: the only thing that changes between the two files is the setPrintLayout call
        // in between.
        target.setPageLayout(preview.printer().pageLayout());
        preview.printTo(target);
        return dir.filePath(name);
    };
    QString expected;
    // Builds one letter per page in the notation of pdfOrientations, so a document of one upright
    // and two wide pages would read "PLL".
    for (const auto &page : document.pages)
        expected += page.orientation == QPageLayout::Landscape ? QLatin1Char('L') : QLatin1Char('P');
    const QString plain = printToFile(QStringLiteral("plain.pdf"));
    EXPECT_EQ(test::pdfPageCount(plain), document.pageCount());
    EXPECT_EQ(test::pdfOrientations(plain), expected);

    // Letter is 8.5 by 11 inches, which at 72 points an inch and turned to landscape gives the 792
    // x 612 looked for in pdfinfo's output.
    preview.setPrintLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                       QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    const QString chosen = printToFile(QStringLiteral("chosen.pdf"));
    EXPECT_EQ(test::pdfPageCount(chosen), document.pageCount());
    // Repeats L once per page, so a single page left upright fails the comparison.
    EXPECT_EQ(test::pdfOrientations(chosen), QString(document.pageCount(), QLatin1Char('L')));
    EXPECT_TRUE(test::pdfInfo(chosen).contains(QLatin1String("792 x 612"))) << test::pdfInfo(chosen).toStdString();
    EXPECT_TRUE(test::pdfText(chosen).contains(QLatin1String("Contract total")));
    // The recorder would hold any message shown through it, so an empty list means printing
    // reported nothing there.
    EXPECT_TRUE(interaction.messages.isEmpty());
}
