/*
 * Walks the sales import wizard through its pages against a real database, from the start checks
 * to the finished import. The tests mostly call the same methods as its buttons and then compare
 * state, current page, buttons, messages and stored rows. A pre-import runs inside NextClick and
 * handles events as it goes, so timers set before that call are what interrupts or closes it
 * midway. The data module has a connection of its own, apart from the fixture's: pending lines
 * wait in tmpventes in the wizard's session, and validation turns them into imports and ventes.
 */
#include "../SalesImportTestSupport.h"

#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/services/FilterList.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "salesimports/ui/SalesImportsRegistration.h"
#include "salesimports/ui/TFImportVentes.h"
#include "tests/support/CellTyping.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/TypedDates.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

// The program's folder with the test definition under Filters/, settings
// kept in a folder of the test's own, and a data module on the database.
struct WizardFixture : SalesImportFixture {
    QTemporaryDir program;
    QTemporaryDir settingsDir;
    StartupValues values;
    // Made in the constructor's body, when every member exists, because it takes the interaction
    // declared below it.
    std::unique_ptr<TDM> dm;
    zelmo::test::RecordingInteraction interaction;
    int noSignature = 0;

    WizardFixture()
    {
        // Comes before a window is built, so the wizard neither reads nor changes the real user's
        // settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        QDir(program.path()).mkdir(QStringLiteral("Filters"));
        // The definition is in its folder before the filter list is added to the data module, so
        // the list finds it whenever it reads the folder.
        QFile::copy(definition(), program.filePath(QStringLiteral("Filters/ventes_test.zelmosalesfilter")));
        values.ProgramDir = program.path() + QLatin1Char('/');
        values.DbOwner = zelmo::test::pgServer().user;
        dm = std::make_unique<TDM>(values, interaction);
        // A second session on the same database as db.connection. Each sees what the other has
        // committed, but not its temporary tables.
        dm->PgConnection1().setSettings(zelmo::test::programSettings(db.database.name()));
        dm->PgConnection1().connect();
        dm->addService(std::make_unique<FilterList>(dm->helpers(), dm->values()));
        // This distributor has a default definition but no signature, which is what the fourth
        // start check refuses.
        noSignature =
            db.connection
                .selectValue(QStringLiteral("INSERT INTO distributeurs (nom, filterfilename) VALUES "
                                            "('Aucune signature', 'ventes_test.zelmosalesfilter') "
                                            "RETURNING iddistributeur"))
                .toInt();
    }
    QString definitionInProgram() const
    {
        return program.filePath(QStringLiteral("Filters/ventes_test.zelmosalesfilter"));
    }

    // An unknown name gives index -1, which clears the choice instead of failing.
    static void choose(TFImportVentes &w, const QString &distributor)
    {
        w.EDistributeur->setCurrentIndex(w.EDistributeur->findText(distributor));
    }
    // Fills in what the start checks ask for apart from the files, which each test adds itself.
    // The ASSERT leaves this helper alone, so after a failure the calling test still goes on.
    void ready(TFImportVentes &w)
    {
        ASSERT_TRUE(w.focusFilter(definitionInProgram()));
        choose(w, QStringLiteral("Distrib"));
        w.ESaleDate->setDate(QDate(2024, 3, 31));
    }
};

} // namespace

// The four start checks in their order, then an empty file list.
TEST(TFImportVentes, StartChecksInOrder)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    TFImportVentes w(*t.dm);
    // Clears the focused definition so that the first check has something to refuse.
    w.vFiltres->focusSourceRow(-1);
    w.NextClick();
    t.choose(w, QStringLiteral("Aucune signature")); // its default definition gets the focus
    EXPECT_EQ(w.focusedFilterFile(), t.definitionInProgram());
    // The definition stays focused when the distributor is cleared, so the next click gets as far
    // as the second check.
    w.EDistributeur->setCurrentIndex(-1);
    w.NextClick();
    t.choose(w, QStringLiteral("Aucune signature"));
    // Definition and distributor are set again, so the missing date is now the first thing to stop
    // the wizard.
    w.NextClick();
    w.ESaleDate->setDate(QDate(2024, 3, 31));
    w.NextClick();
    t.choose(w, QStringLiteral("Distrib"));
    w.NextClick();
    // Each click stops at the first check that fails: five clicks leave five messages, in the
    // order of the checks.
    EXPECT_EQ(
        t.interaction.messages,
        QStringList({"Vous devez choisir un filtre", "Vous devez choisir un distributeur",
                     "Vous devez choisir une date de vente",
                     "Le distributeur choisi n'a pas de signature associée", "Aucun fichier à traiter"}));
    EXPECT_EQ(w.ImportState, TFImportVentes::isWelcome);
    EXPECT_EQ(w.pages->currentWidget(), w.pgWelcome);
}

