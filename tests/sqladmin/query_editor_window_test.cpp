/*
 * Drives the query editor window through its methods, key presses and replaceable dialog hooks,
 * then checks the widgets, the catalogue, the files on disk and the results. Each test builds its
 * own fixture, whose connection, program and user folders and recorded interaction the window
 * works on. RequeteToEditors() loads the query model into the widgets and EditorsToRequete() reads
 * them back, so a model changed by hand must be pushed before it is used. Runs end through the
 * event loop: a test starts one, then calls waitForRun() before reading results. Answers to
 * questions are queued before the action that asks.
 */
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/QueryParameters.h"
#include "sqladmin/ui/QueryParamsDialog.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "sqladmin/ui/SqlEditor.h"
#include "tests/sqladmin/query_window_support.h"
#include "tests/support/QStringPrinter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

// Reads the catalogue itself, not the items of the combo box. Comparing the list returned checks
// the number of queries and their order as well as their names.
QStringList chooserNames(const TFqelQueryEditor &w)
{
    QStringList names;
    for (const auto &r : w.catalogue())
        names << r.name;
    return names;
}

} // namespace

TEST(QueryEditorWindow, CreationErrorsAndLookups)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    try {
        // The path has no extension, yet the message must name absent.sql. FAIL() is reached only
        // if open() throws nothing.
        f.open(f.program.filePath(QStringLiteral("absent")));
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Erreur: la requête %1 n'existe pas").arg(f.program.filePath("absent.sql")));
    }
    auto w = f.open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Éditeur de requêtes"));
    w->AddLookup(QStringLiteral("lu_idtitre"), QStringLiteral("Liste des titres"),
                 QStringLiteral("SELECT 1"));
    // The same key declared twice: the first label is kept and the second call is reported through
    // the interaction instead of throwing, which is why the types below still show "Liste des
    // titres".
    w->AddLookup(QStringLiteral("lu_idtitre"), QStringLiteral("Autre"), QStringLiteral("SELECT 2"));
    EXPECT_EQ(f.interaction.messages, QStringList({"Lookup lu_idtitre redeclared, ignored"}));
    // Called once the lookups are declared: the list must hold the five built-in types, then the
    // one lookup that was kept.
    w->PrepareTypesCombo();
    QStringList types;
    for (const auto &t : w->types())
        types << t.first + QLatin1Char('=') + t.second;
    EXPECT_EQ(types, QStringList({"int=Entier", "str=Chaîne", "dat=Date", "dbl=Flottant", "boo=Booléen",
                                  "lu_idtitre=Liste des titres"}));
    // A child of a window that is not shown reports isVisible() as false, so without this the
    // check before F12 would prove nothing and the one after it would fail.
    w->show();
    EXPECT_FALSE(w->editBottom()->isVisible()); // the lower pane is hidden at start
    QTest::keyClick(w->sqlEditor(), Qt::Key_F12);
    EXPECT_TRUE(w->editBottom()->isVisible());
    EXPECT_EQ(w->tabs()->tabPosition(), QTabWidget::South);
    EXPECT_EQ(w->tabs()->tabText(0), QStringLiteral("Résultats"));
    EXPECT_EQ(w->tabs()->tabText(1), QStringLiteral("Pivot"));
    // Other tests reach the design tab by index 2, so a change in the tab order breaks them too.
    EXPECT_EQ(w->tabs()->tabText(2), QStringLiteral("Conception"));
}

