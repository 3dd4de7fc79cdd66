#include "appcore/startup/TDM.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "sqladmin/ui/SqlAdminRegistration.h"
#include "sqladmin/ui/TFRequeteSQL.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

using namespace zelmo;

TEST(SqlConsoleAction, CheckActionsOpenTheConsoleOnTheirQuery)
{
    ZELMO_REQUIRE_PG();
    test::prepareTestEnvironment();
    test::RecordingInteraction interaction;
    test::ScratchDatabase database(test::schemaTemplate());
    ASSERT_EQ(test::loadDemo(database.conninfo()), "");
    test::ProgramFolder folder;
    const QDir shipped(QDir(test::resourcesDir()).filePath(QStringLiteral("Requetes")));
    QDir().mkpath(folder.filePath(QStringLiteral("Requetes")));
    for (const QString &name : shipped.entryList(QDir::Files))
        QFile::copy(shipped.filePath(name), folder.filePath(QStringLiteral("Requetes/") + name));
    StartupValues values = test::startupValuesFor(folder);
    TDM dm(values, interaction);
    dm.DMCreate(test::argumentsFor(database.name()));
    ASSERT_TRUE(dm.isConnected());
    // The demo's titles are shared to 100 %; the first one is given to the
    // old, inactive licence as well.
    dm.PgConnection1().exec(
        QStringLiteral("INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (1, 6, 100)"));
    sqladmin::registerSqlAdmin(dm);
    TFMain main(dm);
    main.show();

    const auto wait = [](sqladmin::TFRequeteSQL &w) {
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        while (w.isExecuting() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The demo's first title has two contracts at 100 each.
    const struct {
        const char *action;
        const char *rows;
    } checks[] = {{"aCheckTitleRatios", "1 ligne(s)"}, {"aCheckTotalSalesByRetailer", " ligne(s)"}};
    for (const auto &check : checks) {
        SCOPED_TRACE(check.action);
        QAction *action = main.action(QString::fromLatin1(check.action));
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        auto *w = main.mdiArea()->findWindow<sqladmin::TFRequeteSQL>();
        ASSERT_TRUE(w) << interaction.messages.join('\n').toStdString();
        EXPECT_TRUE(w->isChild());
        EXPECT_TRUE(w->isSingleQuery());
        wait(*w);
        EXPECT_TRUE(w->panelText(0).endsWith(QString::fromUtf8(check.rows))) << w->panelText(2).toStdString();
        EXPECT_NE(w->panelText(0), QStringLiteral("*erreur*"));
        w->parentWidget()->close();
        QCoreApplication::processEvents();
    }

    // The plain console lists the shipped queries.
    main.action(QStringLiteral("aConsoleSQL"))->trigger();
    auto *console = main.mdiArea()->findWindow<sqladmin::TFRequeteSQL>();
    ASSERT_TRUE(console);
    EXPECT_FALSE(console->isSingleQuery());
    EXPECT_EQ(console->queryList().size(), 2u);
    console->parentWidget()->close();
    QCoreApplication::processEvents();

    // A missing query file raises its message and opens no window.
    QFile::remove(folder.filePath(QStringLiteral("Requetes/ZELMO_check_titleratios.sql")));
    interaction.messages.clear();
    main.action(QStringLiteral("aCheckTitleRatios"))->trigger();
    EXPECT_EQ(main.mdiArea()->findWindow<sqladmin::TFRequeteSQL>(), nullptr);
    EXPECT_EQ(interaction.messages,
              QStringList({"Erreur: la requête ZELMO_check_titleratios.sql n'existe pas"}));
}