// Dropped folders add their files in name order, each once, without .zip
// and .pdf files; the same path added twice stays one row.
TEST(TFImportVentes, FolderDrops)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    TFImportVentes w(*t.dm);
    QDir root(t.dir.path());
    root.mkpath(QStringLiteral("drop/sub"));
    // The names are out of order and one extension is in capitals, so neither the order of
    // creation nor a case-sensitive filter would pass.
    for (const char *name :
         {"drop/b.csv", "drop/a.csv", "drop/x.ZIP", "drop/y.pdf", "drop/sub/c.csv", "solo.csv"}) {
        QFile f(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // "a.csv" comes from the folder and again by itself, and "solo.csv" is added twice. Six files
    // less the .zip and the .pdf leave four rows.
    w.WMDropFiles({root.filePath("drop"), root.filePath("drop/a.csv"), root.filePath("solo.csv")});
    w.AddFileOrDir(root.filePath("solo.csv"));
    QStringList names;
    for (const SalesImportFile &f : w.files())
        names << root.relativeFilePath(f.Filename);
    // The files of a subfolder follow those of the folder itself.
    EXPECT_EQ(names, QStringList({"drop/a.csv", "drop/b.csv", "drop/sub/c.csv", "solo.csv"}));
    EXPECT_EQ(w.lFilesCount->text(), QStringLiteral("4 fichier(s)"));
    EXPECT_FALSE(w.lFilesEmpty->isVisible());
    // Each file by its name, the whole path on hover.
    QAbstractItemModel *model = w.vFiles->view()->model();
    const int column = w.vFiles->gridModel()->columnOf(QStringLiteral("Filename"));
    const QModelIndex first = model->index(0, column);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("a.csv"));
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), root.filePath("drop/a.csv"));
}

