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
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{
class StatementPreview : public test::LabelUnTest
{
};
} // namespace

TEST_F(StatementPreview, ShowsOutlineNavigatesAndExports)
{
    test::RecordingInteraction interaction;
    conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '3', false)"));
    conn->exec(
        QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
    registerStatementProduction();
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
    const auto before = QApplication::topLevelWidgets();
    statementProducer()(*conn, options, row, QLatin1Char('A'));
    ReportPreview *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ReportPreview *>(w); p && !before.contains(w))
            preview = p;
    ASSERT_NE(preview, nullptr);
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
    EXPECT_EQ(preview->currentPage(), preview->document().pageCount() - 1);
    preview->showPage(0);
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    registerStatementPreview({});
    registerStatementProducer({});
}
