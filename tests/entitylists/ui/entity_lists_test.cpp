#include "appcore/data/RowSource.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/TFListeAd.h"
#include "entitylists/ui/TFListeContrats.h"
#include "entitylists/ui/TFListeSupports.h"
#include "entitylists/ui/TFListeTitres.h"
#include "entitylists/ui/TfrmSmartList.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using namespace zelmo::entitylists;

namespace
{

// The schema, per-user settings in a temporary folder, recorded messages.
class EntityLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        db = std::make_unique<test::CardDatabase>(QString::fromUtf8(test::kCatalogue));
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString());
    }

    template <class Window> std::unique_ptr<Window> open()
    {
        auto w = std::make_unique<Window>(db->context);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 500);
        w->show();
        return w;
    }

    static QList<int> keys(EntityListWindow &w)
    {
        QList<int> out;
        RowSource *s = w.frmSmartList1()->vList()->source();
        for (int r = 0; s && r < s->rowCount(); ++r)
            out << s->value(r, w.setup().keyColumn).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    static void select(EntityListWindow &w, const QList<int> &wanted)
    {
        RowSource *s = w.frmSmartList1()->vList()->source();
        QList<int> rows;
        for (int r = 0; r < s->rowCount(); ++r)
            if (wanted.contains(s->value(r, w.setup().keyColumn).toInt()))
                rows << r;
        // Focusing a row selects it alone: focus first.
        if (!rows.isEmpty())
            w.frmSmartList1()->vList()->focusSourceRow(rows.first());
        w.frmSmartList1()->vList()->selectSourceRows(rows);
    }
    static void rightClick(QWidget *target, const QPoint &pos)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<test::CardDatabase> db;
    test::RecordingInteraction ui;
};

} // namespace

// "Sunrise" becomes "Sunrise (copie)" with its contracts and ratios only;
// a second insert that fails leaves no copy behind.
TEST_F(EntityLists, DuplicatingATitleCopiesItsContractsInOneTransaction)
{
    db->c().exec(
        QStringLiteral("INSERT INTO titres (idtitre, nom, interprete) VALUES (10, 'Sunrise', 'Lune');"
                       "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (10, 1, 30), (10, 2, 70);"
                       "INSERT INTO titresupport (idtitre, idsupport) VALUES (10, 1);"
                       "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'FRZ011200010', 10);"));
    auto w = open<TFListeTitres>();
    select(*w, {10});
    w->aCloneExecute();
    const int copy = db->count(QStringLiteral("SELECT idtitre FROM titres WHERE nom='Sunrise (copie)'"));
    ASSERT_GT(copy, 0);
    EXPECT_EQ(db->column(QStringLiteral(
                             "SELECT idcontrat||':'||ratio FROM titrecontrat WHERE idtitre=:t ORDER BY 1"),
                         {{QStringLiteral("t"), Variant(copy)}}),
              (QStringList{QStringLiteral("1:30"), QStringLiteral("2:70")}));
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM titresupport WHERE idtitre=:t"),
                        {{QStringLiteral("t"), Variant(copy)}}),
              0);
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM codes WHERE idtitre=:t"),
                        {{QStringLiteral("t"), Variant(copy)}}),
              0);
    EXPECT_TRUE(keys(*w).contains(copy)) << "the list is refreshed";

    db->c().exec(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refusé'; "
        "END$$;"
        "CREATE TRIGGER refuse BEFORE INSERT ON titrecontrat FOR EACH ROW EXECUTE FUNCTION refuse();"));
    select(*w, {10});
    w->aCloneExecute();
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM titres WHERE nom='Sunrise (copie)'")), 1);
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().contains(QStringLiteral("refusé")));
}

