/*
 * Runs the catalogue import windows as a user would, against a scratch PostgreSQL database, and
 * checks the messages, toasts, row counts and saved settings that result. ProgramWithActions
 * connects a data module and registers the imports; its open() runs a registered action and
 * returns the window it brought up. The tests then fill child widgets found by object name and
 * call the click handlers directly. Interrupting and closing are events queued before the import
 * starts, so they arrive while it is running. The RecordingInteraction is declared before the
 * program in each test and so outlives it.
 */
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "salesimports/ui/SalesImportsRegistration.h"
#include "salesimports/ui/SpreadsheetImportWindows.h"
#include "salesimports/ui/TFImportTitresBelieve.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;
using zelmo::test::namedChild;

namespace
{

// The program as the main window runs the actions: a data module connected
// to a scratch database, the subsystem registered, an MDI area; window
// placements go to a temporary folder.
struct ProgramWithActions {
    // Members are built in this order and destroyed in reverse: the area and its windows go first,
    // then the data module they use, then the database, and the settings folder last. dm also
    // needs values to exist before it.
    QTemporaryDir settingsDir;
    test::SchemaConnection db;
    StartupValues values;
    TDM dm{values};
    ui::MdiArea area;

    ProgramWithActions()
    {
        // setPath affects only QSettings objects created after it, so it has to run before any
        // window can load or save its placement.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // The data module gets its own connection to the database that db created. count() reads
        // through db.connection instead, so it sees only rows the import has committed.
        dm.PgConnection1().setSettings(test::programSettings(db.database.name()));
        dm.PgConnection1().connect();
        registerSalesImports(dm);
    }

    // Returns null when the action name is not registered, when no sub-window is active
    // afterwards, or when the active one holds another type of widget. Callers therefore assert on
    // the result before using it.
    template <class Window> Window *open(const char *action)
    {
        const ui::MainActionHandler *handler = ui::mainActionHandler(QString::fromLatin1(action));
        if (!handler)
            return nullptr;
        (*handler)(area, nullptr);
        QMdiSubWindow *sub = area.activeSubWindow();
        return sub ? qobject_cast<Window *>(sub->widget()) : nullptr;
    }

    // The table name is spliced into the SQL because a name cannot be a bound parameter; pass only
    // fixed names from the test.
    int count(const char *table)
    {
        return db.connection.selectValue(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table))
            .toInt();
    }
};

QString fixture(const char *path)
{
    return test::fixturePath(QStringLiteral("catalogue/") + QString::fromLatin1(path));
}

} // namespace

