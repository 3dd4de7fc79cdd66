/*
 * Exercises the list windows for titles, releases, contracts and artists on a small PostgreSQL
 * catalogue. A test seeds rows with SQL, opens a window through the fixture, selects records by
 * key, runs one of the window's actions, and then compares the database, the keys still listed and
 * the recorded messages. Answers to confirmation questions are queued before the action that asks
 * them. The remembered template travels from one window to the next through the user settings,
 * which the fixture keeps in a temporary folder. Two tests go below the windows, one calling the
 * delete functions inside an open transaction, the other feeding navigator indexes and key presses
 * to the card openers.
 */
#include "appcore/data/RowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/RecordDeletes.h"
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
    // The settings are redirected before the database context and the windows exist, so a window
    // opened by a test can only find the template that the same test stored.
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

    // The caller owns the window through the returned pointer. Deletion on close is switched off
    // because the tests call close() and the pointer still deletes the window later; with it on,
    // the window would be deleted twice. It is sized and shown because the tests ask for cell
    // rectangles and visibility.
    template <class Window> std::unique_ptr<Window> open()
    {
        auto w = std::make_unique<Window>(db->context);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 500);
        w->show();
        return w;
    }

    // Reads the key column of the rows the grid holds, not the database, so the result tells
    // whether a list was refreshed. Sorting makes comparisons independent of the display order. A
    // grid without a source gives an empty list.
    static QList<int> keys(EntityListWindow &w)
    {
        QList<int> out;
        RowSource *s = w.frmSmartList1()->vList()->source();
        for (int r = 0; s && r < s->rowCount(); ++r)
            out << s->value(r, w.setup().keyColumn).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Turns record keys into source rows and selects those. The list must be open, since the
    // source is used unchecked. A key that is not listed is skipped without an error, so a test
    // that depends on the selection should check it.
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
    // The position is in the target's own coordinates. The event is delivered before this returns,
    // so a menu popped up without blocking can be checked on the next line. No mouse press is
    // sent, so the click itself does not change the selection.
    static void rightClick(QWidget *target, const QPoint &pos)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
    }

    // Declared first and so destroyed last: the folder outlives the database object. That one is a
    // pointer because it is only created in SetUp, after the PostgreSQL check.
    QTemporaryDir settingsDir;
    std::unique_ptr<test::CardDatabase> db;
    test::RecordingInteraction ui;
};

} // namespace

// "Sunrise" becomes "Sunrise (copie)" with its contracts and ratios only;
// a second insert that fails leaves no copy behind.
TEST_F(EntityLists, DuplicatingATitleCopiesItsContractsInOneTransaction)
{
    // Title 10 has two contracts, which the copy must take over with ratios 30 and 70, and a
    // release and a code, which it must not.
    db->c().execScript(
        QStringLiteral("INSERT INTO titres (idtitre, nom, interprete) VALUES (10, 'Sunrise', 'Lune');"
                       "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (10, 1, 30), (10, 2, 70);"
                       "INSERT INTO titresupport (idtitre, idsupport) VALUES (10, 1);"
                       "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'FRZ011200010', 10);"));
    auto w = open<TFListeTitres>();
    select(*w, {10});
    w->aCloneExecute();
    // The helper returns the integer the query selects, here the key of the new title and not a
    // number of rows.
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

    // The trigger refuses contract rows and not titles, so the second copy fails after its title
    // could already have been inserted. Only a rollback of the whole copy removes that title
    // again.
    db->c().execScript(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refusé'; "
        "END$$;"
        "CREATE TRIGGER refuse BEFORE INSERT ON titrecontrat FOR EACH ROW EXECUTE FUNCTION refuse();"));
    select(*w, {10});
    w->aCloneExecute();
    // The one row is the first, successful copy; a title left behind by the failed attempt would
    // make it 2.
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM titres WHERE nom='Sunrise (copie)'")), 1);
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().contains(QStringLiteral("refusé")));
}

