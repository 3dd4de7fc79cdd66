#pragma once

// The real main window with every subsystem registered as the program does,
// on a scratch copy of the demo database, in either layout (the parameter:
// tabbed or not).
#include "appcore/db/Connection.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/DataModuleServices.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/main/MainActions.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "entitylists/ui/EntityListsRegistration.h"
#include "importengine/ui/bulkimport/BulkImportAction.h"
#include "royaltystatements/ui/RoyaltyStatementsRegistration.h"
#include "salesimports/ui/SalesImportsRegistration.h"
#include "sqladmin/ui/SqlAdminRegistration.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;

namespace program_test
{

// Lets posted closes and deletions run.
inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Closes whatever modal window an action opens (an update dialog, a file
// dialog, a printed report), as a user who changed their mind.
class ModalCloser
{
public:
    ModalCloser()
    {
        m_timer.setInterval(30);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

class ProgramWindowsBase : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
        database = std::make_unique<test::ScratchDatabase>(test::schemaTemplate());
        ASSERT_EQ(test::loadDemo(database->conninfo()), "");
        // Backups and exports land in a folder of the test's own.
        values = test::startupValuesFor(folder, work.path());
        dm = std::make_unique<TDM>(values, interaction);
        dm->DMCreate(test::argumentsFor(database->name()));
        ASSERT_TRUE(dm->isConnected());
        DM = dm.get();
        installDataModuleServices(*dm);
        // As the program does before it makes its main window.
        importengine::registerBulkImportAction(*dm);
        entitylists::registerEntityLists(*dm);
        salesimports::registerSalesImports(*dm);
        royaltystatements::installRoyaltyStatements(*dm);
        sqladmin::registerSqlAdmin(*dm);
        interaction.defaultAnswer = Answer::No;
        main = std::make_unique<TFMain>(*dm);
        main->resize(1920, 1040); // a full HD screen less its task bar
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        area()->setTabbed(GetParam());
        interaction.messages.clear();
    }
    void TearDown() override
    {
        main.reset();
        DM = nullptr;
    }

    ui::MdiArea *area() const { return main->mdiArea(); }

    // No frame and no tab is left behind.
    void expectNothingLeft(const QString &what)
    {
        settle();
        EXPECT_TRUE(area()->subWindowList().isEmpty())
            << what.toStdString() << " left " << area()->subWindowList().size() << " sub-window(s)";
        if (area()->isTabbed() && area()->tabBar()) {
            EXPECT_EQ(area()->tabBar()->count(), 0) << what.toStdString();
        }
        area()->closeAllSubWindows();
        settle();
    }

    // The window lies inside what the area shows (in tabs it fills it).
    void expectInSight(QMdiSubWindow *sub, const QString &what)
    {
        const QRect shown = area()->viewport()->rect();
        EXPECT_TRUE(shown.contains(sub->geometry()))
            << what.toStdString() << ": " << sub->geometry().x() << "," << sub->geometry().y() << " "
            << sub->geometry().width() << "x" << sub->geometry().height() << " outside " << shown.width()
            << "x" << shown.height();
    }

    QMdiSubWindow *only(const QString &what)
    {
        settle();
        const QList<QMdiSubWindow *> subs = area()->subWindowList();
        EXPECT_EQ(subs.size(), 1) << what.toStdString();
        return subs.isEmpty() ? nullptr : subs.last();
    }

    static QPushButton *button(QWidget *window, const QString &text)
    {
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == text && b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    }

    test::RecordingInteraction interaction;
    test::ProgramFolder folder;
    QTemporaryDir work;
    std::unique_ptr<test::ScratchDatabase> database;
    StartupValues values;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFMain> main;
};

} // namespace program_test