// All the windows write to one database, so the title counts are running totals: 3 after the Idol
// file, 5 after the titles workbook, 7 after the SPPF one. Moving a step changes the numbers
// expected after it.
TEST(CatalogueImportWindows, EachOpensFromItsRibbonActionAndImportsAFile)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    ProgramWithActions p;

    auto *believe = p.open<TFImportTitresBelieve>("aImportTitresBelieve");
    ASSERT_NE(believe, nullptr);
    EXPECT_EQ(believe->windowTitle(), QStringLiteral("Import des Titres (Believe+IDOL+Universal)"));
    namedChild<FileBox>(believe, "eFileName")->setText(fixture("idol/catalogue.xml"));
    believe->BImportClick();
    // With a file but no format chosen, the click yields this one message. The same window must
    // still be usable for the real run that follows.
    EXPECT_EQ(interaction.messages, QStringList({QStringLiteral("Vous devez choisir un format de fichier")}));
    namedChild<QComboBox>(believe, "cbTypeImport")->setCurrentText(QStringLiteral("Idol"));
    believe->BImportClick();
    EXPECT_EQ(namedChild<QLabel>(believe, "LCount")->text(), QStringLiteral("Import terminé"));
    EXPECT_TRUE(namedChild<QPushButton>(believe, "BImport")->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(believe, "bInterrupt")->isEnabled());
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(interaction.toasts[0].title, QStringLiteral("Import titres Believe/IDOL"));
    EXPECT_EQ(p.count("supports"), 2);
    EXPECT_EQ(p.count("titres"), 3);
    // The same action brings the open window back instead of a second one.
    EXPECT_EQ(p.open<TFImportTitresBelieve>("aImportTitresBelieve"), believe);
    EXPECT_EQ(p.area.subWindowList().size(), 1);
    // The form's parent is its QMdiSubWindow, so this closes the whole window. The file name must
    // then be readable through a new QSettings object.
    believe->parentWidget()->close();
    QSettings settings(QStringLiteral("Qel"), QStringLiteral("Zelmo"));
    EXPECT_EQ(settings.value(QStringLiteral("TFImportTitresBelieve/eFileName")).toString(),
              fixture("idol/catalogue.xml"));

    auto *titres = p.open<TFImportTitres>("aImportTitres");
    ASSERT_NE(titres, nullptr);
    namedChild<FileBox>(titres, "EFilename")->setText(fixture("titres/titres.xlsx"));
    titres->BimportClick();
    EXPECT_EQ(p.count("titres"), 5);

    auto *sppf = p.open<TFImportTitresSppf>("aImportTitresSPPF");
    ASSERT_NE(sppf, nullptr);
    namedChild<FileBox>(sppf, "EFile")->setText(fixture("sppf/sppf.xlsx"));
    sppf->cxButton1Click();
    EXPECT_EQ(p.count("titres"), 7);
    // The recorder still holds the toasts of the earlier imports, so only the last one belongs to
    // this run.
    EXPECT_EQ(interaction.toasts.back().title, QStringLiteral("Import titres SPPF"));

    auto *payees = p.open<TFImportBeneficiaires>("aImportBenefSorvanel");
    ASSERT_NE(payees, nullptr);
    namedChild<FileBox>(payees, "EFile")->setText(fixture("beneficiaires/beneficiaires.xlsx"));
    namedChild<QCheckBox>(payees, "ckSeparerContrats")->setChecked(true);
    payees->cxButton1Click();
    EXPECT_EQ(p.count("artists"), 4);
    EXPECT_EQ(p.count("beneficiaires"), 4);
    EXPECT_EQ(interaction.messages.last(), QStringLiteral("Import terminé"));
}

// "Interrompre" clicked while the catalogue is read commits what was read
// and shows the usual notice.
TEST(CatalogueImportWindows, InterruptCommitsWhatWasRead)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    ProgramWithActions p;
    auto *believe = p.open<TFImportTitresBelieve>("aImportTitresBelieve");
    ASSERT_NE(believe, nullptr);
    namedChild<FileBox>(believe, "eFileName")->setText(fixture("believe_text/catalogue.txt"));
    namedChild<QComboBox>(believe, "cbTypeImport")->setCurrentText(QStringLiteral("Believe"));
    // The first line's events click the button; the next line stops the run.
    QMetaObject::invokeMethod(namedChild<QPushButton>(believe, "bInterrupt"), "click", Qt::QueuedConnection);
    // The queued click can be delivered only when the import processes events inside this call.
    // One title has been read by the time the run stops, hence the 1 in the notice and in the
    // counts.
    believe->BImportClick();
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(
        interaction.toasts[0].text,
        QStringLiteral(
            "Import terminé, titres : 1 nouveau(x), 0 mis à jour\nsupports : 1 nouveau(x), 0 mis à jour"));
    EXPECT_EQ(p.count("titres"), 1);
    EXPECT_EQ(p.count("imports"), 1);
}

// Closing the window while it imports stops the run at its next line,
// commits what was read, and closes the window once the run has ended.
TEST(CatalogueImportWindows, ClosingDuringARunWaitsForItsEnd)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    ProgramWithActions p;
    auto *believe = p.open<TFImportTitresBelieve>("aImportTitresBelieve");
    ASSERT_NE(believe, nullptr);
    // The window is deleted during this test. The QPointer turns null when that happens, whereas
    // believe would be left dangling and must not be used after the run.
    QPointer<TFImportTitresBelieve> alive(believe);
    namedChild<FileBox>(believe, "eFileName")->setText(fixture("believe_text/catalogue.txt"));
    namedChild<QComboBox>(believe, "cbTypeImport")->setCurrentText(QStringLiteral("Believe"));
    QMetaObject::invokeMethod(believe->parentWidget(), "close", Qt::QueuedConnection);
    believe->BImportClick();
    // No event loop is running here to carry out deferred deletions, so they are forced before
    // checking that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(p.area.subWindowList().size(), 0);
    EXPECT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(p.count("titres"), 1);
}
