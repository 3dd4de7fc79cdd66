/*
 * Exercises the window that matches imported sales, the windows that manage stored
 * correspondences, and the prefix lookup, using real widgets and a PostgreSQL test database. A
 * window test seeds sales lines and codes through the fixture, opens the window, finds its
 * children by object name and drives them as a user would. Outcomes are read from the widgets,
 * from the recorded messages, questions and toasts, and from SQL on the tables. Order matters: the
 * matching window reads its counters and lists while opening, so its data is seeded first, and an
 * answer must be queued before the click that asks for it.
 */
#include "../MatchingTestSupport.h"

#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "salesimports/ui/MatchIdentification.h"
#include "salesimports/ui/MatchingActions.h"
#include "salesimports/ui/TFCorrespondancesPays.h"
#include "salesimports/ui/TFGestionCorrespondances.h"
#include "salesimports/ui/TFMatchSales.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;
using zelmo::test::namedChild;

namespace
{

// Members are built in the order written, after the base class with its connection: `interaction`
// must precede `helpers`, and `helpers` must precede `caches`, since each is handed to the next.
// Moving one up would pass on an object that does not exist yet.
struct WindowFixture : MatchingFixture {
    QTemporaryDir settingsDir;
    zelmo::test::RecordingInteraction interaction;
    QueryHelpers helpers{db.connection, interaction};
    CodeCaches caches{db.connection, helpers};

    // Sends per-user settings into a temporary directory, so a test neither reads nor alters those
    // of the account running it. QSettings::setPath has no effect on QSettings objects that
    // already exist, hence the call before a window is created.
    WindowFixture()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
    // The registered dialogs are callbacks held outside the fixture, and they may capture a test's
    // local variables by reference. Clearing them here, even after a failed ASSERT, prevents a
    // later test from calling into dead locals or finding the manual buttons enabled.
    ~WindowFixture()
    {
        registerIdentifySupportDialog({});
        registerIdentifyTitreDialog({});
    }
    // The caller owns the window and must delete it: tests hold it in a unique_ptr, or in a
    // QPointer when it may delete itself. Events are processed once so that work queued while
    // opening has had its turn before the first check.
    TFMatchSales *open(int idimport)
    {
        auto *w = new TFMatchSales(db.connection, caches, idimport);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
};

QStringList tabTexts(QTabWidget *tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

TEST(MatchSalesWindow, MissingImportOrDistributor)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    QPointer<TFMatchSales> w = t.open(999999);
    EXPECT_EQ(t.interaction.messages, QStringList({"Import 999999 introuvable ?"}));
    EXPECT_EQ(namedChild<QLabel>(w, "lCaption")->text(), "???");
    EXPECT_TRUE(w->isVisible());
    // QPointer observes without owning, so the window that stayed open is deleted by hand; the
    // pointer then turns null and can be reused below.
    delete w.data();

    // Messages pile up for the life of the fixture and the next check compares the whole list, so
    // the first message has to go.
    t.interaction.messages.clear();
    // Only the file name is given, so the import has no distributor; the message shows that
    // absence as -1.
    const int orphan = t.number("INSERT INTO imports (filename) VALUES ('x') RETURNING idimport");
    w = t.open(orphan);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.interaction.messages,
              QStringList({"Distributeur -1 introuvable, impossible d'établir des correspondances"}));
    // A QPointer becomes null only when its object is destroyed, so this proves more than a hidden
    // window would.
    EXPECT_TRUE(w.isNull()) << "the window closes";