// Deleting two titles removes their contract, release and code rows and
// rebuilds the castings, also when the delete fails and is rolled back.
TEST_F(EntityLists, DeletingTitlesRebuildsTheCastingsEvenAfterAFailure)
{
    // The seeded castings 1:1 and 1:2 come from titles 10 and 11 on release 1. Title 2 links
    // contract 2 to release 2, but no casting is seeded for that pair, so 2:2 can only appear
    // through a rebuild.
    db->c().execScript(QStringLiteral(
        "INSERT INTO titres (idtitre, nom) VALUES (10, 'A'), (11, 'B');"
        "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (10, 1, 100), (11, 2, 100), (2, 2, 100);"
        "INSERT INTO titresupport (idtitre, idsupport) VALUES (10, 1), (11, 1), (2, 2);"
        "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC', 'X1', 10), ('ISRC', 'X2', 11);"
        "INSERT INTO castings (idsupport, idcontrat, nbtitres) VALUES (1, 1, 1), (1, 2, 1);"));
    auto w = open<TFListeTitres>();
    select(*w, {10, 11});
    // Queued beforehand because the question is asked and answered inside the delete call.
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
    // Both old pairs are gone with their titles, and 2:2 has been worked out from title 2's links.
    // Removing stale rows alone would have left the table empty.
    EXPECT_EQ(db->column(QStringLiteral("SELECT idsupport||':'||idcontrat FROM castings ORDER BY 1")),
              QStringList{QStringLiteral("2:2")});
    EXPECT_FALSE(keys(*w).contains(10));

    // A refused delete: nothing goes, the castings are rebuilt all the same.
    db->c().execScript(QStringLiteral(
        "INSERT INTO castings (idsupport, idcontrat, nbtitres) VALUES (1, 1, 3);"
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'gardé'; END$$;"
        "CREATE TRIGGER refuse BEFORE DELETE ON titres FOR EACH ROW EXECUTE FUNCTION refuse();"));
    // Title 2 is now the one to delete, with a false casting 1:1 planted and a trigger that
    // refuses at the titles table.
    select(*w, {2});
    ui.answers.push_back(Answer::Yes);
    w->aDelExecute();
    EXPECT_TRUE(ui.messages.last().contains(QStringLiteral("gardé")));
    // The link row is still there, so whatever was removed before the refusal has been rolled back
    // with it.
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM titrecontrat WHERE idtitre=2")), 1);
    // The planted 1:1 has gone although the delete was undone, so the rebuild must not share the
    // transaction that is rolled back.
    EXPECT_EQ(db->column(QStringLiteral("SELECT idsupport||':'||idcontrat FROM castings ORDER BY 1")),
              QStringList{QStringLiteral("2:2")});
}

// A release delete refused by the server shows its message and leaves the
// list as it was; No asks nothing more.
TEST_F(EntityLists, ARefusedReleaseDeleteShowsTheMessageAndDoesNotRefresh)
{
    auto w = open<TFListeSupports>();
    ASSERT_EQ(keys(*w), (QList<int>{1, 2}));
    // Release 3 is added after the list was opened and serves as a marker: a refresh would turn
    // the keys 1, 2 into 1, 2, 3.
    db->c().execScript(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'vendu'; END$$;"
        "CREATE TRIGGER refuse BEFORE DELETE ON supports FOR EACH ROW EXECUTE FUNCTION refuse();"
        "INSERT INTO supports (idsupport, nom) VALUES (3, 'Nouveau');"));
    select(*w, {1});
    // The trigger is already in place, so an attempted delete would have left a message; none
    // after No shows that nothing was tried.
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