// Deleting two titles removes their contract, release and code rows and
// rebuilds the castings, also when the delete fails and is rolled back.
TEST_F(EntityLists, DeletingTitlesRebuildsTheCastingsEvenAfterAFailure)
{
    db->c().exec(QStringLiteral(
        "INSERT INTO titres (idtitre, nom) VALUES (10, 'A'), (11, 'B');"
        "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (10, 1, 100), (11, 2, 100), (2, 2, 100);"
        "INSERT INTO titresupport (idtitre, idsupport) VALUES (10, 1), (11, 1), (2, 2);"
        "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'X1', 10), ('ISRC', 'X2', 11);"
        "INSERT INTO castings (idsupport, idcontrat, nbtitres) VALUES (1, 1, 1), (1, 2, 1);"));
    auto w = open<TFListeTitres>();
    select(*w, {10, 11});
    ui.answers.push_back(Answer::Yes);
    w->aDelExecute();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ui.questions[0],
              QStringLiteral("Supprimer ce(s) titre(s) ainsi que leurs liens aux contrats et "
                             "supports ?\nCette action est irréversible ..."));
    for (const char *table : {"titrecontrat", "titresupport", "codes", "titres"})
        EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM %1 WHERE idtitre IN (10, 11)")
                                .arg(QString::fromLatin1(table))),
                  0)
            << table;
    EXPECT_EQ(db->column(QStringLiteral("SELECT idsupport||':'||idcontrat FROM castings ORDER BY 1")),
              QStringList{QStringLiteral("2:2")});
    EXPECT_FALSE(keys(*w).contains(10));

    // A refused delete: nothing goes, the castings are rebuilt all the same.
    db->c().exec(QStringLiteral(
        "INSERT INTO castings (idsupport, idcontrat, nbtitres) VALUES (1, 1, 3);"
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'gardé'; END$$;"
        "CREATE TRIGGER refuse BEFORE DELETE ON titres FOR EACH ROW EXECUTE FUNCTION refuse();"));
    select(*w, {2});
    ui.answers.push_back(Answer::Yes);
    w->aDelExecute();
    EXPECT_TRUE(ui.messages.last().contains(QStringLiteral("gardé")));
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM titrecontrat WHERE idtitre=2")), 1);
    EXPECT_EQ(db->column(QStringLiteral("SELECT idsupport||':'||idcontrat FROM castings ORDER BY 1")),
              QStringList{QStringLiteral("2:2")});
}

// A release delete refused by the server shows its message and leaves the
// list as it was; No asks nothing more.
TEST_F(EntityLists, ARefusedReleaseDeleteShowsTheMessageAndDoesNotRefresh)
{
    auto w = open<TFListeSupports>();
    ASSERT_EQ(keys(*w), (QList<int>{1, 2}));
    db->c().exec(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'vendu'; END$$;"
        "CREATE TRIGGER refuse BEFORE DELETE ON supports FOR EACH ROW EXECUTE FUNCTION refuse();"
        "INSERT INTO supports (idsupport, nom) VALUES (3, 'Nouveau');"));
    select(*w, {1});
    ui.answers.push_back(Answer::No);
    w->aDelExecute();
    EXPECT_TRUE(ui.messages.isEmpty());
    ui.answers.push_back(Answer::Yes);
    w->aDelExecute();
    EXPECT_EQ(ui.questions.last(),
              QStringLiteral("Supprimer ces supports ? Cette opération est irréversible !"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], QStringLiteral("Suppression impossible : vendu"));
    EXPECT_EQ(keys(*w), (QList<int>{1, 2})) << "not refreshed: the new release is not listed";
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM supports WHERE idsupport=1")), 1);
}

// Dormant artists (TRUE and NULL) are hidden until "Voir en sommeil".
TEST_F(EntityLists, DormantArtistsShowOnlyWithVoirEnSommeil)
{
    db->c().exec(QStringLiteral("UPDATE artists SET ensommeil=true WHERE idad=1;"
                                "UPDATE artists SET ensommeil=NULL WHERE idad=2;"
                                "INSERT INTO artists (idad, nom, ensommeil) VALUES (3, 'Éveillé', false);"));
    auto w = open<TFListeAd>();
    EXPECT_EQ(keys(*w), QList<int>{3});
    w->aVoirEnSommeil()->trigger();
    EXPECT_EQ(keys(*w), (QList<int>{1, 2, 3}));
    w->aVoirEnSommeil()->trigger();
    EXPECT_EQ(keys(*w), QList<int>{3});
}