// The whole road: pre-import, report, preview and back, currencies with a
// new rate, validation, finished page; the buttons follow each page.
TEST(TFImportVentes, WholeImport)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    // The amounts are 100 USD and 50 EUR here, then 10 and 5 EUR on the two sheets of the
    // workbook.
    writeCsv(t.path("a.csv"),
             {kHeader, line("FRAAA2400001", 1, 100, "USD"), line("FRAAA2400002", 2, 50, "EUR")});
    writeWorkbook(t.path("b.xlsx"), {{"Ventes", {kHeader, line("FRAAA2400003", 3, 10, "EUR")}},
                                     {"Bonus", {kHeader, line("FRAAA2400004", 4, 5, "EUR")}}});
    TFImportVentes w(*t.dm);
    w.show();
    t.ready(w);
    w.AddFileOrDir(t.path("a.csv"));
    w.AddFileOrDir(t.path("b.xlsx"));
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isPreimported) << w.mLog->toPlainText().toStdString();
    EXPECT_EQ(w.pages->currentWidget(), w.pgCompteRendu);
    EXPECT_TRUE(w.bNext->isEnabled());
    EXPECT_TRUE(w.bJournal->isVisible());
    EXPECT_FALSE(w.bRecommencer->isVisible());
    EXPECT_EQ(w.vtFiles->rowCount(), 2);
    // 100 + 50 + 10 + 5 = 165, added up before any rate is applied.
    EXPECT_EQ(w.gFiles->footerText(QStringLiteral("Montant")), QStringLiteral("165,00"));
    // Focusing the workbook fills the second grid with its sheets, "Ventes" and "Bonus".
    w.gFiles->focusSourceRow(1);
    EXPECT_EQ(w.vtTabs->rowCount(), 2);
    EXPECT_TRUE(w.mLog->toPlainText().contains(QStringLiteral("Fichier: \"%1\"").arg(t.path("a.csv"))));

    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    // A fixed size and a round of events let the layout settle before the picture is taken. The
    // picture is kept beside the test program and not compared with anything.
    w.resize(1000, 700);
    QCoreApplication::processEvents();
    w.grab().save(shots + QStringLiteral("/TFImportVentes-report.png"));

    // The preview is a side step from the report: "Next" is off there, and "Back" returns to the
    // report with its state intact.
    w.PreviewFile(0);
    EXPECT_EQ(w.ImportState, TFImportVentes::isPreview);
    EXPECT_FALSE(w.bNext->isEnabled());
    EXPECT_EQ(w.q1->rowCount(), 2);
    w.BackClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isPreimported);

    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isAskCurrencies);
    // One row per currency, not per line: USD and EUR.
    ASSERT_EQ(w.vtCurrencies->rowCount(), 2);
    // Enter moves on to the next cell.
    QTreeView *currencies = w.gCurrencies->view();
    currencies->setCurrentIndex(currencies->model()->index(0, 0));
    QTest::keyClick(currencies, Qt::Key_Return);
    EXPECT_EQ(currencies->currentIndex().column(), 1);
    // The order of the currencies is not assumed: with two rows, USD is in the second if it is not
    // in the first.
    const int usd =
        w.vtCurrencies->value(0, QStringLiteral("Currency")).toString() == QLatin1String("USD") ? 0 : 1;
    w.vtCurrencies->setValue(usd, w.vtCurrencies->fieldIndex(QStringLiteral("NewRate")), Variant(0.5));
    // The amount follows the rate at once: 100 × 0.5 = 50.
    EXPECT_DOUBLE_EQ(w.vtCurrencies->value(usd, QStringLiteral("Amount")).toDouble(), 50);
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isBeforeValidate);
    // A single overall value makes sense for a single import, so the field opens once all files
    // are merged into one.
    EXPECT_FALSE(w.EContreValeurGlobale->isEnabled());
    w.ckMergeAllFilesInOneImport->setChecked(true);
    EXPECT_TRUE(w.EContreValeurGlobale->isEnabled());
    // A validation that fails writes nothing and stays on its page.
    t.db.connection.execScript(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refusé'; END "
        "$$; "
        "CREATE TRIGGER refuse BEFORE INSERT ON ventes FOR EACH ROW EXECUTE FUNCTION refuse()"));
    // The trigger refuses every line written to ventes, so the validation breaks partway.
    w.NextClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isBeforeValidate);
    EXPECT_EQ(w.pages->currentWidget(), w.pgValidate);
    ASSERT_FALSE(t.interaction.messages.isEmpty());
    EXPECT_TRUE(t.interaction.messages.last().startsWith(QStringLiteral("Erreur: ")))
        << t.interaction.messages.last().toStdString();
    // The refusal comes from ventes, yet imports is empty as well, so both are written together or
    // not at all.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 0);
    EXPECT_TRUE(w.bNext->isEnabled());
    // Without the trigger the same click goes through from the page the wizard stayed on, with
    // nothing to enter again.
    t.db.connection.execScript(QStringLiteral("DROP TRIGGER refuse ON ventes"));
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isFinished) << t.interaction.messages.join('\n').toStdString();
    EXPECT_EQ(w.pages->currentWidget(), w.pgFinished);
    EXPECT_TRUE(w.bFinish->isEnabled());
    EXPECT_FALSE(w.bBack->isEnabled());
    EXPECT_FALSE(w.bCancel->isVisible());
    EXPECT_TRUE(w.bRecommencer->isVisible());
    EXPECT_FALSE(w.bNext->isEnabled());
    // Merged files give one import, named after one of them with the number of the others: "b.xlsx
    // + 1".
    EXPECT_EQ(t.text("SELECT filename || '/' || subtype FROM imports"),
              QStringLiteral("b.xlsx + 1/Test ventes et retours"));
    // 100 × 0.5 + 50 + 10 + 5 = 115: the USD line is stored converted.
    EXPECT_DOUBLE_EQ(t.number("SELECT SUM(montant) FROM ventes"), 115);

    w.RecommencerClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isWelcome);
    EXPECT_TRUE(w.files().empty());

    // The same statement again is asked about before it is validated: No,
    // the default answer, writes nothing and stays on the page; Yes goes on.
    w.AddFileOrDir(t.path("a.csv"));
    // The definition, distributor and date are not chosen again: starting over empties the file
    // list but keeps them, or the start checks would stop this click.
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isPreimported) << w.mLog->toPlainText().toStdString();
    // Two clicks lead from the report through the rates to the validation page.
    w.NextClick();
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isBeforeValidate);
    t.interaction.questions.clear();
    w.NextClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isBeforeValidate);
    // "a.csv" is recognised although the import it was merged into bears the other file's name.
    // That import is the only one so far, so the highest idimport is its number.
    EXPECT_EQ(t.interaction.questions,
              QStringList(QStringLiteral("Le fichier a.csv a déjà été importé le %1 (import %2). "
                                         "L'importer de nouveau ?")
                              .arg(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                                   t.text("SELECT MAX(idimport) FROM imports"))));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 1);
    // Queues the answer for the next question. The one before found none queued and got the
    // default.
    t.interaction.answers = {Answer::Yes};
    w.NextClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isFinished);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 2);
}