TEST(QueryEditorWindow, EditorsAndModelRoundTrip)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    QTest::keyClick(w->sqlEditor(), Qt::Key_F12);
    w->sqlEditor()->setPlainText(QStringLiteral("  \n\nSELECT :a AS a  \n\n"));
    // setPlainText() leaves the document unmodified, so the flag is set by hand to stand for a
    // user's edit.
    w->sqlEditor()->document()->setModified(true);
    EXPECT_TRUE(w->IsQueryModified());
    EXPECT_TRUE(w->saveButton()->isEnabled());
    w->EditorsToRequete();
    // Blank lines before go, and empty lines after; the blanks ending the last line stay.
    EXPECT_EQ(w->requete().FQuery, QStringLiteral("SELECT :a AS a  "));

    // A parameter keeps its value entered last while its name is unchanged.
    TSQLParam *a = w->requete().FParams.Add();
    a->name = QStringLiteral("a");
    a->typ = QStringLiteral("int");
    a->default_ = 15;
    TSQLParam *b = w->requete().FParams.Add();
    b->name = QStringLiteral("b");
    b->typ = QStringLiteral("str");
    b->default_ = QStringLiteral("x");
    // Loading the model into the widgets must not count as an edit: it clears the modified state
    // set above and disables the save button again.
    w->RequeteToEditors();
    EXPECT_FALSE(w->IsQueryModified());
    EXPECT_FALSE(w->saveButton()->isEnabled());
    // Row 1 is the second parameter added and column 0 holds its name. Changing the cell is enough
    // to mark the query as modified.
    w->paramsGrid()->item(1, 0)->setText(QStringLiteral("c"));
    EXPECT_TRUE(w->IsQueryModified());
    w->EditorsToRequete();
    EXPECT_EQ(w->requete().FParams.GetItem(0)->default_.toInt64(), 15);
    // Renamed: only the grid's default text ("x") is left.
    EXPECT_EQ(w->requete().FParams.GetItem(1)->name, QStringLiteral("c"));
    EXPECT_EQ(w->requete().FParams.GetItem(1)->default_.toString(), QStringLiteral("x"));
}

// On a fresh profile the user's catalogue folder does not exist yet: it is
// made before the file dialog opens on it, so the query lands in the
// catalogue. (The dialog falls back on the current folder for a missing one.)
TEST(QueryEditorWindow, AQuerySavedOnAFreshProfileIsListed)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    QTemporaryDir startup;
    // Two levels are missing, "profile" and "Requetes", so creating the folder has to create its
    // parent as well.
    const QString fresh = f.user.filePath(QStringLiteral("profile/Requetes"));
    ASSERT_FALSE(QDir(fresh).exists());
    auto w = f.open(QString(), fresh);
    w->show();
    QTest::keyClick(w->sqlEditor(), Qt::Key_F12);
    QString offered;
    // Takes the place of the file dialog and copies its fallback: the answer lies in the offered
    // folder if that exists, otherwise in `startup`. Recording the folder alone would not show
    // that it had been made in time; the place where first.sql lands does.
    w->askFileName = [&](const QString &, const QString &folder, const QString &) {
        offered = folder;
        return QDir(QDir(folder).exists() ? folder : startup.path()).filePath(QStringLiteral("first"));
    };
    w->sqlEditor()->setFocus();
    QTest::keyClicks(w->sqlEditor(), QStringLiteral("SELECT 1 AS un"));
    w->infoEdit(QStringLiteral("Nom"))->setText(QStringLiteral("Ma première"));
    QTest::keyClick(w->sqlEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(offered, fresh);
    EXPECT_TRUE(QFile::exists(QDir(fresh).filePath(QStringLiteral("first.sql"))));
    EXPECT_FALSE(QFile::exists(startup.filePath(QStringLiteral("first.sql"))));
    EXPECT_EQ(chooserNames(*w), QStringList({"Ma première"}));
    // A new window lists it too.
    w.reset();
    // The first window is destroyed by now, so the name can come only from what was written in the
    // folder.
    EXPECT_EQ(chooserNames(*f.open(QString(), fresh)), QStringList({"Ma première"}));
}