    // In the main window's area, its sub-window goes with it.
    ui::MdiArea area;
    area.addWindow(new TFMatchSales(t.db.connection, t.caches, orphan))->show();
    QCoreApplication::processEvents();
    // processEvents need not deliver deleteLater requests when no event loop is running, so they
    // are sent by type before the sub-windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST(MatchSalesWindow, PagesCountersAndCreation)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    // Three lines give two territories to match: "France", and the missing country that both title
    // lines share. They also give one release and two titles, hence the "2, 1, 2" expected in the
    // summary label.
    t.line("S", {{"releasetitle", "Album"}, {"upc", "111"}, {"country_text", "France"}});
    t.line("T", {{"title", "Chanson"}, {"isrc", "FRAAA2400001"}});
    t.line("T", {{"title", "Autre"}});
    // Declared after the fixture, the window is destroyed before it, while the connection and
    // caches it was given still exist.
    std::unique_ptr<TFMatchSales> w(t.open(t.import));
    EXPECT_EQ(w->windowTitle(), "Match sales");
    EXPECT_EQ(namedChild<QLabel>(w, "lCaption")->text(),
              QStringLiteral("Import %1, ventes.csv [Distrib]").arg(t.import));
    EXPECT_EQ(tabTexts(namedChild<QTabWidget>(w, "dxLayoutGroup1")),
              QStringList({"Territories", "Supports", "Match titles", "Created releases", "Created titles"}));
    EXPECT_EQ(namedChild<QTabWidget>(w, "dxLayoutGroup1")->currentIndex(), 0);
    EXPECT_EQ(namedChild<QLabel>(w, "lMatchesLeft")->text(),
              "Reste : 2 territoire(s), 1 support(s), 2 titre(s)");
    EXPECT_EQ(namedChild<QLabel>(w, "lTitlesMatchLeft")->text(), "2 titre(s) sans correspondance");
    // The dialogs are not there yet: the manual buttons wait for them.
    EXPECT_FALSE(namedChild<QPushButton>(w, "BReleasesManualMatch")->isEnabled());
    EXPECT_EQ(namedChild<QPushButton>(w, "BTitlesManualMatch")->toolTip(),
              "Disponible dans une prochaine version");

    namedChild<QPushButton>(w, "BReleasesMatchAndCreate")->click();
    // ASSERT rather than EXPECT, because indexing an empty list of toasts on the next line would
    // be undefined behaviour.
    ASSERT_EQ(t.interaction.toasts.size(), 1u);
    EXPECT_EQ(t.interaction.toasts[0].title, "Correspondance de supports");
    EXPECT_EQ(t.interaction.toasts[0].text, "1 support(s) créé(s)");
    EXPECT_EQ(namedChild<QLabel>(w, "lReleasesMatchLeft")->text(), "0 support(s) sans correspondance");
    EXPECT_EQ(namedChild<QProgressBar>(w, "pbReleases")->format(), "1 / 1");
    namedChild<QPushButton>(w, "BTitlesMatchAndCreate")->click();
    EXPECT_EQ(t.interaction.toasts.back().text, "2 titre(s) créé(s)");
    // The summary covers all three kinds: releases and titles have dropped to 0, while the 2
    // territories remain because nothing was applied on their page.
    EXPECT_EQ(namedChild<QLabel>(w, "lMatchesLeft")->text(),
              "Reste : 2 territoire(s), 0 support(s), 0 titre(s)");