// A run that finds no header shows its log with "Next" off; "Back" leads
// to the welcome page. "Interrompre" stops a run.
TEST(TFImportVentes, FailedAndInterruptedRuns)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    // Neither row matches the header the definition looks for.
    writeCsv(t.path("x.csv"), {{"rien"}, {"ici"}});
    TFImportVentes w(*t.dm);
    w.show();
    t.ready(w);
    w.AddFileOrDir(t.path("x.csv"));
    w.NextClick();
    // State and page part ways here: the state is back at the welcome while the page still shows
    // the log. "Back" then brings the page in line.
    EXPECT_EQ(w.ImportState, TFImportVentes::isWelcome);
    EXPECT_EQ(w.pages->currentWidget(), w.pgLogs);
    EXPECT_FALSE(w.bNext->isEnabled());
    EXPECT_TRUE(w.mLog->toPlainText().contains(QStringLiteral("En-têtes non trouvés")));
    w.BackClick();
    EXPECT_EQ(w.pages->currentWidget(), w.pgWelcome);
    EXPECT_TRUE(w.bNext->isEnabled());

    std::vector<std::vector<Cell>> many = {kHeader};
    // Enough lines for the run to be still going when the timer fires after 100 ms. On a short
    // file the interruption would come too late.
    for (int i = 0; i < 200000; ++i)
        many.push_back(line("FRAAA2400001", 1, 1));
    writeCsv(t.path("big.csv"), many);
    w.RecommencerClick();
    w.AddFileOrDir(t.path("big.csv"));
    // Must be set before NextClick, which returns only when the run is over. The timer fires while
    // the run handles events, and at that point "Next" and "Cancel" are off.
    QTimer::singleShot(100, &w, [&w] {
        EXPECT_FALSE(w.bNext->isEnabled());
        EXPECT_FALSE(w.bCancel->isEnabled());
        w.InterruptClick();
    });
    w.NextClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isWelcome);
    EXPECT_EQ(w.pages->currentWidget(), w.pgLogs);
    // The log says at which line the run was stopped.
    EXPECT_TRUE(w.mLog->toPlainText().contains(QStringLiteral("Interruption utilisateur ligne")));
}

// The definition focused when the window closes is focused when it opens again.
TEST(TFImportVentes, RemembersTheLastDefinition)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    // With a second definition in the folder, the right focus is no longer the sole choice.
    QFile::copy(SalesImportFixture::definition(),
                t.program.filePath(QStringLiteral("Filters/autre.zelmosalesfilter")));
    {
        // Made with new because the window deletes itself once closed.
        auto *w = new TFImportVentes(*t.dm);
        w->show();
        ASSERT_TRUE(w->focusFilter(t.definitionInProgram()));
        w->close();
    }
    auto *w = new TFImportVentes(*t.dm);
    // Clearing the focus before the window is shown proves that showing it brings the remembered
    // definition back, not just building it.
    w->vFiltres->focusSourceRow(-1);
    w->show();
    EXPECT_EQ(w->focusedFilterFile(), t.definitionInProgram());
    w->close();
}

