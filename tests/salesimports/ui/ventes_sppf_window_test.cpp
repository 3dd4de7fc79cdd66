/*
 * Plays one working session in the SPPF sales window, opened through its registered main action as
 * the program does. The fixture connects a data module to a test database filled with SPPF sales,
 * registers the actions and provides the MDI area that receives the window. The test analyses two
 * workbooks, follows a line from one grid to the other, edits stored values, exports, fills and
 * reopens. Its steps form a chain: the later ones need the rows, the year and the file names left
 * by the earlier ones.
 */
#include "appcore/data/Dataset.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "salesimports/ui/ImportWindowParts.h"
#include "salesimports/ui/SalesImportsRegistration.h"
#include "salesimports/ui/TFVentesSPPF.h"
#include "tests/salesimports/sppf/SppfTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;
using zelmo::test::namedChild;

namespace
{

// `db.connection` and the data module hold separate connections to the same database, so a value
// read through the former has really been written by the window. `area` is declared last and thus
// destroyed first, taking its windows down while the data module still exists.
struct SppfWindowFixture {
    test::RecordingInteraction interaction;
    QTemporaryDir settingsDir;
    QTemporaryDir workDir;
    test::SchemaConnection db;
    StartupValues values;
    std::unique_ptr<TDM> dm;
    ui::MdiArea area;

    SppfWindowFixture()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // QTemporaryDir::path() has no trailing slash, so one is added. The folder is set before
        // the data module is built from these values.
        values.WorkingDir = workDir.path() + QLatin1Char('/');
        dm = std::make_unique<TDM>(values, interaction);
        dm->PgConnection1().setSettings(test::programSettings(db.database.name()));
        dm->PgConnection1().connect();
        test::loadSppfSales(db.connection);
        registerSalesImports(*dm);
    }

    // Runs the action, then takes whichever sub-window is active. The result is null when the
    // action is not registered, when no sub-window is active or when it holds another type of
    // widget, so callers check it.
    TFVentesSPPF *open()
    {
        const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aVentesSPPF"));
        if (!handler)
            return nullptr;
        (*handler)(area, nullptr);
        QMdiSubWindow *sub = area.activeSubWindow();
        return sub ? qobject_cast<TFVentesSPPF *>(sub->widget()) : nullptr;
    }
};

// Returns the first matching row, or -1 if there is none. A null "ligne" reads as 0 through
// toInt(), so 0 is not a useful number to look for.
int rowWithLigne(const RowSource &rows, int ligne)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, QStringLiteral("ligne")).toInt() == ligne)
            return r;
    return -1;
}

} // namespace