    // Index 3 is "Created releases" in the tab order checked above, and index 4, used further
    // down, is "Created titles".
    namedChild<QTabWidget>(w, "dxLayoutGroup1")->setCurrentIndex(3);
    ASSERT_EQ(w->createdReleases()->rowCount(), 1);
    // The created releases leave the page as rows keyed by idsupport.
    namedChild<ui::GridView>(w, "vCreatedReleases")->focusSourceRow(0);
    EXPECT_EQ(namedChild<ui::GridView>(w, "vCreatedReleases")->draggedRows().keys("idsupport"),
              QVector<qint64>({w->createdReleases()->value(0, "idsupport").toInt64()}));
    namedChild<QTabWidget>(w, "dxLayoutGroup1")->setCurrentIndex(4);
    ASSERT_EQ(w->createdTitles()->rowCount(), 2);
    // "Autre" was seeded second yet comes first, so the list does not follow the order of the
    // sales lines.
    EXPECT_EQ(w->createdTitles()->value(0, "nom").toString(), "Autre");
    // The lists of codes are read when the window opens and after an undo.
    EXPECT_EQ(w->titleCodes()->rowCount(), 0);
    // Creating the release also stored a code for it, but the list still holds what was read at
    // opening; Refresh reads it again and finds that one row.
    namedChild<ui::GridNavigator>(w, "navPrevReleasesMatch")->click(ui::GridNavigator::Refresh);
    EXPECT_EQ(w->releaseCodes()->rowCount(), 1);
}

// Deletes a code that sales lines of two imports point to, first answering Cancel and then Yes,
// and checks the effect both on the whole table and on the open import.
TEST(MatchSalesWindow, UndoAcrossImportsAsksAndRecounts)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    const int s = t.release("Album");
    const int code = t.insert("codes", "idcode",
                              {{"idsupport", s}, {"codetype", "UPC"}, {"code", "1"}, {"idimport", t.import}});
    const int other = t.newImport();
    t.line("S", {{"idsupport", s}, {"idcode", code}});
    // This line belongs to the other import and shares the code, which is why the question must
    // announce "1 ligne(s) d'autres imports".
    t.line("S", {{"idsupport", s}, {"idcode", code}}, other);
    std::unique_ptr<TFMatchSales> w(t.open(t.import));
    EXPECT_EQ(namedChild<QLabel>(w, "lReleasesMatchLeft")->text(), "0 support(s) sans correspondance");
    ASSERT_EQ(w->releaseCodes()->rowCount(), 1);
    // Delete acts on the focused row, so one is focused before the navigator is clicked.
    namedChild<ui::GridView>(w, "vPrevReleasesMatch")->focusSourceRow(0);

    // The question is asked inside the click, so the answer has to be in place beforehand.
    t.interaction.answers = {Answer::Cancel};
    namedChild<ui::GridNavigator>(w, "navPrevReleasesMatch")->click(ui::GridNavigator::Delete);
    ASSERT_EQ(t.interaction.questions.size(), 1);
    EXPECT_TRUE(t.interaction.questions[0].startsWith(
        "Supprimer cette correspondance ?\n1 ligne(s) d'autres imports"))
        << t.interaction.questions[0].toStdString();
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM codes"), 1);

    t.interaction.answers = {Answer::Yes};
    namedChild<ui::GridNavigator>(w, "navPrevReleasesMatch")->click(ui::GridNavigator::Delete);
    // Counts over both imports: the undo must clear idsupport as well as idcode, including on the
    // line of the import that is not open.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idsupport IS NOT NULL OR idcode IS NOT NULL"), 0);
    EXPECT_EQ(w->releaseCodes()->rowCount(), 0);
    // Two lines lost their release, but the label counts only the open import's, so it goes from 0
    // to 1 and not to 2.
    EXPECT_EQ(namedChild<QLabel>(w, "lReleasesMatchLeft")->text(), "1 support(s) sans correspondance");
}