// "aImportVentes" opens the wizard once in the main window's area.
TEST(TFImportVentes, OpenedByItsAction)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    registerSalesImports(*t.dm);
    const ui::MainActionHandler *handler = ui::mainActionHandler(QStringLiteral("aImportVentes"));
    ASSERT_NE(handler, nullptr);
    // Declared after the fixture and so destroyed before it, while the data module its wizard uses
    // still exists.
    ui::MdiArea area;
    (*handler)(area, nullptr);
    (*handler)(area, nullptr);
    // Two calls leave one window: the second finds the wizard already open.
    EXPECT_EQ(area.subWindowList().size(), 1);
    // The registry serves the whole process, so the handler tied to this test's data module is
    // replaced by an empty one.
    ui::registerMainAction(QStringLiteral("aImportVentes"), {});
}

// Closing the window during a pre-import stops the run, then closes; an
// error during the pre-import is shown and leaves the wizard where it was.
TEST(TFImportVentes, ClosingDuringARunAndErrors)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    std::vector<std::vector<Cell>> many = {kHeader};
    for (int i = 0; i < 200000; ++i)
        many.push_back(line("FRAAA2400001", 1, 1));
    writeCsv(t.path("big.csv"), many);
    // The window is gone by the end of the run's close, and the QPointer turns null then, where a
    // plain pointer would dangle.
    QPointer<TFImportVentes> w = new TFImportVentes(*t.dm);
    w->show();
    t.ready(*w);
    w->AddFileOrDir(t.path("big.csv"));
    // A close during the run is refused at first: it asks the run to stop, and the window closes
    // by itself afterwards.
    QTimer::singleShot(100, w, [w] { EXPECT_FALSE(w->close()); });
    w->NextClick();
    EXPECT_FALSE(w->isRunning());
    // Deletion is deferred and no event loop is running to carry it out, so it is flushed by hand.
    // The second pass catches what the events in between have posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM imports"), 0);

    TFImportVentes other(*t.dm);
    other.show();
    t.ready(other);
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 1)});
    other.AddFileOrDir(t.path("a.csv"));
    // Removed after the start checks have what they need, so the error arises within the
    // pre-import and not before it.
    QFile::remove(t.definitionInProgram());
    other.NextClick();
    // The error leaves state and page at the pre-import, with "Back" on as the way out.
    EXPECT_EQ(other.ImportState, TFImportVentes::isPreimporting);
    EXPECT_EQ(other.pages->currentWidget(), other.pgProgress);
    EXPECT_TRUE(other.bBack->isEnabled());
    // One message in all: closing the first window during its run showed none.
    ASSERT_EQ(t.interaction.messages.size(), 1);
    EXPECT_TRUE(t.interaction.messages.last().contains(QStringLiteral("ventes_test.zelmosalesfilter")))
        << t.interaction.messages.join('\n').toStdString();
    other.BackClick();
    EXPECT_EQ(other.pages->currentWidget(), other.pgWelcome);
}