// Every reference to a title, release or contract, found in the schema
// itself: each column of that name (or naming a parent contract or a box
// set) of every table but the calculation's work tables.
static QStringList danglingReferences(test::CardDatabase &db)
{
    QStringList found;
    // Each result row pairs a referencing column with the key it must match: idcoffret goes to
    // supports, and idcontratparent falls through to contrats. The three key columns themselves
    // are left out, as they would only be compared with themselves. Reading the schema means a
    // table added later is covered without changing this query, provided it uses one of these
    // column names.
    const db::ResultSet columns = db.c().exec(QStringLiteral(
        "SELECT table_name, column_name, CASE WHEN column_name IN ('idtitre') THEN 'titres.idtitre'"
        " WHEN column_name IN ('idsupport', 'idcoffret') THEN 'supports.idsupport'"
        " ELSE 'contrats.idcontrat' END"
        " FROM information_schema.columns c JOIN information_schema.tables t USING (table_schema, table_name)"
        " WHERE table_schema = current_schema() AND t.table_type = 'BASE TABLE' AND table_name NOT LIKE "
        "'tmp%'"
        "   AND column_name IN ('idtitre', 'idsupport', 'idcoffret', 'idcontrat', 'idcontratparent')"
        "   AND NOT (table_name, column_name) IN (('titres', 'idtitre'), ('supports', 'idsupport'),"
        "                                         ('contrats', 'idcontrat'))"
        " ORDER BY 1, 2"));
    for (int r = 0; r < columns.rowCount(); ++r) {
        const QString table = columns.text(r, 0), column = columns.text(r, 1);
        const QStringList target = columns.text(r, 2).split(QLatin1Char('.'));
        // Counts values with no matching key. For coffrets.idcoffret the target
        // "supports.idsupport" splits into table and column for %3 and %4. NULL is skipped because
        // it names nothing, as in a sales line without a title.
        const int n =
            db.count(QStringLiteral("SELECT count(*) FROM %1 x WHERE x.%2 IS NOT NULL AND NOT EXISTS"
                                    " (SELECT 1 FROM %3 r WHERE r.%4 = x.%2)")
                         .arg(table, column, target[0], target[1]));
        if (n > 0)
            found << QStringLiteral("%1.%2: %3").arg(table, column).arg(n);
    }
    return found;
}