TEST(MatchSalesWindow, TerritoriesGuessApplyAndFailure)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    t.line("T", {{"country_text", "FR"}});
    t.line("T", {});
    std::unique_ptr<TFMatchSales> w(t.open(t.import));
    ASSERT_EQ(w->territoryRows()->rowCount(), 2);
    EXPECT_FALSE(namedChild<QGroupBox>(w, "gbForce")->isHidden());
    namedChild<QPushButton>(w, "bGuessTerritories")->click();
    // Row 1 is "FR", although it was inserted first; row 0 is the line with no country text, which
    // gives the guess nothing to work on.
    EXPECT_EQ(w->territories()[1].new_idpays.toInt(), 250);

    // A failure keeps the choices on screen and says why.
    t.db.connection.exec("ALTER TABLE corresppays RENAME TO corresppays_away");
    // With the table renamed, applying hits a database error. The name is restored right after the
    // click so that the second attempt below can succeed.
    namedChild<QPushButton>(w, "bApplyTerritoriesMatch")->click();
    t.db.connection.exec("ALTER TABLE corresppays_away RENAME TO corresppays");
    ASSERT_EQ(t.interaction.messages.size(), 1);
    EXPECT_TRUE(t.interaction.messages[0].startsWith("Erreur: ")) << t.interaction.messages[0].toStdString();
    EXPECT_EQ(w->territoryRows()->value(1, "new_idpays").toInt(), 250);
    // COUNT(idpays) skips nulls, so 0 means the failed attempt left no sales line with a country.
    EXPECT_EQ(t.number("SELECT COUNT(idpays) FROM ventes"), 0);

    // The entry is looked up by its text, so the test does not depend on where the country stands
    // in the list.
    namedChild<QComboBox>(w, "cbForce")
        ->setCurrentIndex(namedChild<QComboBox>(w, "cbForce")->findText("Allemagne"));
    namedChild<QPushButton>(w, "bForceTerritories")->click();
    namedChild<QPushButton>(w, "bApplyTerritoriesMatch")->click();
    // Forcing Germany (276) fills the row that had no choice and leaves the guessed 250 of "FR"
    // alone. A line still without idpays would make the concatenation null, and string_agg would
    // drop it, so the comparison would fail.
    EXPECT_EQ(
        t.text(
            "SELECT string_agg(COALESCE(country_text,'-')||'='||idpays, ' ' ORDER BY idvente) FROM ventes"),
        "FR=250 -=276");
    EXPECT_EQ(namedChild<QLabel>(w, "lTerritoriesMatchLeft")->text(), "0 pays(s) sans correspondance");
    EXPECT_EQ(w->territoryRows()->value(1, "saved_idpays").toInt(), 250);
}

// Shows that Abort ends the whole series of dialogs, not just the group on screen.
TEST(MatchSalesWindow, ManualMatchThroughTheDialogs)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    const int existing = t.title("Existant");
    t.line("T", {{"title", "Chanson"}});
    t.line("T", {{"title", "Autre"}});
    QStringList shown;
    // Only the first call aborts. Had the run gone on, the second group would have been linked to
    // the existing title and added a "2 / 2" entry to `shown`. Registration comes before the
    // window opens, and the buttons are then enabled.
    registerIdentifyTitreDialog([&](QWidget *owner, const TitleGroup &g, int number, int count) {
        EXPECT_NE(owner, nullptr);
        shown << QStringLiteral("%1 / %2 %3").arg(number).arg(count).arg(g.title);
        return number == 1 ? IdentifyAnswer{IdentifyResult::Abort}
                           : IdentifyAnswer{IdentifyResult::Link, existing};
    });
    std::unique_ptr<TFMatchSales> w(t.open(t.import));
    ASSERT_TRUE(namedChild<QPushButton>(w, "BTitlesManualMatch")->isEnabled());
    namedChild<QPushButton>(w, "BTitlesManualMatch")->click();
    EXPECT_EQ(shown, QStringList({"1 / 2 Autre"}));
    // An aborted run still reports its total, here zero, and leaves the button usable for another
    // try.
    EXPECT_EQ(t.interaction.toasts.back().text, "0 titre(s) créé(s)");
    EXPECT_TRUE(namedChild<QPushButton>(w, "BTitlesManualMatch")->isEnabled());
}

TEST(MatchIdentification, PrefixFocus)
{
    const QStringList names = {"Abba", "Alpha", "Alphabet", "Beta"};
    // No name begins with "Alphaville"; the longest start found in the list is "Alpha", and row 1
    // is the first of the two names that have it.
    EXPECT_EQ(focusRowForPrefix(names, "Alphaville", 39), 1);
    // Case is ignored, and the extra "b" rules out "Alpha", so the answer moves on to "Alphabet"
    // in row 2.
    EXPECT_EQ(focusRowForPrefix(names, "alphab", 39), 2);
    // The last argument limits how many characters count: cut to 5, "Alphabet" becomes "Alpha" and
    // gives row 1 instead of its own row 2.
    EXPECT_EQ(focusRowForPrefix(names, "Alphabet", 5), 1);
    // Not even the first letter is found, so there is no row to focus.
    EXPECT_EQ(focusRowForPrefix(names, "Zorro", 39), -1);
    EXPECT_TRUE(showSoundcloudButton("SCLOUDID"));
    EXPECT_FALSE(showSoundcloudButton("ISRC"));
}