TEST(QueryEditorWindow, SavedQueryIsListedAndCtrlERunsItOnce)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    // Five rows, T1 to T5, which give the status text and the row count expected after the run.
    f.db.connection.execScript(
        QStringLiteral("INSERT INTO titres(nom) SELECT 'T' || g FROM generate_series(1,5) g"));
    auto w = f.open();
    w->show();
    QTest::keyClick(w->sqlEditor(), Qt::Key_F12);
    // A bare name with no folder and no extension: it must become mine.sql in the user folder.
    w->askFileName = [](const QString &, const QString &, const QString &) { return QStringLiteral("mine"); };
    w->sqlEditor()->setFocus();
    QTest::keyClicks(w->sqlEditor(), QStringLiteral("SELECT idtitre, nom FROM titres ORDER BY idtitre"));
    w->infoEdit(QStringLiteral("Nom"))->setText(QStringLiteral("Mes titres"));
    QTest::keyClick(w->sqlEditor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(f.user.filePath(QStringLiteral("mine.sql"))));
    EXPECT_EQ(w->infoEdit(QStringLiteral("Nom du fichier"))->text(), QStringLiteral("mine.sql"));
    EXPECT_EQ(chooserNames(*w), QStringList({"Mes titres"}));
    EXPECT_FALSE(w->saveButton()->isEnabled());
    EXPECT_EQ(w->chooser()->currentText(), QStringLiteral("Mes titres"));

    // The spy is set up before the run starts so that its end cannot be missed.
    QSignalSpy ended(w.get(), &TFqelQueryEditor::runEnded);
    QTest::keyClick(w->sqlEditor(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(w->isExecuting());
    QTest::keyClick(w->sqlEditor(), Qt::Key_E, Qt::ControlModifier); // nothing while running
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    // One end for two key presses: the second press neither started a run nor queued one for
    // later.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(w->statusText(), QStringLiteral("5 résultat(s)"));
    EXPECT_EQ(w->tabs()->currentWidget(), w->results());
    EXPECT_EQ(w->results()->rowCount(), 5);
    EXPECT_TRUE(w->exportButton()->isEnabled());
    // The shortcuts must leave the statement as typed, with no character inserted and no blank
    // changed.
    EXPECT_EQ(w->sqlEditor()->toPlainText(),
              QStringLiteral("SELECT idtitre, nom FROM titres ORDER BY idtitre"));
}

TEST(QueryEditorWindow, RunErrorsAndQuestions)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    // A parameter the statement does not name stops the run before any task.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 1"));
    TSQLParam *p = w->requete().FParams.Add();
    p->name = QStringLiteral("nothere");
    p->typ = QStringLiteral("int");
    w->RequeteToEditors();
    // Set again after RequeteToEditors(), which reloads the widgets from the model, so that the
    // run does not depend on the text the model holds.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 1"));
    // Replaces the parameter dialog. "SELECT 1" names no parameter, so the check must reject
    // 'nothere', and Execute() has to show that error as the status text and as a message instead
    // of letting it out.
    w->askParams = [](TSqlParamList &params, const QString &sql) -> std::optional<db::Params> {
        requireNamedInStatement(statementParamNames(sql), params.GetItem(0)->name);
        return db::Params{};
    };
    w->Execute();
    EXPECT_FALSE(w->isExecuting());
    EXPECT_EQ(w->statusText(), QStringLiteral("Paramètre 'nothere' introuvable"));
    EXPECT_EQ(f.interaction.messages.last(), QStringLiteral("Paramètre 'nothere' introuvable"));

    // Cancelling the dialog starts nothing.
    w->askParams = [](TSqlParamList &, const QString &) -> std::optional<db::Params> { return std::nullopt; };
    w->Execute();
    EXPECT_FALSE(w->isExecuting());

    // A failed statement shows its error as the status text.
    w->requete().FParams.Clear();
    // The hook set above still answers as cancelled. The parameters have to go for this run to
    // start, since with none left there is nothing to ask.
    w->RequeteToEditors();
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT * FROM nowhere"));
    w->Execute();
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    EXPECT_TRUE(w->statusText().contains(QStringLiteral("nowhere")));

    // Choosing another query while the editors hold changes asks first.
    TqelRequete other;
    other.FName = QStringLiteral("Autre");
    other.FQuery = QStringLiteral("SELECT 2");
    other.SaveToFile(f.program.filePath(QStringLiteral("other.sql")));
    // other.sql was written after the window had read its folders, so the catalogue is reloaded.
    // It is the query picked by index 0 below.
    w->LoadQueryCatalogue();
    w->sqlEditor()->document()->setModified(true);
    f.interaction.answers.push_back(Answer::Cancel);
    // QComboBox emits activated() for a choice made by the user and not for setCurrentIndex(), so
    // the signal is emitted by hand. Cancel must keep the edited text; No, further down, drops it
    // and loads "SELECT 2".
    emit w->chooser()->activated(0);
    EXPECT_EQ(f.interaction.questions.size(), 1);
    EXPECT_EQ(w->sqlEditor()->toPlainText(), QStringLiteral("SELECT * FROM nowhere"));
    f.interaction.answers.push_back(Answer::No);
    emit w->chooser()->activated(0);
    EXPECT_EQ(w->sqlEditor()->toPlainText(), QStringLiteral("SELECT 2"));

    // Closing a modified query, answering Yes, then cancelling the file name keeps the window open.
    w->NewQuery();
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 3"));
    w->sqlEditor()->document()->setModified(true);
    // An empty name stands for a cancelled file dialog. The save asked for with Yes then fails,
    // and close() must return false rather than lose the text.
    w->askFileName = [](const QString &, const QString &, const QString &) { return QString(); };
    f.interaction.answers.push_back(Answer::Yes);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // The query is still modified, so closing asks a second time and needs a second answer.
    f.interaction.answers.push_back(Answer::No);
    EXPECT_TRUE(w->close());
}