// Inside the main window's area, in both layouts, the wizard's own "Cancel"
// and "Finish", and a close during its pre-import, close its frame or tab
// with it; the next wizard opens in sight.
TEST(TFImportVentes, ItsOwnClosesTakeItsFrameInsideTheMainArea)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    registerSalesImports(*t.dm);
    const ui::MainActionHandler *open = ui::mainActionHandler(QStringLiteral("aImportVentes"));
    ASSERT_NE(open, nullptr);
    std::vector<std::vector<Cell>> many = {kHeader};
    for (int i = 0; i < 200000; ++i)
        many.push_back(line("FRAAA2400001", 1, 1));
    writeCsv(t.path("big.csv"), many);
    // Closing a wizard inside the area takes several steps, each of which may post the next, such
    // as the deletion of its frame. Hence more than one round of events and deferred deletions.
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "windowed");
        ui::MdiArea area;
        area.resize(1400, 1000);
        area.setTabbed(tabbed);
        area.show();
        // Opens a wizard through its action and returns it, or null if none appeared. A lambda
        // that returns a value cannot use ASSERT, so it reports with EXPECT and leaves the null
        // check to its callers.
        const auto wizard = [&]() -> TFImportVentes * {
            (*open)(area, nullptr);
            settle();
            const QList<QMdiSubWindow *> subs = area.subWindowList();
            EXPECT_EQ(subs.size(), 1);
            if (subs.isEmpty())
                return nullptr;
            // The frame must lie wholly within the visible area, not merely exist.
            EXPECT_TRUE(area.viewport()->rect().contains(subs[0]->geometry()));
            return qobject_cast<TFImportVentes *>(subs[0]->widget());
        };

        TFImportVentes *w = wizard();
        ASSERT_NE(w, nullptr);
        w->bCancel->click();
        settle();
        EXPECT_TRUE(area.subWindowList().isEmpty()) << "Cancel";

        w = wizard();
        ASSERT_NE(w, nullptr);
        t.ready(*w);
        // Both layouts share one database, so the second round needs another file name. The same
        // one would raise the question about a file already imported, whose default answer keeps
        // the wizard on its validation page.
        const QString file = t.path(tabbed ? QStringLiteral("tabbed.csv") : QStringLiteral("windowed.csv"));
        writeCsv(file, {kHeader, line(tabbed ? "FRAAA2400002" : "FRAAA2400001", 1, tabbed ? 20 : 10, "EUR")});
        w->AddFileOrDir(file);
        // The number of clicks is bounded, so a wizard that is stuck ends in a failed check and
        // not in an endless loop.
        for (int step = 0; step < 6 && w->ImportState != TFImportVentes::isFinished; ++step)
            w->NextClick();
        ASSERT_EQ(w->ImportState, TFImportVentes::isFinished)
            << t.interaction.messages.join('\n').toStdString();
        w->bFinish->click();
        settle();
        EXPECT_TRUE(area.subWindowList().isEmpty()) << "Finish";

        w = wizard();
        ASSERT_NE(w, nullptr);
        t.ready(*w);
        w->AddFileOrDir(t.path("big.csv"));
        QPointer<TFImportVentes> running(w);
        // The wizard is the timer's context object, so the timer dies with it, and the QPointer
        // guards the close itself.
        QTimer::singleShot(100, w, [running] {
            if (running)
                running->close();
        });
        w->NextClick();
        settle();
        // Both must be gone: a wizard deleted without its frame would leave an empty window or tab
        // in the area.
        EXPECT_TRUE(running.isNull());
        EXPECT_TRUE(area.subWindowList().isEmpty()) << "closed during the pre-import";

        // The next one opens in sight, as the first did.
        ASSERT_NE(wizard(), nullptr);
        area.closeAllSubWindows();
        settle();
    }
    ui::registerMainAction(QStringLiteral("aImportVentes"), {});
}