// Each Excel cell of the first sheet's rows, as text; Debian's interpreter first.
QJsonArray readWorkbook(const QString &file)
{
    // Empty cells come back as JSON null and other values as strings, so a code stored as a number
    // or as text compares the same way.
    const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[None if c.value is None else str(c.value) for c in row] for row in ws.iter_rows()]))
)";
    // A python3 found first on PATH, such as one in a virtual environment, may lack the openpyxl
    // module that a distribution package installs for the system interpreter.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // A reader that does not start, takes over a minute or exits with an error is recorded as a
    // test failure. The empty array then stops the caller at its size check, before it indexes a
    // row.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-openpyxl reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

TEST(CorrespondenceWindows, SearchDeleteAndExport)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    const int s = t.release("Album");
    // Two codes carry the signature DIS and one carries OTHER, so the search below must return 2
    // of the 3. Only this first code is used by a sales line, which lets the deletion show what
    // happens to that line.
    const int a = t.code("idsupport", s, "UPC", "111", "DIS", "Titre A");
    t.code("idsupport", s, "REF", "222", "DIS", "Titre B");
    t.code("idsupport", s, "REF", "333", "OTHER");
    t.line("S", {{"idsupport", s}, {"idcode", a}});
    std::unique_ptr<TFGestionCorrespondancesSupports> w(
        new TFGestionCorrespondancesSupports(t.db.connection));
    w->show();
    EXPECT_EQ(w->windowTitle(), "Gestion des correspondances de supports");
    EXPECT_EQ(w->codes()->rowCount(), 0) << "empty until the first search";
    EXPECT_FALSE(namedChild<QPushButton>(w, "bSupprimer")->isEnabled());

    QTest::keyClicks(namedChild<QLineEdit>(w, "eSignature"), "dis");
    EXPECT_EQ(namedChild<QLineEdit>(w, "eSignature")->text(), "DIS");
    namedChild<QPushButton>(w, "bSearch")->click();
    ASSERT_EQ(w->codes()->rowCount(), 2);
    EXPECT_EQ(w->codes()->value(0, "code").toString(), "222") << "newest first";

    // Only the rows the filter row lets through are exported.
    namedChild<ui::GridView>(w, "vCorrespSupports")->setFilterText("code", "11");
    QCoreApplication::processEvents();
    // Runs the event loop for 350 ms to give the grid time to apply the filter; exporting sooner
    // could still write both rows.
    QTest::qWait(350);
    const QString file = t.settingsDir.filePath("codes");
    // Supplies the file name in place of a dialog, which would wait for a user. The name has no
    // extension: the export adds ".xlsx", as the reading below expects.
    w->askFileName = [&] { return file; };
    namedChild<QPushButton>(w, "bExportExcel")->click();
    const QJsonArray rows = readWorkbook(file + ".xlsx");
    // One header row plus the single code containing "11"; "222" is filtered out.
    ASSERT_EQ(rows.size(), 2) << QJsonDocument(rows).toJson().toStdString();
    EXPECT_TRUE(rows[0].toArray().contains("Code"));
    EXPECT_TRUE(rows[1].toArray().contains("111"));

    // Source rows ignore the filter: "111" is still row 1 behind the newer "222", even though it
    // is the only row visible.
    namedChild<ui::GridView>(w, "vCorrespSupports")->focusSourceRow(1);
    ASSERT_TRUE(namedChild<QPushButton>(w, "bSupprimer")->isEnabled());
    t.interaction.answers = {Answer::Yes};
    namedChild<QPushButton>(w, "bSupprimer")->click();
    EXPECT_EQ(t.interaction.questions, QStringList({"Supprimer la correspondance sélectionnée ?"}));
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM codes"), 2);
    // Deleting here clears the line's idcode but keeps its release, unlike the undo in the
    // matching window, which clears both.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE idcode IS NULL AND idsupport IS NOT NULL"), 1);
}

