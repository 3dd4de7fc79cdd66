/*
 * Drives the SQL editor end to end on a scratch database: the main window's action opens the query
 * window, a query is saved, found again in the catalogue, then run from the keyboard. The
 * connected TDM comes first, because the registration and the main window both take it. The run
 * ends through the event loop, so the test pumps events while it waits.
 */
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/TFMain.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "sqladmin/ui/SqlAdminRegistration.h"
#include "sqladmin/ui/SqlEditor.h"
#include "sqladmin/ui/TFqelQueryEditor.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelmo;

TEST(QueryCatalogueAction, SqlEditorOpensTheCatalogueThatSavesListsAndRuns)
{
    ZELMO_REQUIRE_PG();
    test::prepareTestEnvironment();
    test::RecordingInteraction interaction;
    test::ScratchDatabase database(test::schemaTemplate());
    test::ProgramFolder folder;
    StartupValues values = test::startupValuesFor(folder);
    TDM dm(values, interaction);
    dm.DMCreate(test::argumentsFor(database.name()));
    ASSERT_TRUE(dm.isConnected());
    sqladmin::registerSqlAdmin(dm);
    TFMain main(dm);
    main.show();
    QAction *action = main.action(QStringLiteral("bSQLEditor"));
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    auto *w = main.mdiArea()->findWindow<sqladmin::TFqelQueryEditor>();
    ASSERT_TRUE(w) << interaction.messages.join('\n').toStdString();
    QStringList types;
    for (const auto &t : w->types())
        types << t.first;
    // Skips the first five types: the list must end with exactly these five, in this order.
    EXPECT_EQ(types.mid(5),
              QStringList({"lu_idtitre", "lu_idsupport", "lu_idcontrat", "lu_idprojet", "lu_idtags"}));

    const QString name = QStringLiteral("action_") + database.name();
    const QString saved = sqladmin::userQueriesFolder() + QLatin1Char('/') + name + QStringLiteral(".sql");
    // Takes the place of the file dialog. It answers a bare name; the save must add the folder and
    // ".sql" to reach the path in saved.
    w->askFileName = [&](const QString &, const QString &, const QString &) { return name; };
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 42 AS reponse"));
    w->sqlEditor()->document()->setModified(true);
    w->infoEdit(QStringLiteral("Nom"))->setText(name);
    ASSERT_TRUE(w->SaveQuery());
    EXPECT_TRUE(QFile::exists(saved));
    bool listed = false;
    for (const auto &r : w->catalogue())
        listed = listed || (r.name == name && r.filename == saved);
    EXPECT_TRUE(listed);

    // Attached before the key press, so that an early end is counted too.
    QSignalSpy ended(w, &sqladmin::TFqelQueryEditor::runEnded);
    w->sqlEditor()->setFocus();
    QTest::keyClick(w->sqlEditor(), Qt::Key_E, Qt::ControlModifier);
    QElapsedTimer t;
    t.start();
    // Gives up after 10 seconds; the checks below then report the run that did not end.
    while (w->isExecuting() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(50);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(w->statusText(), QStringLiteral("1 résultat(s)"));
    // The file lies outside the scratch database, so dropping that would not remove it.
    QFile::remove(saved);
    w->close();
}