TEST(QueryEditorWindow, InterruptAndCloseDuringARun)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT pg_sleep(60)"));
    w->Execute();
    ASSERT_TRUE(w->isExecuting());
    EXPECT_EQ(w->statusText(), QStringLiteral("Exécution..."));
    EXPECT_TRUE(w->interruptButton()->isVisibleTo(w.get()));
    EXPECT_FALSE(w->executeButton()->isVisibleTo(w.get()));
    // Leaves the statement time to start on the server, so that Interrupt() has something running
    // to cancel.
    QTest::qWait(200);
    // The fixture's connection answers while pg_sleep is still running, so the run does not hold
    // it.
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT 1")).toInt64(), 1);
    QElapsedTimer t;
    t.start();
    w->Interrupt();
    // Left alone the statement would last 60 seconds, so ending within 2000 ms shows that it was
    // really stopped.
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w, 2000));
    EXPECT_LT(t.elapsed(), 2000);
    // PostgreSQL reports "canceling statement due to user request"; matching "cancel" is enough to
    // tell it from another error.
    EXPECT_TRUE(w->statusText().contains(QStringLiteral("cancel"))) << w->statusText().toStdString();
    EXPECT_NE(w->timeText(), QStringLiteral("00:00.000"));
    EXPECT_TRUE(w->executeButton()->isVisibleTo(w.get()));

    w->Execute();
    ASSERT_TRUE(w->isExecuting());
    t.restart();
    // No answer is queued: closing during a run must succeed without a question. The time measured
    // covers both the close and the destruction of the window, so neither may wait for the 60
    // seconds to pass.
    EXPECT_TRUE(w->close());
    w.reset();
    EXPECT_LT(t.elapsed(), 2000);
    // Looks on the server for a statement left running. This count is itself active while it runs,
    // so the application name has to keep it out for 0 to be reachable; the database name keeps
    // out runs made elsewhere.
    EXPECT_EQ(
        f.db.connection
            .selectValue(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                        "'PgSQLQuery' AND state = 'active' AND datname = current_database()"))
            .toInt64(),
        0);
}

TEST(QueryEditorWindow, SingleQueryModeRunsAtOnce)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    TqelRequete q;
    q.FName = QStringLiteral("Un");
    q.FQuery = QStringLiteral("SELECT 1 AS un");
    // The file name and the query's title "Un" differ on purpose: the window is opened by the file
    // name.
    q.SaveToFile(f.program.filePath(QStringLiteral("ZELMO_un.sql")));
    auto w = f.open(QStringLiteral("ZELMO_un")); // a bare name: a file of the catalogue
    w->show();
    EXPECT_FALSE(w->sqlEditor()->isVisible());
    EXPECT_FALSE(w->chooser()->isVisible());
    EXPECT_FALSE(w->tabs()->isTabVisible(2));
    // Nothing calls Execute() here. The event loop must turn for the run to start by itself; a
    // wait begun too early would find nothing executing and return at once.
    QTest::qWait(50);
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    EXPECT_EQ(w->statusText(), QStringLiteral("1 résultat(s)"));
}