// New rates typed on a French workstation keep every digit, a '.' is the
// decimal separator, and a rate of 0 is refused with a message (the one
// stored before is not confirmed either).
TEST(TFImportVentes, TypedRatesKeepTheirDigits)
{
    ZELMO_REQUIRE_PG();
    // Set before the wizard is built, because widgets take the default locale when they are
    // created.
    zelmo::test::FrenchDefaultLocale french;
    WizardFixture t;
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100, "USD"),
                               line("FRAAA2400002", 2, 50, "JPY"), line("FRAAA2400003", 1, 10, "GBP")});
    TFImportVentes w(*t.dm);
    w.show();
    t.ready(w);
    w.AddFileOrDir(t.path("a.csv"));
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isPreimported) << w.mLog->toPlainText().toStdString();
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isAskCurrencies);
    QTreeView *view = w.gCurrencies->view();
    const int newRate = w.gCurrencies->gridModel()->columnOf(QStringLiteral("NewRate"));
    // Finds a currency's row by its code, since the order of the grid is not assumed. It gives -1
    // when the code is missing.
    const auto row = [&w](const char *currency) {
        for (int r = 0; r < w.vtCurrencies->rowCount(); ++r)
            if (w.vtCurrencies->value(r, QStringLiteral("Currency")).toString() == QLatin1String(currency))
                return r;
        return -1;
    };
    // Reads the stored value and not the displayed text, so digits lost to rounding would show.
    const auto rate = [&w](int r) { return w.vtCurrencies->value(r, QStringLiteral("NewRate")).toDouble(); };

    const auto typeIntoCell = [view](int r, int column, const QString &text) {
        ASSERT_TRUE(zelmo::test::typeIntoCell(view, view->model()->index(r, column), text));
    };
    // Four decimals, more than a format with two would keep.
    typeIntoCell(row("USD"), newRate, QStringLiteral("0,9234"));
    EXPECT_DOUBLE_EQ(rate(row("USD")), 0.9234);
    typeIntoCell(row("JPY"), newRate, QStringLiteral("0,0061"));
    EXPECT_DOUBLE_EQ(rate(row("JPY")), 0.0061);
    typeIntoCell(row("GBP"), newRate, QStringLiteral("0.95"));
    EXPECT_DOUBLE_EQ(rate(row("GBP")), 0.95);
    // The editor shows the rate as stored, to be typed over.
    const QModelIndex jpy = view->model()->index(row("JPY"), newRate);
    view->setCurrentIndex(jpy);
    view->edit(jpy);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(jpy));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("0,0061"));
    // Escape closes the editor without storing anything, so the JPY rate is still 0.0061 for the
    // checks that follow.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();

    t.interaction.messages.clear();
    typeIntoCell(row("GBP"), newRate, QStringLiteral("0"));
    // The refused 0 leaves the rate typed before it in place.
    EXPECT_DOUBLE_EQ(rate(row("GBP")), 0.95);
    EXPECT_EQ(t.interaction.messages,
              QStringList(QStringLiteral("Taux invalide pour la devise « GBP » : un taux de change doit être "
                                         "supérieur à 0")));

    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isBeforeValidate)
        << t.interaction.messages.join('\n').toStdString();
    // Confirming the page is what stores the rates, again with all their digits.
    EXPECT_EQ(t.text("SELECT string_agg(currency || '=' || rate, ' ' ORDER BY currency) FROM currencyrates"),
              QStringLiteral("GBP=0.95 JPY=0.0061 USD=0.9234"));
    // The lines wait in the wizard's own session.
    EXPECT_DOUBLE_EQ(t.dm->PgConnection1()
                         .selectValue(QStringLiteral("SELECT montant FROM tmpventes WHERE currency = 'JPY'"))
                         .toDouble(),
                     50 * 0.0061);

    // A rate stored at 0 before is shown, and not confirmed as it stands.
    w.BackClick();
    // Changed from outside the wizard while it is on the page before, so the 0 reaches the grid
    // from the table without passing the check made on typing.
    t.db.connection.execText(QStringLiteral("UPDATE currencyrates SET rate = 0 WHERE currency = 'USD'"));
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isAskCurrencies);
    t.interaction.messages.clear();
    // Nothing was typed this time: confirming the page checks the stored rates as well, and names
    // the currency at fault.
    w.NextClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isAskCurrencies);
    EXPECT_EQ(t.interaction.messages,
              QStringList(QStringLiteral("Taux invalide pour la devise « USD » : un taux de change doit être "
                                         "supérieur à 0")));
}