TEST(VentesSppfWindow, AnalyserFillsTheGridsAClickFollowsTheLineAndDeclStaysStored)
{
    ZELMO_REQUIRE_PG();
    SppfWindowFixture p;
    TFVentesSPPF *w = p.open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ventes SPPF"));
    EXPECT_TRUE(namedChild<QCheckBox>(w, "CBOverwrite")->isChecked());
    EXPECT_EQ(namedChild<QSpinBox>(w, "EAnnee")->value(), QDate::currentDate().year() - 1);
    // A second call brings the same window to the front.
    EXPECT_EQ(p.open(), w);

    const SppfFiles files = test::copySppfWorkbooks(p.workDir.path());
    namedChild<FileBox>(w, "ESPPFSupports")->setText(files.supports);
    namedChild<FileBox>(w, "ESPPFTitres")->setText(files.titres);
    // Replaces the default, last year, with a fixed one, so the name of the exported file does not
    // change with the clock.
    namedChild<QSpinBox>(w, "EAnnee")->setValue(2025);
    w->BAnalyserClick();
    EXPECT_TRUE(p.interaction.messages.isEmpty())
        << p.interaction.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->qSupports().rowCount(), 13);
    EXPECT_EQ(w->qSupportsSPPF().rowCount(), 13);
    EXPECT_EQ(w->qTitres().rowCount(), 8);
    EXPECT_EQ(w->qTitresSPPF().rowCount(), 53);
    EXPECT_TRUE(namedChild<QLabel>(w, "LInfo")->text().isEmpty());

    // A program row moves the SPPF grid to its workbook line.
    const int r14 = rowWithLigne(w->qSupports(), 13);
    // `r14` is named after release 14, read back by SQL further down, while 13 is its line in the
    // workbook. A row of -1 must not reach the grid.
    ASSERT_GE(r14, 0);
    namedChild<ui::GridView>(w, "GSupZelmo")->focusSourceRow(r14);
    const int sppfRow = namedChild<ui::GridView>(w, "vSupSPPF")->focusedSourceRow();
    ASSERT_GE(sppfRow, 0);
    // The grids are linked by line number and not by position, so the check reads "ligne" from the
    // row that received the focus.
    EXPECT_EQ(w->qSupportsSPPF().value(sppfRow, QStringLiteral("ligne")).toInt(), 13);

    // Errors and rows left out of the declaration have their styles.
    const int r8 = w->qSupports().rowOfKey(8);
    const int r10 = w->qSupports().rowOfKey(10);
    // Rows are found by release key: 8 is the one in error and 10 the one left out of the
    // declaration.
    EXPECT_EQ(namedChild<ui::GridView>(w, "GSupZelmo")->gridModel()->cellStyle(r8, 0),
              ui::TextStyle::GridError);
    EXPECT_EQ(namedChild<ui::GridView>(w, "GSupZelmo")->gridModel()->cellStyle(r10, 0),
              ui::TextStyle::GridIgnore);

    // A double click opens the card of the row's release.
    int opened = -1;
    registerCardOpener(QStringLiteral("idsupport"), [&opened](int key) { opened = key; });
    emit namedChild<ui::GridView>(w, "GSupZelmo")->cellDoubleClicked(r8, 0);
    // The opener captures the local `opened` by reference, so it is removed before that variable
    // goes out of scope.
    registerCardOpener(QStringLiteral("idsupport"), {});
    EXPECT_EQ(opened, 8);

    // "Décl?" is stored at once.
    ui::GridModel *model = namedChild<ui::GridView>(w, "GSupZelmo")->gridModel();
    const int declColumn = model->columnOf(QStringLiteral("declarsppf"));
    ASSERT_GE(declColumn, 0);
    // The cell may take its value as a check state or as a plain boolean; the second form is tried
    // only if the first is refused.
    EXPECT_TRUE(model->setData(model->index(r14, declColumn), Qt::Unchecked, Qt::CheckStateRole) ||
                model->setData(model->index(r14, declColumn), false, Qt::EditRole));
    // Lets work queued by the edit run before the database is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(
        p.db.connection.selectValue(QStringLiteral("SELECT declarsppf FROM supports WHERE idsupport = 14"))
            .toBool());

    // The titles' SPPF identifier typed in the grid is stored too.
    ui::GridModel *titles = namedChild<ui::GridView>(w, "GTitresZelmo")->gridModel();
    const int t7 = w->qTitres().rowOfKey(7);
    ASSERT_GE(t7, 0);
    EXPECT_TRUE(titles->setData(titles->index(t7, titles->columnOf(QStringLiteral("uniquesppfid"))),
                                QStringLiteral("NEW7"), Qt::EditRole));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.db.connection.selectValue(QStringLiteral("SELECT uniquesppfid FROM titres WHERE idtitre = 7"))
                  .toString(),
              QStringLiteral("NEW7"));

    // Export writes the review workbook into the start-up folder.
    w->bExportClick();
    // Calling back() on an empty list is undefined, so the test stops here if no toast was shown.
    ASSERT_FALSE(p.interaction.toasts.empty());
    EXPECT_EQ(p.interaction.toasts.back().title, QStringLiteral("Déclarations SPPF"));
    EXPECT_TRUE(QFile::exists(p.workDir.filePath(QStringLiteral("Déclarations SPPF - 2025.xlsx"))));

    // Fill, then the final message names the error workbook.
    w->BRemplirClick();
    // value(0) yields an empty string when there is no message, so a missing one fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(p.interaction.messages.value(0),
              QStringLiteral("Des erreurs ont été trouvées, vous pouvez les consulter ici : ") +
                  p.workDir.filePath(QStringLiteral("Erreurs export SPPF.xlsx")));

    // The file names come back with the next window.
    w->parentWidget()->close();
    QCoreApplication::processEvents();
    // The names can only come from the stored settings, since the window that held them was
    // closed; the fixture keeps its settings directory for its whole life.
    TFVentesSPPF *again = p.open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(namedChild<FileBox>(again, "ESPPFSupports")->text(), files.supports);
}