// A stored template that no longer exists opens "default", which is
// written back at closing; a chosen template is kept for the next opening.
TEST_F(EntityLists, AMissingStoredTemplateFallsBackToDefaultAndIsWrittenBack)
{
    writeUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate"), QStringLiteral("Disparu"));
    auto w = open<TFListeContrats>();
    EXPECT_EQ(w->Template(), QStringLiteral("default"));
    EXPECT_EQ(w->frmSmartList1()->LTName(), QStringLiteral("default"));
    EXPECT_TRUE(ui.messages.isEmpty());
    w->close();
    EXPECT_EQ(readUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate")), QStringLiteral("default"));

    db->c().exec(QStringLiteral("INSERT INTO listtemplates (name, maintable) VALUES ('Court', 'contrats');"
                                "INSERT INTO ltfields (idlisttemplate, fieldname) "
                                "SELECT idlisttemplate, 'idcontrat' FROM listtemplates WHERE name='Court';"
                                "INSERT INTO ltfields (idlisttemplate, fieldname) "
                                "SELECT idlisttemplate, 'numero' FROM listtemplates WHERE name='Court';"));
    auto again = open<TFListeContrats>();
    // A right click on a record cell pops the templates menu up; the active
    // template is checked by exact name.
    QTreeView *view = again->frmSmartList1()->vList()->view();
    rightClick(view->viewport(), view->visualRect(view->model()->index(0, 1)).center());
    ASSERT_TRUE(again->pmTemplates()->isVisible());
    QAction *court = nullptr;
    for (QAction *a : again->templatesSubmenu()->actions()) {
        if (a->text() == QStringLiteral("default")) {
            EXPECT_TRUE(a->isChecked());
        }
        if (a->text() == QStringLiteral("Court"))
            court = a;
    }
    ASSERT_NE(court, nullptr);
    EXPECT_FALSE(court->isChecked());
    EXPECT_EQ(again->templatesSubmenu()->actions().last()->text(), QStringLiteral("Edit list templates"));
    again->pmTemplates()->hide();
    court->trigger();
    EXPECT_EQ(again->frmSmartList1()->LTName(), QStringLiteral("Court"));
    again->close();
    auto third = open<TFListeContrats>();
    EXPECT_EQ(third->frmSmartList1()->LTName(), QStringLiteral("Court"));
}

// A template whose statement fails leaves the create button, the server's
// message and the templates menu; another template brings the list back,
// and the failing one is not the next opening's.
TEST_F(EntityLists, ABrokenTemplateLeavesTheTemplatesMenuWithinReach)
{
    db->c().execText(QStringLiteral(
        "INSERT INTO listtemplates (name, maintable) VALUES ('Cassé', 'contrats');"
        "INSERT INTO ltfields (idlisttemplate, fieldname) "
        "SELECT idlisttemplate, f FROM listtemplates, (VALUES ('idcontrat'), ('colonnedisparue')) x(f)"
        " WHERE name='Cassé';"));
    writeUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate"), QStringLiteral("Cassé"));
    auto w = open<TFListeContrats>();
    TfrmSmartList *frame = w->frmSmartList1();
    EXPECT_FALSE(frame->isListOpen());
    EXPECT_TRUE(frame->bCreate()->isVisible());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("colonnedisparue")))
        << ui.messages.first().toStdString();

    // Under the create button, and on a right click anywhere in its place.
    ASSERT_TRUE(w->bTemplates()->isVisible());
    EXPECT_EQ(w->bTemplates()->text(), w->templatesSubmenu()->title());
    rightClick(frame->createPage(), QPoint(5, 5));
    EXPECT_TRUE(w->pmTemplates()->isVisible());
    w->pmTemplates()->hide();
    w->bTemplates()->click();
    ASSERT_TRUE(w->pmTemplates()->isVisible());
    QStringList names;
    QAction *fallback = nullptr;
    for (QAction *a : w->templatesSubmenu()->actions()) {
        names << a->text();
        if (a->text() == QStringLiteral("Cassé")) {
            EXPECT_TRUE(a->isChecked());
        }
        if (a->text() == QStringLiteral("default"))
            fallback = a;
    }
    ASSERT_NE(fallback, nullptr) << names.join(QLatin1Char('|')).toStdString();
    w->pmTemplates()->hide();

    // Closed on the broken template: the next opening starts on "default".
    w->close();
    EXPECT_EQ(readUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate")), QStringLiteral("default"));
    ui.messages.clear();
    auto again = open<TFListeContrats>();
    EXPECT_TRUE(again->frmSmartList1()->isListOpen());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    again->close();

    // Choosing another template from the locked state brings the list back.
    writeUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate"), QStringLiteral("Cassé"));
    auto third = open<TFListeContrats>();
    ASSERT_FALSE(third->frmSmartList1()->isListOpen());
    third->bTemplates()->click();
    QAction *other = nullptr;
    for (QAction *a : third->templatesSubmenu()->actions())
        if (a->text() == QStringLiteral("default"))
            other = a;
    ASSERT_NE(other, nullptr);
    third->pmTemplates()->hide();
    other->trigger();
    EXPECT_TRUE(third->frmSmartList1()->isListOpen());
    EXPECT_EQ(third->frmSmartList1()->LTName(), QStringLiteral("default"));
    EXPECT_TRUE(third->frmSmartList1()->vList()->isVisible());
    EXPECT_FALSE(third->bTemplates()->isVisible());
    EXPECT_EQ(keys(*third).size(),
              db->c().selectValue(QStringLiteral("SELECT count(*) FROM contrats")).toInt());
    third->close();
    EXPECT_EQ(readUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate")), QStringLiteral("default"));
}

// One selected title: the merge says so and opens no dialog; a header
// right click shows the frame's own menu, not the templates menu.
TEST_F(EntityLists, MergeNeedsTwoRowsAndHeadersKeepTheFrameMenu)
{
    auto w = open<TFListeTitres>();
    select(*w, {1});
    w->aMergeExecute();
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Vous devez sélectionner au moins 2 titres (avec Ctrl + clic)")});
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);

    QHeaderView *header = w->frmSmartList1()->vList()->view()->header();
    rightClick(header->viewport(), QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(w->frmSmartList1()->LastHitTest().kind, TfrmSmartList::HitKind::Header);
    EXPECT_FALSE(w->pmTemplates()->isVisible());
    w->frmSmartList1()->pmSL()->hide();

    // The context menu's states follow the selection.
    QTreeView *view = w->frmSmartList1()->vList()->view();
    select(*w, {1, 2});
    rightClick(view->viewport(), view->visualRect(view->model()->index(0, 1)).center());
    EXPECT_TRUE(w->aMerge()->isEnabled());
    EXPECT_FALSE(w->aClone()->isEnabled());
    EXPECT_EQ(w->templatesSubmenu()->title(), QStringLiteral("Modèles de listes"));
    w->pmTemplates()->hide();
}

// The editor of an unknown template says so.
TEST_F(EntityLists, TheEditorOfAnUnknownTemplateSaysSo)
{
    auto w = open<TFListeSupports>();
    w->setTemplate(QStringLiteral("Parti"));
    w->aEditListTemplatesExecute();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Template Parti not found")});
}

// "Dupliquer ce contrat" is enabled for one selected contract and copies it.
TEST_F(EntityLists, TheContractCopyNeedsOneSelectedContract)
{
    auto w = open<TFListeContrats>();
    select(*w, {1, 2});
    EXPECT_FALSE(w->aCloneContract()->isEnabled());
    select(*w, {1});
    ASSERT_TRUE(w->aCloneContract()->isEnabled());
    w->aCloneContract()->trigger();
    EXPECT_EQ(db->column(QStringLiteral("SELECT numero FROM contrats WHERE numero LIKE 'C-1%' ORDER BY 1")),
              (QStringList{QStringLiteral("C-1"), QStringLiteral("C-1-DUP")}));
    EXPECT_EQ(keys(*w).size(), 4) << "the list is refreshed";
}

// The navigator's indexes and the releases grid's Enter and Insert reach
// the card openers; every index is marked done.
TEST_F(EntityLists, NavigatorAndGridKeysOpenTheCards)
{
    QStringList opened;
    registerCardOpener(QStringLiteral("idsupport"),
                       [&opened](int key) { opened << QStringLiteral("card %1").arg(key); });
    registerNewCardOpener(QStringLiteral("idsupport"), [&opened](const CardPresets &) { opened << "new"; });
    auto w = open<TFListeSupports>();
    select(*w, {2});
    for (int index : {6, 9, 3}) {
        bool done = false;
        w->NavButtonsCallback(w->frmSmartList1(), index, done);
        EXPECT_TRUE(done) << index;
    }
    QTreeView *view = w->frmSmartList1()->vList()->view();
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Insert);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("new"), QStringLiteral("card 2"), QStringLiteral("card 2"),
                                   QStringLiteral("new")}));
    registerCardOpener(QStringLiteral("idsupport"), {});
    registerNewCardOpener(QStringLiteral("idsupport"), {});
}
