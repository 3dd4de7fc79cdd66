/*
 * Runs the bulk importer the way its action does, against a PostgreSQL schema, and checks what
 * reaches the tables. The importer window is modal, so the first test queues the user's steps on a
 * timer, opens the window, and looks at the stored rows once the call has returned. The second
 * test takes the handler from the main window's action registry and calls it with no connection.
 */
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "importengine/ui/bulkimport/BulkImportAction.h"
#include "importengine/ui/bulkimport/TFBulkImporter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::importengine::TFBulkImporter;

// The importer as the main window's action runs it: the user picks a file
// and imports; "Import done" appears once the rows are committed.
TEST(BulkImportAction, StoresWhatTheUserImports)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::RecordingInteraction interaction;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("isrc,titre\nFRQEL2100001,Un\nFRQEL2100002,Deux\n");
    }
    QString status;
    bool committedBeforeDone = false;
    // RunBulkImporter returns only after the window closes, so the steps are queued before it; the
    // zero delay lets them run inside the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TFBulkImporter *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->SetFileName(path);
        w->EHeaderH->setText(QStringLiteral("1"));
        // With no delimiter given, the importer has to find the comma itself.
        w->EDelim->clear();
        w->bImportClick();
        status = w->LStatus->text();
        // Read before the window closes, so a commit left until closing would give false here.
        committedBeforeDone = !db.connection.inTransaction();
        w->reject();
    });
    importengine::RunBulkImporter(nullptr, db.connection);

    EXPECT_EQ(status, QStringLiteral("Import done, 2 line(s)"));
    EXPECT_TRUE(committedBeforeDone);
    EXPECT_TRUE(interaction.messages.isEmpty());
    EXPECT_EQ(
        db.connection.selectValue(QStringLiteral("SELECT filename FROM imports WHERE type = 'BulkImport'"))
            .toString(),
        path);
    // Joining in rownumber order makes a lost, doubled or swapped row change the text.
    EXPECT_EQ(db.connection
                  .selectValue(QStringLiteral("SELECT string_agg(data::json->>'titre', ',' ORDER BY "
                                              "rownumber) FROM bulkdata"))
                  .toString(),
              QStringLiteral("Un,Deux"));
}

// The main window finds the action's handler; without a connection it says
// so and opens nothing.
TEST(BulkImportAction, RegisteredForTheMainWindow)
{
    test::RecordingInteraction interaction;
    StartupValues values;
    TDM dm(values, interaction);
    importengine::registerBulkImportAction(dm);
    const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aBulkImport"));
    ASSERT_NE(handler, nullptr);
    ui::MdiArea area;
    (*handler)(area, nullptr);
    EXPECT_EQ(interaction.messages, QStringList({"Pas de connexion à la base de données."}));
    // The registry outlives dm, a local of this test, so an empty handler replaces the entry.
    ui::registerMainAction(QStringLiteral("aBulkImport"), {});
}