// "% à garder" that is no percentage between 0 and 100 is refused like a
// bad counter value: the lines keep their amounts.
TEST(TFImportVentes, KeptRateTyposAreRefused)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::FrenchDefaultLocale french;
    WizardFixture t;
    // 100 and 50 make the 150 that the refused values must leave alone.
    writeCsv(t.path("a.csv"), {kHeader, line("FRAAA2400001", 1, 100, "USD"), line("FRAAA2400002", 2, 50)});
    TFImportVentes w(*t.dm);
    w.show();
    t.ready(w);
    w.AddFileOrDir(t.path("a.csv"));
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isPreimported) << w.mLog->toPlainText().toStdString();
    w.PreviewFile(0);
    const QString refusal = QStringLiteral("% à garder invalide : un pourcentage entre 0 et 100 est attendu");
    // The lines wait in the wizard's own session.
    const auto lines = [&t] {
        return t.dm->PgConnection1()
            .selectValue(QStringLiteral("SELECT SUM(montant) FROM tmpventes"))
            .toDouble();
    };
    // The first has the letter O in place of zeros, the next two lie above and below the range,
    // and the last holds no number.
    for (const char *typo : {"1OO", "150", "-5", "abc %"}) {
        SCOPED_TRACE(typo);
        t.interaction.messages.clear();
        w.ETauxAGarder->clear();
        QTest::keyClicks(w.ETauxAGarder, QString::fromLatin1(typo));
        QTest::mouseClick(w.BApplyUserAdjustments, Qt::LeftButton);
        EXPECT_EQ(t.interaction.messages, QStringList(refusal));
        EXPECT_DOUBLE_EQ(lines(), 150);
    }
    w.ETauxAGarder->clear();
    // Decimal comma, space and percent sign are accepted together: 50 % of 150 is 75.
    QTest::keyClicks(w.ETauxAGarder, QStringLiteral("50,00 %"));
    QTest::mouseClick(w.BApplyUserAdjustments, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(lines(), 75);

    // Nor is a typo confirmed with the rates.
    w.ETauxAGarder->setText(QStringLiteral("1OO"));
    // The typo was set without being applied. "Back" leaves the preview for the report and "Next"
    // goes on to the rates, with the text still in its field.
    w.BackClick();
    w.NextClick();
    ASSERT_EQ(w.ImportState, TFImportVentes::isAskCurrencies);
    t.interaction.messages.clear();
    w.NextClick();
    EXPECT_EQ(w.ImportState, TFImportVentes::isAskCurrencies);
    EXPECT_EQ(t.interaction.messages, QStringList(refusal));
    // Still 75: the refused confirmation has not touched the lines.
    EXPECT_DOUBLE_EQ(lines(), 75);
}

// The sale date typed into the empty "Date" (with or without its slashes)
// is the date the wizard takes; a text that is no date stops it with its
// own message, not with "no date chosen".
TEST(TFImportVentes, ATypedSaleDateIsTaken)
{
    ZELMO_REQUIRE_PG();
    WizardFixture t;
    // An invalid date in the second column stands for a text the wizard must refuse.
    const struct {
        const char *typed;
        QDate expected; // invalid: refused
    } cases[] = {
        {"31/03/2024", QDate(2024, 3, 31)}, {"31032024", QDate(2024, 3, 31)}, {"31/13/2024", QDate()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new wizard for each case starts with an empty date, so a date taken in one case cannot
        // help the next.
        TFImportVentes w(*t.dm);
        ASSERT_TRUE(w.focusFilter(t.definitionInProgram()));
        t.choose(w, QStringLiteral("Distrib"));
        w.resize(900, 700);
        w.show();
        w.activateWindow();
        // Typed keys need an active window to reach the field, so the test waits for it and stops
        // if it never comes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        zelmo::test::typeIntoDate(w.ESaleDate, QString::fromLatin1(c.typed));
        t.interaction.messages.clear();
        w.NextClick();
        if (c.expected.isValid()) {
            EXPECT_EQ(w.ESaleDate->date(), c.expected);
            // The field shows the slashes even when the digits were typed without them.
            EXPECT_EQ(w.ESaleDate->text(), QStringLiteral("31/03/2024"));
            // The next check is the files'.
            EXPECT_EQ(t.interaction.messages, QStringList{QStringLiteral("Aucun fichier à traiter")});
        } else {
            // The text is written out because "31/13/2024" is the only case that is refused.
            EXPECT_EQ(t.interaction.messages,
                      QStringList{QStringLiteral("Date incorrecte : « 31/13/2024 »")});
            // The refused text stays in the field, where it can be corrected.
            EXPECT_EQ(w.ESaleDate->text(), QString::fromLatin1(c.typed));
        }
    }
}