// The titles' filter row tells case apart, the releases' does not.
TEST(CorrespondenceWindows, EachWindowsCaseRule)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    t.code("idtitre", t.title("Chanson"), "ISRC", "FRAAA2400001", "DIS", "Chanson");
    t.code("idsupport", t.release("Album"), "UPC", "1", "DIS", "Album");
    std::unique_ptr<TFGestionCorrespondancesCodes> titles(
        new TFGestionCorrespondancesTitres(t.db.connection));
    std::unique_ptr<TFGestionCorrespondancesCodes> releases(
        new TFGestionCorrespondancesSupports(t.db.connection));
    // Both windows go through the same steps by way of their common base class; only the grid's
    // name and the filter text differ. The text is lower case while the stored titles start with a
    // capital.
    for (TFGestionCorrespondancesCodes *w : {titles.get(), releases.get()}) {
        namedChild<QPushButton>(w, "bSearch")->click();
        ASSERT_EQ(w->codes()->rowCount(), 1);
        const bool isTitles = w == titles.get();
        namedChild<ui::GridView>(w, isTitles ? "vCorrespTitres" : "vCorrespSupports")
            ->setFilterText("title", isTitles ? "chanson" : "album");
        QTest::qWait(350);
    }
    EXPECT_EQ(namedChild<ui::GridView>(titles, "vCorrespTitres")->visibleRowCount(), 0);
    EXPECT_EQ(namedChild<ui::GridView>(releases, "vCorrespSupports")->visibleRowCount(), 1);
    // A correctly cased part of the title brings the row back, which shows that the 0 above came
    // from the case and not from a filter that matches nothing.
    namedChild<ui::GridView>(titles, "vCorrespTitres")->setFilterText("title", "Chan");
    QTest::qWait(350);
    EXPECT_EQ(namedChild<ui::GridView>(titles, "vCorrespTitres")->visibleRowCount(), 1);
}

TEST(CorrespondenceWindows, CountriesAndActions)
{
    ZELMO_REQUIRE_PG();
    WindowFixture t;
    t.db.connection.exec("INSERT INTO corresppays (pays, idpays) VALUES ('france', 250), ('x', NULL)");
    std::unique_ptr<TFCorrespondancesPays> w(new TFCorrespondancesPays(t.db.connection));
    ASSERT_EQ(w->countryPairs()->rowCount(), 2);
    EXPECT_EQ(w->countryPairs()->value(0, "cor_pays").toString(), "x");
    // "x" is listed first although "france" was inserted before it, so row 1 is "france", the pair
    // that must be gone at the end.
    namedChild<ui::GridView>(w, "vCorrespPays")->focusSourceRow(1);
    t.interaction.answers = {Answer::Cancel};
    namedChild<ui::GridNavigator>(w, "navigator")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM corresppays"), 2);
    t.interaction.answers = {Answer::Yes};
    namedChild<ui::GridNavigator>(w, "navigator")->click(ui::GridNavigator::Delete);
    // Two identical entries: the cancelled deletion and the confirmed one were each asked about.
    EXPECT_EQ(t.interaction.questions,
              QStringList({"Supprimer cette correspondance ?", "Supprimer cette correspondance ?"}));
    EXPECT_EQ(t.text("SELECT pays FROM corresppays"), "x");
    EXPECT_EQ(w->countryPairs()->rowCount(), 1);

    // The data module is never connected here: the loop only checks that a handler is registered
    // under each action name, without running it.
    StartupValues values;
    TDM dm(values, t.interaction);
    registerMatchingActions(dm);
    for (const char *action : {"aEditCorrespTitres", "aEditCorrespSupports", "aGestionCorrespondancesPays"})
        EXPECT_NE(ui::mainActionHandler(QString::fromLatin1(action)), nullptr) << action;
}

} // namespace