// The list deletes: a record that sales lines or closings use is refused
// with the count, and nothing goes; any other goes with every row that
// names it. Nothing is left naming a missing title, release or contract.
TEST_F(EntityLists, DeletesRefuseUsedRecordsAndLeaveNoRowBehind)
{
    // The artists are woken first because their list hides dormant ones, and a hidden artist could
    // not be selected by key. The seed also fixes the counts expected in the refusals: two sales
    // lines for title 2, one for release 2, and for contract 1 one balance plus one provision,
    // which makes 2.
    db->c().execScript(QStringLiteral(
        "UPDATE artists SET ensommeil = false;"
        "INSERT INTO beneficiaires (idbeneficiaire, idad, nom) VALUES (1, 1, 'Camille'), (2, 2, 'Gratteurs');"
        // Title 2 and release 2 are sold.
        "INSERT INTO ventes (idvente, idtitre, idsupport, qte, montant, datevente, tors) VALUES"
        "  (1, 2, NULL, 1, 9.70, '2024-03-31', 'T'), (2, 2, NULL, 1, 1, '2024-03-31', 'T'),"
        "  (3, NULL, 2, 1, 5, '2024-03-31', 'S');"
        // Contract 1 was closed: a balance and a provision.
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (1, 1, 1, 1);"
        "INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) VALUES (1, 1, 10, "
        "'2023-12-31');"
        "INSERT INTO provisions (idcontrat, datecloture, montant) VALUES (1, '2023-12-31', 3);"
        // Contracts 2 and 3 of artist 2 have everything but closings; 3 is
        // the child of 2.
        "UPDATE contrats SET idcontratparent = 2 WHERE idcontrat = 3;"
        "INSERT INTO paliers (idpalier, idcontrat, isdefault, name) VALUES (1, 2, true, 'P'), (2, 3, true, "
        "'P');"
        "INSERT INTO canauxvente (idcontrat, idpalier, libelle) VALUES (2, 1, 'Tout'), (3, 2, 'Tout');"
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (2, 2, 1, 1),"
        "  (3, 2, 1, 1);"
        "INSERT INTO equivalences (idcontrat, idtypesupport, coeff) VALUES (2, 1, 1), (3, 1, 1);"
        "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (1, 2, 20), (2, 3, 100);"
        "INSERT INTO castings (idsupport, idcontrat, nbtitres) VALUES (1, 2, 1), (2, 3, 1);"
        "INSERT INTO lienscontratscategories (idcontrat, idcategoriesupport, abattement) VALUES (2, 1, 10),"
        "  (3, 1, 10);"
        // Release 1: codes, a track, a box set holding release 2.
        "INSERT INTO codes (codetype, code, idsupport) VALUES ('UPC', '3760000000001', 1);"
        "INSERT INTO titresupport (idtitre, idsupport) VALUES (1, 1), (2, 2);"
        "INSERT INTO coffrets (idcoffret, idsupport, coeffcoffret) VALUES (1, 2, 1);"));
    // Joins eight row counts into one string, so a single comparison shows whether a refused
    // delete removed a row from any of these tables.
    const QString snapshot = QStringLiteral(
        "SELECT (SELECT count(*) FROM titres) || '/' || (SELECT count(*) FROM supports) || '/' ||"
        " (SELECT count(*) FROM contrats) || '/' || (SELECT count(*) FROM artists) || '/' ||"
        " (SELECT count(*) FROM titrecontrat) || '/' || (SELECT count(*) FROM paliers) || '/' ||"
        " (SELECT count(*) FROM titresupport) || '/' || (SELECT count(*) FROM beneficiaires)");

    enum Window { Titles, Releases, Contracts, Artists };
    // The cases share one database and run in this order. The refusals come first, while the seed
    // is whole; the deletes then work on what the earlier ones left. Contract 2 goes before its
    // artist, so its own delete is tested and not just the artist's.
    const struct {
        Window window;
        int key;
        QString refusal; // empty: deleted
    } cases[] = {
        {Titles, 2, QStringLiteral("Suppression impossible : 2 ligne(s) de vente utilisent ce titre.")},
        {Releases, 2, QStringLiteral("Suppression impossible : 1 ligne(s) de vente utilisent ce support.")},
        {Contracts, 1,
         QStringLiteral("Suppression impossible : 2 ligne(s) de clôture utilisent ce contrat.")},
        {Artists, 1,
         QStringLiteral(
             "Suppression impossible : 2 ligne(s) de clôture utilisent les contrats de cet artiste.")},
        {Contracts, 2, QString()},
        {Artists, 2, QString()},
        {Titles, 1, QString()},
        {Releases, 1, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("window %1, key %2").arg(int(c.window)).arg(c.key).toStdString());
        const QString before = db->c().selectValue(snapshot).toString();
        std::unique_ptr<EntityListWindow> w;
        switch (c.window) {
        case Titles:
            w = open<TFListeTitres>();
            break;
        case Releases:
            w = open<TFListeSupports>();
            break;
        case Contracts:
            w = open<TFListeContrats>();
            break;
        case Artists:
            w = open<TFListeAd>();
            break;
        }
        select(*w, {c.key});
        // Guards against an empty or wrong selection, with which the delete would do nothing or
        // hit another record and the checks below would mislead.
        ASSERT_EQ(w->frmSmartList1()->GetSelectedKeys(), (QVector<qint64>{c.key}));
        ui.messages.clear();
        // Yes is queued for the refused cases too, so that a record which stays was kept by the
        // refusal and not by a No.
        ui.answers.push_back(Answer::Yes);
        w->aDelExecute();
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(ui.messages, QStringList{c.refusal});
            EXPECT_EQ(db->c().selectValue(snapshot).toString(), before) << "nothing deleted";
        } else {
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(keys(*w).contains(c.key));
        }
        // Checked after each case, so a leftover is reported under the window and key that caused
        // it.
        EXPECT_EQ(danglingReferences(*db), QStringList());
    }
    // What went, and what the refusals kept.
    EXPECT_EQ(db->column(QStringLiteral("SELECT idtitre FROM titres ORDER BY 1")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(db->column(QStringLiteral("SELECT idsupport FROM supports ORDER BY 1")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(db->column(QStringLiteral("SELECT idcontrat FROM contrats ORDER BY 1")),
              QStringList{QStringLiteral("1")});
    // Beneficiary 2 belonged to artist 2 and went with that artist; beneficiary 1 stays with
    // artist 1, whose delete was refused.
    EXPECT_EQ(db->column(QStringLiteral("SELECT idbeneficiaire FROM beneficiaires")),
              QStringList{QStringLiteral("1")});
    // These tables were seeded only for contracts 2 and 3 and release 1, so they must end up
    // empty. The box set row goes with release 1 even though release 2, which it holds, remains.
    for (const char *table : {"paliers", "canauxvente", "equivalences", "castings", "lienscontratscategories",
                              "codes", "coffrets"})
        EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM ventes")), 3);
}

// Until the delete commits, nothing can start using what it deletes: no
// sales line is matched to the title, no closing writes for the contract.
TEST_F(EntityLists, ADeleteHoldsOffNewSalesLinesAndClosingsUntilItCommits)
{
    // The line starts without a title, so it can be matched to one from the other connection.
    db->c().exec(QStringLiteral("INSERT INTO ventes (idvente, qte, montant, datevente, tors)"
                                " VALUES (1, 1, 1, '2024-03-31', 'T')"));
    // The delete functions are called directly, not through a window, so that the transaction
    // stays open while the other connection tries its statements.
    db::TransactionGuard transaction(db->c());
    DeleteTitles(db->c(), {2});
    DeleteContracts(db->c(), {3});
    // A session does not wait for its own locks, so the competing statements need a second
    // connection to the same database.
    db::Connection other(db->c().settings());
    other.connect();
    // Both connections are used from this one thread: without a timeout the first blocked
    // statement would wait for a commit that is never reached. After 300 ms the server turns the
    // wait into an error, which is what the checks expect.
    other.exec(QStringLiteral("SET lock_timeout = '300ms'"));
    EXPECT_THROW(other.exec(QStringLiteral("UPDATE ventes SET idtitre = 2 WHERE idvente = 1")), db::DbError);
    // The closing takes its contracts' rows first, then writes.
    EXPECT_THROW(other.exec(QStringLiteral("SELECT 1 FROM contrats WHERE idcontrat = 3 FOR NO KEY UPDATE")),
                 db::DbError);
    EXPECT_THROW(other.exec(QStringLiteral("INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde,"
                                           " datecloture) VALUES (1, 3, 0, '2024-03-31')")),
                 db::DbError);
    transaction.commit();
    // Once the commit has released the locks, the same sales line can be matched, this time to
    // title 1, which was not deleted.
    EXPECT_NO_THROW(other.exec(QStringLiteral("UPDATE ventes SET idtitre = 1 WHERE idvente = 1")));
}

// Dormant artists (TRUE and NULL) are hidden until "Voir en sommeil".
TEST_F(EntityLists, DormantArtistsShowOnlyWithVoirEnSommeil)
{
    // One artist for each state of the flag: 1 is true, 2 is NULL, 3 is false. Only an explicit
    // false counts as awake, so a filter that merely excluded true would wrongly list artist 2.
    db->c().execScript(QStringLiteral("UPDATE artists SET ensommeil=true WHERE idad=1;"
                                "UPDATE artists SET ensommeil=NULL WHERE idad=2;"
                                "INSERT INTO artists (idad, nom, ensommeil) VALUES (3, 'Éveillé', false);"));
    auto w = open<TFListeAd>();
    EXPECT_EQ(keys(*w), QList<int>{3});
    // The action is a toggle that takes effect at once: the first trigger adds artists 1 and 2,
    // the second hides them again.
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
    // The fallback is silent; a missing template is not reported to the user.
    EXPECT_TRUE(ui.messages.isEmpty());
    w->close();
    // Read after close(), which is when the window stores the template actually in use.
    EXPECT_EQ(readUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate")), QStringLiteral("default"));

    // The new template is added before the next window opens, so that window's menu can offer it.
    // It has just two fields, the contract's key and its number.
    db->c().execScript(QStringLiteral("INSERT INTO listtemplates (name, maintable) VALUES ('Court', 'contrats');"
                                "INSERT INTO ltfields (idlisttemplate, fieldname) "
                                "SELECT idlisttemplate, 'idcontrat' FROM listtemplates WHERE name='Court';"
                                "INSERT INTO ltfields (idlisttemplate, fieldname) "
                                "SELECT idlisttemplate, 'numero' FROM listtemplates WHERE name='Court';"));
    auto again = open<TFListeContrats>();
    // A right click on a record cell pops the templates menu up; the active
    // template is checked by exact name.
    QTreeView *view = again->frmSmartList1()->vList()->view();
    // The rectangle of a cell is given in viewport coordinates, so the event goes to the viewport
    // and not to the view.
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
    // The submenu ends with the editor's entry, so code that walks its actions must not take every
    // one for a template.
    EXPECT_EQ(again->templatesSubmenu()->actions().last()->text(), QStringLiteral("Edit list templates"));
    // The popup is closed by hand because triggering an action from code does not dismiss the menu
    // it sits in.
    again->pmTemplates()->hide();
    court->trigger();
    EXPECT_EQ(again->frmSmartList1()->LTName(), QStringLiteral("Court"));
    again->close();
    // Gets its template from the settings that the previous window wrote on closing, so the choice
    // has made the full round trip.
    auto third = open<TFListeContrats>();
    EXPECT_EQ(third->frmSmartList1()->LTName(), QStringLiteral("Court"));
}

// A template whose statement fails leaves the create button, the server's
// message and the templates menu; another template brings the list back,
// and the failing one is not the next opening's.
TEST_F(EntityLists, ABrokenTemplateLeavesTheTemplatesMenuWithinReach)
{
    // A field of the catalogue whose column the table lost.
    db->c().execScript(QStringLiteral(
        "ALTER TABLE contrats DROP COLUMN memocontrat;"
        "INSERT INTO listtemplates (name, maintable) VALUES ('Cassé', 'contrats');"
        "INSERT INTO ltfields (idlisttemplate, fieldname) "
        "SELECT idlisttemplate, f FROM listtemplates, (VALUES ('idcontrat'), ('memocontrat')) x(f)"
        " WHERE name='Cassé';"));
    // Unlike a missing template, this one exists and is found by name; it fails only when its
    // statement reaches the server.
    writeUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate"), QStringLiteral("Cassé"));
    auto w = open<TFListeContrats>();
    TfrmSmartList *frame = w->frmSmartList1();
    EXPECT_FALSE(frame->isListOpen());
    EXPECT_TRUE(frame->bCreate()->isVisible());
    ASSERT_EQ(ui.messages.size(), 1);
    // The text must name the lost column, so the user can tell which field breaks the template.
    EXPECT_TRUE(ui.messages.first().contains(QStringLiteral("memocontrat")))
        << ui.messages.first().toStdString();

    // Under the create button, and on a right click anywhere in its place.
    ASSERT_TRUE(w->bTemplates()->isVisible());
    EXPECT_EQ(w->bTemplates()->text(), w->templatesSubmenu()->title());
    rightClick(frame->createPage(), QPoint(5, 5));
    EXPECT_TRUE(w->pmTemplates()->isVisible());
    w->pmTemplates()->hide();
    // The menu was hidden just before, so its being visible again can only come from the button.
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
    // The broken template was still the active one at closing, yet "default" is stored. Otherwise
    // each new window would open locked again.
    EXPECT_EQ(readUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate")), QStringLiteral("default"));
    ui.messages.clear();
    auto again = open<TFListeContrats>();
    EXPECT_TRUE(again->frmSmartList1()->isListOpen());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    again->close();

    // Choosing another template from the locked state brings the list back.
    writeUserConfig(QStringLiteral("FListeContrats\\ActiveTemplate"), QStringLiteral("Cassé"));
    // The broken name had to be stored once more, since closing the earlier windows left "default"
    // in the settings.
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
    // The expected number is read from the table, so the check means that every contract is
    // listed, however many the catalogue has.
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
    // Five pixels into the second section and halfway down, so the click lands on a column header
    // and not on a record cell.
    rightClick(header->viewport(), QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(w->frmSmartList1()->LastHitTest().kind, TfrmSmartList::HitKind::Header);
    EXPECT_FALSE(w->pmTemplates()->isVisible());
    w->frmSmartList1()->pmSL()->hide();

    // The context menu's states follow the selection.
    QTreeView *view = w->frmSmartList1()->vList()->view();
    // Two selected titles are the fewest a merge accepts and one too many for a copy, so the two
    // actions must show opposite states.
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
    // Only the name is changed, to one with no stored template; the editor action then has to find
    // out for itself that it is unknown.
    w->setTemplate(QStringLiteral("Parti"));
    w->aEditListTemplatesExecute();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Template Parti not found")});
}

// "Dupliquer ce contrat" is enabled for one selected contract and copies it.
TEST_F(EntityLists, TheContractCopyNeedsOneSelectedContract)
{
    auto w = open<TFListeContrats>();
    select(*w, {1, 2});
    // The state is read without opening a menu, so it must follow the selection itself.
    EXPECT_FALSE(w->aCloneContract()->isEnabled());
    select(*w, {1});
    ASSERT_TRUE(w->aCloneContract()->isEnabled());
    w->aCloneContract()->trigger();
    // The pattern matches the original and any copy derived from its number, so a second copy
    // would show up as a third entry.
    EXPECT_EQ(db->column(QStringLiteral("SELECT numero FROM contrats WHERE numero LIKE 'C-1%' ORDER BY 1")),
              (QStringList{QStringLiteral("C-1"), QStringLiteral("C-1-DUP")}));
    // Three contracts from the catalogue plus the copy.
    EXPECT_EQ(keys(*w).size(), 4) << "the list is refreshed";
}

// The navigator's indexes and the releases grid's Enter and Insert reach
// the card openers; every index is marked done.
TEST_F(EntityLists, NavigatorAndGridKeysOpenTheCards)
{
    // The openers registered below hold a reference to this local list, so they must be replaced
    // before the test returns.
    QStringList opened;
    registerCardOpener(QStringLiteral("idsupport"),
                       [&opened](int key) { opened << QStringLiteral("card %1").arg(key); });
    registerNewCardOpener(QStringLiteral("idsupport"), [&opened](const CardPresets &) { opened << "new"; });
    auto w = open<TFListeSupports>();
    select(*w, {2});
    for (int index : {6, 9, 3}) {
        // Reset for each index, so a value left by the previous one cannot hide an index that does
        // not mark itself done.
        bool done = false;
        w->NavButtonsCallback(w->frmSmartList1(), index, done);
        EXPECT_TRUE(done) << index;
    }
    QTreeView *view = w->frmSmartList1()->vList()->view();
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_Insert);
    // Three indexes and two keys leave only four entries, so not every input opens a card, though
    // each index still has to be marked done. The order counts as well: the indexes were sent
    // before Enter and Insert.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("new"), QStringLiteral("card 2"), QStringLiteral("card 2"),
                                   QStringLiteral("new")}));
    // The registry outlives the test, and a later call would write to a list that no longer
    // exists.
    registerCardOpener(QStringLiteral("idsupport"), {});
    registerNewCardOpener(QStringLiteral("idsupport"), {});
}