TEST(QueryEditorWindow, StructurePaneListsTables)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    w->LoadTableStructure();
    // Without the recursive flag findItems() searches the top level only, so this finds the
    // table's own item and not a column of the same name.
    const auto found = w->structurePane()->findItems(QStringLiteral("titres"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QStringList columns;
    // Each child holds the column name in its text 0 and the type in its text 1, giving for
    // example "nom:varchar(200)". The checks use contains(), so further columns in the table do
    // not matter.
    for (int i = 0; i < found[0]->childCount(); ++i)
        columns << found[0]->child(i)->text(0) + QLatin1Char(':') + found[0]->child(i)->text(1);
    EXPECT_TRUE(columns.contains(QStringLiteral("nom:varchar(200)"))) << columns.join(',').toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("notes:text")));
}

TEST(QueryEditorWindow, CellBeingTypedIsPostedBeforeSaving)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    QTest::keyClick(w->sqlEditor(), Qt::Key_F12);
    TSQLColumn *c = w->requete().FColumns.Add();
    c->name = QStringLiteral("a");
    c->typ = QStringLiteral("int");
    w->RequeteToEditors();
    QTableWidget *fields = w->fieldsGrid();
    fields->setFocus();
    fields->setCurrentCell(0, 3);
    // Opens the in-place editor of the label cell. Text put there stays in the line edit until it
    // is committed, and nothing here commits it.
    fields->editItem(fields->item(0, 3));
    auto *editor = fields->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Libellé tapé"));
    // Has to commit the open editor before it reads the grid; otherwise the label typed would be
    // missing from the model. The type checked below must come through unchanged.
    w->EditorsToRequete();
    EXPECT_EQ(w->requete().FColumns.GetItem(0)->libelle, QStringLiteral("Libellé tapé"));
    EXPECT_EQ(w->requete().FColumns.GetItem(0)->typ, QStringLiteral("int"));
}

TEST(QueryEditorWindow, KeysAndFileNames)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    QWidget *design = w->tabs()->widget(2);
    w->tabs()->setCurrentWidget(design);
    // Ctrl+Return goes from the editor to the results, and pressed in the results it goes back to
    // the tab shown before, here the design tab.
    QTest::keyClick(w->sqlEditor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w->tabs()->currentWidget(), w->results());
    EXPECT_TRUE(w->sqlEditor()->toPlainText().isEmpty()); // the key is consumed
    QTest::keyClick(w->results(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(w->tabs()->currentWidget(), design);

    // Ctrl+N on a changed query asks first; No empties the editors.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 1"));
    w->sqlEditor()->document()->setModified(true);
    f.interaction.answers.push_back(Answer::Cancel);
    QTest::keyClick(w->sqlEditor(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(w->sqlEditor()->toPlainText(), QStringLiteral("SELECT 1"));
    f.interaction.answers.push_back(Answer::No);
    QTest::keyClick(w->sqlEditor(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(w->sqlEditor()->toPlainText().isEmpty());
    EXPECT_EQ(f.interaction.questions.size(), 2);
    EXPECT_TRUE(
        f.interaction.questions[0].startsWith(QStringLiteral("Attention, la requête a été modifiée.")));

    // A name holding a folder is written there, ".sql" appended when it has no extension.
    QTemporaryDir elsewhere;
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 2"));
    // With a file name already in the field, the save must go through without asking for one: no
    // hook replaces the file dialog in this test.
    w->infoEdit(QStringLiteral("Nom du fichier"))->setText(elsewhere.filePath(QStringLiteral("ailleurs")));
    ASSERT_TRUE(w->SaveQuery());
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("ailleurs.sql"))));
    // The mouse wheel over the chooser changes nothing.
    for (const char *name : {"a", "b"}) {
        TqelRequete q;
        q.FName = QString::fromLatin1(name);
        q.SaveToFile(f.program.filePath(QString::fromLatin1(name) + QStringLiteral(".sql")));
    }
    w->LoadQueryCatalogue();
    w->chooser()->setCurrentIndex(0);
    // A delta of -120 is one notch down, which would take a plain combo box from index 0 to the
    // next entry. That is why two queries are saved and the first one is selected: with a single
    // entry the index could not move anyway.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    const int before = w->chooser()->currentIndex();
    QCoreApplication::sendEvent(w->chooser(), &wheel);
    EXPECT_EQ(w->chooser()->currentIndex(), before);
}

TEST(QueryEditorWindow, AnOfficialQueryIsSavedOverInTheUserFolder)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    TqelRequete q;
    q.FName = QStringLiteral("Officielle");
    q.FQuery = QStringLiteral("SELECT 1");
    const QString shipped = f.program.filePath(QStringLiteral("ZELMO_off.sql"));
    q.SaveToFile(shipped);
    // The expected bytes are taken from the model before the window opens, to compare with the
    // program's file after the save.
    const QByteArray before = q.ToBytes();
    auto w = f.open();
    w->show();
    ASSERT_EQ(w->catalogue().size(), 1u);
    emit w->chooser()->activated(0);
    EXPECT_EQ(w->sqlEditor()->toPlainText(), QStringLiteral("SELECT 1"));
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT 2"));
    ASSERT_TRUE(w->SaveQuery());
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before); // the program's file is left alone
    // The user's copy has the same file name as the program's query and takes its place in the
    // catalogue instead of being listed beside it.
    ASSERT_EQ(w->catalogue().size(), 1u);
    EXPECT_EQ(w->catalogue()[0].filename, f.user.filePath(QStringLiteral("ZELMO_off.sql")));
    // The copy still counts as official although it lies in the user folder.
    EXPECT_TRUE(w->catalogue()[0].IsOfficial);
    EXPECT_EQ(w->chooser()->currentIndex(), 0);
}

