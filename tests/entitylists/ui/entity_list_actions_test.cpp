/*
 * Loads the demo catalogue into a PostgreSQL test database, registers the entity lists against one
 * data module, and then runs seven ribbon handlers on a single MDI area. A table drives the loop:
 * an action name leads to a handler, the handler to the active subwindow, and the subwindow to the
 * list frame whose rows are counted. The sales window takes extra steps, a search before the
 * checks and a grouped, scrolled grid after them. Registration has to come before the first
 * handler lookup, and the card openers are reset at the end because they live outside the test.
 */
#include "appcore/services/CardOpeners.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "entitylists/ui/EntityListsRegistration.h"
#include "entitylists/ui/SalesSearchPanel.h"
#include "entitylists/ui/TFListeVentes.h"
#include "entitylists/ui/TfrmSmartList.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::entitylists;

// Each ribbon action opens its list on the demo database, once; the titles
// and sales lists are photographed when ZELMO_SCREENSHOT_DIR names a folder.
TEST(EntityListActions, EachRibbonActionOpensItsListOnTheDemoDatabase)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    QTemporaryDir settingsDir;
    // The settings path is process-wide and is redirected for both formats before the data module
    // or a window exists, so the lists start from an empty temporary folder and not from the
    // user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    test::SchemaConnection db;
    ASSERT_EQ(test::loadDemo(db.database.conninfo()), "");
    // Forty more sales lines per title beside the demo's own: enough to scroll a grouped list.
    db.connection.exec(QStringLiteral(
        "INSERT INTO ventes (idtitre, idpays, iddistributeur, datevente, qte, ppd, montant) "
        "SELECT idtitre, (SELECT min(idpays) FROM pays), (SELECT min(iddistributeur) FROM distributeurs), "
        "'2024-03-31', 10 * idtitre, 0.7, 7 * idtitre FROM titres, generate_series(1, 40)"));
    StartupValues values;
    QTemporaryDir workDir;
    values.WorkingDir = workDir.path() + QLatin1Char('/');
    TDM dm(values, interaction);
    dm.PgConnection1().setSettings(test::programSettings(db.database.name()));
    dm.PgConnection1().connect();
    registerEntityLists(dm);
    // Declared after the data module, so the area and any window still in it are destroyed before
    // the module.
    ui::MdiArea area;
    area.resize(1200, 700);
    area.show();

    // Empty when the variable is not set, which turns off both kinds of picture below.
    const QString shots = qEnvironmentVariable("ZELMO_SCREENSHOT_DIR");
    // A null screenshot means the list is checked but not photographed. Class names carry their
    // namespaces because they are compared with the meta-object's name.
    const struct {
        const char *action;
        const char *className;
        const char *caption;
        const char *screenshot;
    } lists[] = {
        {"aListeTitres", "zelmo::entitylists::TFListeTitres", "Liste des titres", "titles-list.png"},
        {"aListeSupports", "zelmo::entitylists::TFListeSupports", "Liste des supports", nullptr},
        {"aListeAD", "zelmo::entitylists::TFListeAd", "Liste des ayants droit", nullptr},
        {"aListeProjets", "zelmo::entitylists::TFListeProjets", "Liste des projets", nullptr},
        {"AListeContrats", "zelmo::entitylists::TFListeContrats", "Liste des contrats", nullptr},
        {"aListeBenef", "zelmo::entitylists::TFListeBeneficiaires", "Liste des bénéficiaires", nullptr},
        {"aListeVentes", "zelmo::entitylists::TFListeVentes", "Liste des ventes", "sales-list.png"},
    };
    for (const auto &l : lists) {
        const ui::MainActionHandler *handler = ui::mainActionHandler(QString::fromLatin1(l.action));
        ASSERT_NE(handler, nullptr) << l.action;
        (*handler)(area, nullptr);
        QMdiSubWindow *sub = area.activeSubWindow();
        ASSERT_NE(sub, nullptr) << l.action;
        auto *w = qobject_cast<EntityListWindow *>(sub->widget());
        ASSERT_NE(w, nullptr) << l.action;
        EXPECT_STREQ(w->metaObject()->className(), l.className);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(l.caption));
        (*handler)(area, nullptr);
        // The handler has now run twice; the second run must bring back the same subwindow and not
        // add another.
        EXPECT_EQ(area.activeSubWindow(), sub) << l.action << ": one window";
        // The sales window needs its search run before the open and row-count checks; the other
        // six are checked just as the handler left them.
        if (auto *sales = qobject_cast<TFListeVentes *>(w))
            test::namedChild<QPushButton>(sales->searchPanel(), "bSearch")->click();
        EXPECT_TRUE(w->frmSmartList1()->isListOpen()) << l.action;
        EXPECT_GT(w->frmSmartList1()->qList().result().rowCount(), 0) << l.action;
        if (l.screenshot && !shots.isEmpty()) {
            sub->showMaximized();
            sub->grab().save(QDir(shots).filePath(QString::fromLatin1(l.screenshot)));
        }
        if (auto *sales = qobject_cast<TFListeVentes *>(w)) {
            // Grouped and scrolled into a group: its row stays above the rows, in a band of its own.
            ui::GridView &grid = *sales->frmSmartList1()->vList();
            // Index 4 is the fifth visible column; its field becomes the only group level.
            grid.setGroupColumns({grid.gridModel()->fieldName(grid.visibleColumns().value(4))});
            QTreeView *view = grid.view();
            // Fetched after the grouping is set, when the top-level rows are groups and the sales
            // lines are their children.
            const QModelIndex firstGroup = view->model()->index(0, 0);
            view->expandAll();
            // Child 2 is scrolled to below, so the first group needs at least three rows.
            ASSERT_GT(view->model()->rowCount(firstGroup), 2);
            // With the third child at the top edge, the group's own row has scrolled out of sight,
            // which is the case the fixed band exists for.
            view->scrollTo(view->model()->index(2, 0, firstGroup), QAbstractItemView::PositionAtTop);
            // Lets pending layout and paint events run before the band is read and photographed.
            QApplication::processEvents();
            // One group level gives one fixed text.
            EXPECT_EQ(grid.fixedGroupTexts().size(), 1);
            if (!shots.isEmpty())
                sub->grab().save(QDir(shots).filePath(QStringLiteral("sales-list-grouped.png")));
            grid.setGroupColumns({});
        }
    }
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('\n')).toStdString();
    area.closeAllSubWindows();
    // The cards registered with the lists must not outlive this test's data module.
    for (const QString &key : cardKeyColumns()) {
        registerCardOpener(key, {});
        registerNewCardOpener(key, {});
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString());
}