TEST(QueryEditorWindow, ParametersAskedBoundAndRememberedBetweenRuns)
{
    ZELMO_REQUIRE_PG();
    test::QueryWindowFixture f;
    auto w = f.open();
    w->show();
    TSQLParam *p = w->requete().FParams.Add();
    p->name = QStringLiteral("n");
    p->typ = QStringLiteral("int");
    p->libelle = QStringLiteral("Nombre");
    p->default_ = 12;
    w->RequeteToEditors();
    // The colons inside the quoted '::text' must not be read as a parameter: the literal has to
    // come back as it is, while :n is bound, so 15 gives 30.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT :n * 2 AS double, '::text' AS lit"));
    QList<int> shown;
    const auto answer = [&](int value, bool ok) {
        // Execute() blocks while the modal dialog is open, so the answer is scheduled beforehand
        // and fires inside the dialog's own event loop. `value` and `ok` are copied because the
        // call to `answer` has returned by then.
        QTimer::singleShot(0, [&shown, value, ok] {
            auto *dialog = qobject_cast<TFQueryParams *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto *spin = dialog->findChild<QSpinBox *>(QStringLiteral("param_n"));
            // The proposed value is noted before it is overwritten, so `shown` lists what each
            // dialog offered and not what was answered.
            shown << spin->value();
            spin->setValue(value);
            ok ? dialog->accept() : dialog->reject();
        });
    };
    answer(15, true);
    w->Execute();
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    EXPECT_EQ(w->results()->result().value(0, 0).toInt64(), 30);
    EXPECT_EQ(w->results()->result().value(0, 1).toString(), QStringLiteral("::text"));
    answer(99, false); // cancelled: no run, the default stays 15
    w->Execute();
    EXPECT_FALSE(w->isExecuting());
    answer(15, true);
    w->Execute();
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    // 12 is the parameter's own default, the first 15 was remembered from the first run, and the
    // second 15 shows that the rejected 99 was not kept.
    EXPECT_EQ(shown, QList<int>({12, 15, 15}));
    // The navigator's refresh runs again with the values bound, asking nothing.
    w->Refresh();
    // No answer is scheduled for this run, so a dialog opened here would be left waiting; the size
    // of `shown` stays at 3.
    ASSERT_TRUE(test::QueryWindowFixture::waitForRun(*w));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(w->results()->result().value(0, 0).toInt64(), 30);
}
