/*
 * Drives the contract card as a user would, through its buttons, tabs, grid toolbars and drops,
 * against a PostgreSQL database filled from SQL scripts. A test creates a recorder for messages
 * and questions, then the database, then opens a card on a contract key; afterwards it compares
 * what the card shows and what a separate SQL query finds stored. Answers to questions are queued
 * in the recorder before the action that asks. Locals are destroyed in reverse order, so the card
 * goes before the database it uses, and both go before the recorder.
 */
#include "appcore/data/Dataset.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/ContractCardData.h"
#include "entitylists/ui/RecordCardRegistration.h"
#include "entitylists/ui/TFFicheContrat.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using entitylists::TFFicheContrat;

namespace
{

// Compared as a whole string, so its spelling and missing accents must match what the card says
// when one of its own channels is dropped back on it without Ctrl.
const QString kCtrlMessage = QStringLiteral("Vous devez appuyer sur Ctrl avant de relacher le bouton de la "
                                            "souris pour dupliquer des canaux de vente ainsi");

// Values belong to columns by position: in {"idtitre", "nom"} with {2, "Second"}, the 2 is the
// title's key. Callers keep each row as long as the column list.
ui::DraggedRows dragged(const QStringList &columns, const QVector<QVector<Variant>> &values)
{
    ui::DraggedRows rows;
    rows.columns = columns;
    rows.rows = values;
    return rows;
}

// Plays a drag that ends on the target: an enter event, then the drop, as Qt delivers them to a
// widget. Callers pass a grid's viewport, because item views receive drag events there. sendEvent
// runs the handlers before returning and takes no ownership, so the mime data can stay with this
// function. Acceptance is not reported back; callers read the outcome from the database or the
// messages.
void dropOn(QWidget *target, const ui::DraggedRows &rows, Qt::KeyboardModifiers modifiers)
{
    std::unique_ptr<QMimeData> mime(rows.toMimeData());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
}

// Contract 1 has two payees' worth of people around, a tier of its own
// besides the default one and two channels; contract 2 has one channel.
const char *kContracts = R"(
INSERT INTO beneficiaires (idbeneficiaire, idad, nom) VALUES (1, 1, 'Camille D.'), (2, 2, 'Gratteurs SARL'),
  (3, NULL, 'Editions Nord');
INSERT INTO paliers (idpalier, idcontrat, isdefault, name) VALUES (1, 1, true, 'Default'), (2, 1, false, 'Export'),
  (3, 2, true, 'Default');
INSERT INTO canauxvente (idcanalvente, idcontrat, idpays, idbaseprix, idpalier, coeff, libelle)
  VALUES (1, 1, 250, 0, 2, 12.5, 'France'), (2, 1, NULL, 4, NULL, 0.75, 'Fixe'),
         (3, 2, 250, 0, 3, 10, 'France B');
SELECT setval('canauxvente_id_seq', 100), setval('paliers_idpalier_seq', 100);
)";

// The catalogue goes first because the contract script adds tiers and channels to contracts it
// does not create itself. Tests append their own SQL after both. The script ends by setting two
// sequences to 100, so channels and tiers created during a test get keys from 101 on, clear of the
// explicit ones and sorted after them.
QString setup()
{
    return QString::fromUtf8(test::kCatalogue) + QString::fromUtf8(kContracts);
}

// Reads one text column, which is why the queries below join several fields into one string per
// row.
QStringList rowsOf(test::CardDatabase &db, const char *sql)
{
    return db.column(QString::fromUtf8(sql));
}

} // namespace

// A new contract: only its general tab, "Créer", no drops; its first save
// writes it with exactly one "Default" tier, listed first and kept.
TEST(ContractCard, ANewContractIsSavedWithItsDefaultTier)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    // Key -1 names no stored contract; the card enters creation with startNewRecord below.
    auto card = test::openCard<TFFicheContrat>(db, -1);
    // The preset field must survive until the save: it is the final 2 in the row read back further
    // down.
    card->startNewRecord({{QStringLiteral("idad"), Variant(2)}});
    EXPECT_EQ(test::namedChild<QPushButton>(card, "BSave")->text(), QStringLiteral("Créer"));
    EXPECT_TRUE(card->data().isCreation());
    EXPECT_FALSE(test::namedChild<QTabWidget>(card, "LCOnglets")->isTabEnabled(TFFicheContrat::TabTitres));
    EXPECT_FALSE(test::namedChild<ui::GridView>(card, "vBeneficiaires")->isEnabled());
    EXPECT_FALSE(test::namedChild<ui::GridView>(card, "vPaliers")->isEnabled());
    EXPECT_FALSE(test::namedChild<QLineEdit>(card, "EQpp1")->isEnabled());
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabTitres);
    EXPECT_EQ(test::namedChild<QTabWidget>(card, "LCOnglets")->currentIndex(), TFFicheContrat::TabGeneral);
    EXPECT_EQ(ui.messages, QStringList({"Vous devez d'abord enregistrer le contrat"}));
    // A well-formed title drop, of the kind a saved contract accepts, so the refusal can come only
    // from the contract not being stored yet.
    const ui::DraggedRows titles = dragged({"idtitre", "nom"}, {{Variant(2), Variant("Second")}});
    EXPECT_FALSE(card->acceptsRows(titles));
    // Called in spite of the refusal above, to show that dropRows itself also writes nothing. The
    // one link counted next is the catalogue's own, between contract 1 and title 1.
    card->dropRows(titles);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titrecontrat")), 1);

    card->data().qContrats->setFieldValue(QStringLiteral("numero"), Variant(QStringLiteral("C-NEW")));
    test::namedChild<QPushButton>(card, "BSave")->click();
    // Still the single message from the tab attempt, so the save added none.
    EXPECT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(card->data().isCreation());
    EXPECT_EQ(test::namedChild<QPushButton>(card, "BSave")->text(),
              QStringLiteral("Enregistrer sans fermer"));
    EXPECT_TRUE(test::namedChild<QTabWidget>(card, "LCOnglets")->isTabEnabled(TFFicheContrat::TabTitres));
    // The expected string reads in column order: base 100, active, no stream equivalence, 6
    // months, two zero rates, entry date set, idad 2. concat_ws skips nulls, so a column left null
    // would shorten the string and fail the comparison. It prints booleans as t or f, while the ||
    // operator in the next query prints true or false.
    EXPECT_EQ(
        rowsOf(db, "SELECT concat_ws(',', baseredevance, isactive, equivstream, nbmoisreintegrationreserves, "
                   "tauxcotisationsdrmfr, tauxcotisationsdrmetr, date_saisie IS NOT NULL, idad) "
                   "FROM contrats WHERE numero='C-NEW'"),
        QStringList({"100,t,0,6,0,0,t,2"}));
    EXPECT_EQ(rowsOf(db,
                     "SELECT p.name || ':' || p.isdefault FROM paliers p JOIN contrats c USING (idcontrat) "
                     "WHERE c.numero='C-NEW'"),
              QStringList({"Default:true"}));

    // A second save writes no second default tier; a tier added later comes after it.
    card->data().qContrats->setFieldValue(QStringLiteral("territoire"), Variant(QStringLiteral("Monde")));
    test::namedChild<QPushButton>(card, "BSave")->click();
    // The toolbar's insert only starts the row; its name is set on the dataset and the Save button
    // writes it.
    test::namedChild<ui::GridNavigator>(card, "navPaliers")->click(ui::GridNavigator::Insert);
    card->data().qPaliers->setFieldValue(QStringLiteral("name"), Variant(QStringLiteral("Export")));
    test::namedChild<QPushButton>(card, "BSave")->click();
    // Two rows after three saves means the default tier was written once and Export once. The
    // check is an ASSERT because the rows are addressed by position from here on.
    ASSERT_EQ(card->data().qPaliers->rowCount(), 2);
    EXPECT_EQ(card->data().qPaliers->value(0, QStringLiteral("name")).toString(), QStringLiteral("Default"));

    // The default tier's delete is refused without a word; the other asks first.
    test::namedChild<ui::GridView>(card, "vPaliers")->focusSourceRow(0);
    // No answer is queued here, and the empty question list shows that none was needed. That the
    // row also stayed is proved by the query at the end, which still finds Default.
    test::namedChild<ui::GridNavigator>(card, "navPaliers")->click(ui::GridNavigator::Delete);
    EXPECT_TRUE(ui.questions.isEmpty());
    test::namedChild<ui::GridView>(card, "vPaliers")->focusSourceRow(1);
    // Queued before the click, since the question is answered while the click is being handled.
    ui.answers.push_back(Answer::Yes);
    test::namedChild<ui::GridNavigator>(card, "navPaliers")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(
        rowsOf(db, "SELECT p.name FROM paliers p JOIN contrats c USING (idcontrat) WHERE c.numero='C-NEW'"),
        QStringList({"Default"}));
    EXPECT_EQ(ui.messages.size(), 1);
}

// The contract and its default tier stand or fall together.
TEST(ContractCard, AFailingDefaultTierLeavesNoContract)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // The trigger is created after the setup script has inserted its own tiers, otherwise those
    // inserts would fail too. From then on an insert into paliers raises, which makes the second
    // half of the contract's first save fail.
    test::CardDatabase db(setup() + QStringLiteral(R"(
CREATE FUNCTION refuse_tier() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN RAISE EXCEPTION 'palier refusé'; END $$;
CREATE TRIGGER refuse_tier BEFORE INSERT ON paliers FOR EACH ROW EXECUTE FUNCTION refuse_tier();
)"));
    auto card = test::openCard<TFFicheContrat>(db, -1);
    card->startNewRecord();
    card->data().qContrats->setFieldValue(QStringLiteral("numero"), Variant(QStringLiteral("C-NEW")));
    test::namedChild<QPushButton>(card, "BSave")->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("palier refusé"))) << ui.messages[0].toStdString();
    // The contract row must be gone as well, which holds only if its insert is undone together
    // with the failed tier.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM contrats WHERE numero='C-NEW'")), 0);
    // The dataset is still inserting, so what was typed is kept and the user can try the save
    // again.
    EXPECT_EQ(card->data().qContrats->state(), DatasetState::Insert);
    EXPECT_TRUE(card->data().isCreation());
    // Closing asks about the pending contract; its failing save keeps the window.
    ui.answers.push_back(Answer::Yes);
    EXPECT_FALSE(card->close());
    // Drops the pending contract, so nothing is left unsaved when the card is destroyed.
    card->data().qContrats->cancel();
}

// Rows dropped on the card's grids or on its tab of the main window link
// what their first key column names.
TEST(ContractCard, DroppedRowsAreLinkedByTheirKeyColumn)
{
    ZELMO_REQUIRE_PG();
    // Grid sends real drag events to the titles grid; Tab calls the card's dropRows directly, the
    // entry point that takes rows without a grid being involved.
    enum class Via { Grid, Tab };
    // One scenario: extra SQL is run before the card opens, the drops are made in order, then the
    // check query must return the expected rows. The field rebuilds is the number of DELETE
    // statements that castings must have received by the end.
    struct Case {
        const char *name;
        Via via;
        const char *extra;
        QVector<ui::DraggedRows> drops;
        const char *check;
        QStringList expected;
        QStringList messages;
        int rebuilds;
    };
    const ui::DraggedRows album = dragged({"idsupport", "nom"}, {{Variant(2), Variant("Single")}});
    // Title 1 is already linked to contract 1 by the catalogue and title 2 is not, so one drop
    // exercises both the refusal and the insert.
    const ui::DraggedRows titleList =
        dragged({"idtitre", "nom"}, {{Variant(1), Variant("Premier")}, {Variant(2), Variant("Second")}});
    // Reads as release:numerator/denominator:nbtitres, with a null nbtitres shown as 0. A casting
    // added by a drop gives 2:100/100:0, a computed one over three titles 2:40/100:3. The ordering
    // puts a null nbtitres before a number, which keeps the two in a fixed order.
    const char *castings = "SELECT idsupport||':'||proratan||'/'||proratad||':'||coalesce(nbtitres,0) "
                           "FROM castings WHERE idcontrat=1 ORDER BY idsupport, nbtitres NULLS FIRST";
    // A missing ratio is spelled null, so it cannot be mistaken for a stored 0.
    const char *titles = "SELECT idtitre||':'||coalesce(ratio::text,'null') FROM titrecontrat "
                         "WHERE idcontrat=1 ORDER BY idtitre";
    // A casting with nbtitres above 0 is computed and leaves room for a hand-made one; with 0 it
    // is hand-made and blocks a second. A row carrying both keys counts as a release even with
    // idtitre listed first: {2, 1} adds casting 1 and leaves title 2 unlinked, so t1 is the
    // catalogue's link. Two titles dropped together cost one rebuild, and none when no link is
    // added. A payee repeated within a drop is linked once.
    const Case cases[] = {
        {"the same release twice", Via::Grid, "", {album, album}, castings, {"2:100/100:0"}, {}, 0},
        {"a computed casting does not block",
         Via::Tab,
         "INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres) VALUES (1, 2, 40, 100, "
         "3);",
         {album},
         castings,
         {"2:100/100:0", "2:40/100:3"},
         {},
         0},
        {"a hand-made casting blocks",
         Via::Grid,
         "INSERT INTO castings (idcontrat, idsupport, proratan, proratad, nbtitres) VALUES (1, 2, 40, 100, "
         "0);",
         {album},
         castings,
         {"2:40/100:0"},
         {},
         0},
        {"release and title columns make castings",
         Via::Tab,
         "",
         {dragged({"idtitre", "idsupport"}, {{Variant(2), Variant(1)}})},
         "SELECT 'c'||idsupport FROM castings WHERE idcontrat=1 UNION ALL "
         "SELECT 't'||idtitre FROM titrecontrat WHERE idcontrat=1 ORDER BY 1",
         {"c1", "t1"},
         {},
         0},
        {"a linked title is named, the castings rebuilt once",
         Via::Grid,
         "",
         {titleList},
         titles,
         {"1:40", "2:null"},
         {"Le titre Premier est déjà présent sur ce contrat."},
         1},
        {"a carried ratio is kept",
         Via::Tab,
         "",
         {dragged({"idtitre", "ratio", "idcontrat"}, {{Variant(2), Variant(55.0), Variant(2)}})},
         titles,
         {"1:40", "2:55"},
         {},
         1},
        {"titles all linked rebuild nothing",
         Via::Grid,
         "",
         {dragged({"idtitre", "nom"}, {{Variant(1), Variant("Premier")}})},
         titles,
         {"1:40"},
         {"Le titre Premier est déjà présent sur ce contrat."},
         0},
        {"payees arrive without shares, once",
         Via::Tab,
         "",
         {dragged({"idbeneficiaire", "nom"}, {{Variant(3), Variant("x")}, {Variant(3), Variant("x")}})},
         "SELECT idbeneficiaire||':'||coalesce(proratan::text,'null')||'/'||coalesce(proratad::text,'null') "
         "FROM liencontratbenef WHERE idcontrat=1",
         {"3:null/null"},
         {},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Recorder, database and card are made anew for each case, so links and messages cannot
        // leak from one case into the next.
        test::RecordingInteraction ui;
        // Counts rebuilds by the DELETE each one runs on castings. The trigger is per statement on
        // purpose: PostgreSQL fires it once even if the DELETE matches no row, and contract 1
        // starts without castings, so a per-row trigger would miss the rebuild.
        test::CardDatabase db(setup() + QString::fromUtf8(c.extra) + QStringLiteral(R"(
CREATE TABLE rebuilds (n int);
CREATE FUNCTION count_rebuild() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN INSERT INTO rebuilds VALUES (1); RETURN NULL; END $$;
CREATE TRIGGER count_rebuild AFTER DELETE ON castings FOR EACH STATEMENT EXECUTE FUNCTION count_rebuild();
)"));
        auto card = test::openCard<TFFicheContrat>(db, 1);
        test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabTitres);
        for (const ui::DraggedRows &rows : c.drops) {
            // Expected to hold even for drops that add nothing, such as a release or title that is
            // already linked. Those are sorted out during the drop, not refused beforehand.
            EXPECT_TRUE(card->acceptsRows(rows));
            if (c.via == Via::Grid)
                dropOn(test::namedChild<ui::GridView>(card, "vTitres")->view()->viewport(), rows,
                       Qt::NoModifier);
            else
                card->dropRows(rows);
        }
        EXPECT_EQ(db.column(QString::fromUtf8(c.check)), c.expected);
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM rebuilds")), c.rebuilds);
    }
}

// A payee dropped shows in the error style until both shares are set; the
// equal-share button gives three payees 1/3 each.
TEST(ContractCard, PayeesShareEqually)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Two payees at 1/2 each, so adding a third leaves shares that the button has to rewrite for
    // all of them, not just fill in for the newcomer.
    test::CardDatabase db(setup() + QStringLiteral("INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, "
                                                   "proratan, proratad) VALUES (1, 1, 1, 2), (1, 2, 1, 2);"));
    auto card = test::openCard<TFFicheContrat>(db, 1);
    dropOn(test::namedChild<ui::GridView>(card, "vBeneficiaires")->view()->viewport(),
           dragged({"idbeneficiaire"}, {{Variant(3)}}), Qt::NoModifier);
    ASSERT_EQ(card->data().qLienContratBenef->rowCount(), 3);
    ui::GridModel *m = test::namedChild<ui::GridView>(card, "vBeneficiaires")->gridModel();
    // The row is found by its key, since the position of a newly linked payee in the grid is not
    // fixed.
    const int fresh = card->data().qLienContratBenef->rowOfKey(
        db.count(QStringLiteral("SELECT idliencontratbenef FROM liencontratbenef WHERE idbeneficiaire=3")));
    EXPECT_EQ(m->cellStyle(fresh, 0), ui::TextStyle::GridError);
    // Takes some other row for comparison: row 1 if the new payee is in row 0, otherwise row 0.
    EXPECT_EQ(m->cellStyle(fresh == 0 ? 1 : 0, 0), ui::TextStyle::None);
    // The footer adds the numerators, 1 + 1; the new payee has none yet and adds nothing.
    EXPECT_EQ(test::namedChild<ui::GridView>(card, "vBeneficiaires")
                  ->footerValue(QStringLiteral("proratan"))
                  .toDouble(),
              2.0);

    test::namedChild<ui::GridNavigator>(card, "navBeneficiaires")->click(card->bEqualShares);
    // DISTINCT folds the three payees into one line, so a single 1/3 proves that they all have the
    // same share.
    EXPECT_EQ(rowsOf(db, "SELECT DISTINCT proratan||'/'||proratad FROM liencontratbenef WHERE idcontrat=1"),
              QStringList({"1/3"}));
    EXPECT_EQ(m->cellStyle(fresh, 0), ui::TextStyle::None);
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
}

// "Attribuer 100%…" fills the empty ratios only (0 counts as empty).
TEST(ContractCard, FullRatioFillsEmptyRatiosOnly)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Contract 1 ends up with title 1 at 40 from the catalogue, title 2 at null and title 3 at 0.
    // The null link on contract 2 is there to show that the button stays within its own contract.
    test::CardDatabase db(
        setup() + QStringLiteral("INSERT INTO titres (idtitre, nom) VALUES (3, 'Troisième'); "
                                 "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (2, 1, NULL), "
                                 "(3, 1, 0), (2, 2, NULL);"));
    auto card = test::openCard<TFFicheContrat>(db, 1);
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabTitres);
    ASSERT_EQ(card->data().qTitreContrat->rowCount(), 3);
    test::namedChild<ui::GridNavigator>(card, "navTitres")->click(card->bFullRatio);
    EXPECT_EQ(rowsOf(db,
                     "SELECT idcontrat||':'||idtitre||':'||coalesce(ratio::text,'null') FROM titrecontrat "
                     "ORDER BY 1"),
              QStringList({"1:1:40", "1:2:100", "1:3:100", "2:2:null"}));
    // 40 kept plus two filled ratios of 100.
    EXPECT_EQ(
        test::namedChild<ui::GridView>(card, "vTitres")->footerValue(QStringLiteral("ratio")).toDouble(),
        240.0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

// The titles tab shows a link without a share (Null or 0) as the 100 % it
// is paid, marked as the default share, and counts it so in the footer; a
// title dropped without a ratio is stored as the title card stores it.
TEST(ContractCard, TitlesWithoutAShareShowAndTotalTheFullShare)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Both forms of a missing share, null and 0, on contract 2, which has no other title links.
    test::CardDatabase db(setup() + QStringLiteral("INSERT INTO titrecontrat (idtitre, idcontrat, ratio) "
                                                   "VALUES (1, 2, NULL), (2, 2, 0);"));
    auto card = test::openCard<TFFicheContrat>(db, 2);
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabTitres);
    test::expectDefaultSharesShownAsPaid(*test::namedChild<ui::GridView>(card, "vTitres"), 2);

    ui::DraggedRows titles;
    titles.columns = QStringList{QStringLiteral("idtitre")};
    // The title is created after the card was opened; the drop needs just its key.
    db.c().exec(QStringLiteral("INSERT INTO titres (idtitre, nom) VALUES (3, 'Troisième')"));
    titles.rows.append({Variant(qint64(3))});
    card->dropRows(titles);
    // The 100 % belongs to the display. The stored ratio stays null, so a link without an agreed
    // share can still be told from one set to 100.
    EXPECT_EQ(rowsOf(db, "SELECT coalesce(ratio::text, 'null') FROM titrecontrat WHERE idtitre=3"),
              QStringList({"null"}));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
}

// Channels: a new row's defaults, the duplicate, the copies dragged between
// cards, the delete question, the territory list and the coefficient's display.
TEST(ContractCard, SalesChannels)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    // Both cards are open on the same database, so channels can be dragged from contract 1 to
    // contract 2.
    auto a = test::openCard<TFFicheContrat>(db, 1);
    auto b = test::openCard<TFFicheContrat>(db, 2);
    test::namedChild<QTabWidget>(a, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabCanaux);
    test::namedChild<QTabWidget>(b, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabCanaux);
    ASSERT_EQ(a->data().fCAN->rowCount(), 2);

    // "Pays": countries and groups sorted together by upper-case name; a group stores its own key.
    ASSERT_TRUE(a->data().qPays->isOpen());
    QStringList names;
    // Stays -1 until a name with the group suffix is met; with several, the last one is used. The
    // ASSERT below must pass before this index is used to read a key.
    int group = -1;
    for (int r = 0; r < a->data().qPays->rowCount(); ++r) {
        const QString name = a->data().qPays->value(r, QStringLiteral("pays")).toString();
        names << name.toUpper();
        if (name.endsWith(QStringLiteral(" (Groupe)")))
            group = r;
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_GE(group, 0);
    EXPECT_EQ(names.size(), sorted.size());

    test::namedChild<ui::GridNavigator>(a, "navCanaux")->click(ui::GridNavigator::Insert);
    // The default is already on the unsaved row, so the user sees it before saving.
    EXPECT_EQ(a->data().fCAN->fieldValue(QStringLiteral("gerersupports")).toBool(), true);
    a->data().fCAN->setFieldValue(QStringLiteral("idpays"),
                                  a->data().qPays->value(group, QStringLiteral("idpays")));
    a->data().fCAN->setFieldValue(QStringLiteral("libelle"), Variant(QStringLiteral("Groupe")));
    test::namedChild<QPushButton>(a, "BSave")->click();
    // The first value shows that the group's own key was stored, since group keys start at 10000.
    // The rest are the defaults in column order, ending with the contract the card filled in.
    EXPECT_EQ(rowsOf(db, "SELECT concat_ws(',', idpays >= 10000, gerersupports, gerertitres, gererstream, "
                         "baseredevance, signedesquantites, beneficierpaliers, franchirpaliers, idcontrat) "
                         "FROM canauxvente WHERE libelle='Groupe'"),
              QStringList({"t,t,t,t,100,0,t,t,1"}));

    // Display: "Par défaut" in grey for no tier; the coefficient a percentage, or an amount on base 4.
    ui::GridModel *m = test::namedChild<ui::GridView>(a, "vCanaux")->gridModel();
    // Looked up by key because the channel inserted above may have moved the rows.
    const int first = a->data().fCAN->rowOfKey(1);
    const int fixed = a->data().fCAN->rowOfKey(2);
    const int palier = m->columnOf(QStringLiteral("idpalier"));
    const int coeff = m->columnOf(QStringLiteral("coeff"));
    EXPECT_EQ(m->displayText(first, palier), QStringLiteral("Export"));
    EXPECT_EQ(m->displayText(fixed, palier), QStringLiteral("Par défaut"));
    EXPECT_EQ(m->data(m->index(fixed, palier), Qt::ForegroundRole).value<QColor>(), QColor(0x70, 0x70, 0x70));
    // The stored 12.5 is shown with two decimals and a comma. Channel 2 is on base 4, so its 0.75
    // has no percent sign.
    EXPECT_EQ(m->displayText(first, coeff), QStringLiteral("12,50 %"));
    EXPECT_EQ(m->displayText(fixed, coeff), QStringLiteral("0,75"));
    // The script leaves both bounds of this channel unset, and an open bound is shown as infinity.
    EXPECT_EQ(m->displayText(fixed, m->columnOf(QStringLiteral("tauxppdmini"))), QStringLiteral("-∞"));
    EXPECT_EQ(m->displayText(fixed, m->columnOf(QStringLiteral("tauxppdmaxi"))), QStringLiteral("+∞"));
    EXPECT_EQ(m->displayText(fixed, m->columnOf(QStringLiteral("signedesquantites"))),
              QStringLiteral("Toutes"));
    a->data().fCAN->setCurrentRow(first);
    // The sign must go as soon as the base changes, before any save: 12,50 % becomes 12,50. The
    // edit is then cancelled, so channel 1 is back on base 0 for the steps that follow.
    a->data().fCAN->setFieldValue(QStringLiteral("idbaseprix"), Variant(4));
    EXPECT_EQ(m->displayText(first, coeff), QStringLiteral("12,50"));
    a->data().fCAN->cancel();

    // The duplicate keeps every column, its tier too.
    test::namedChild<ui::GridView>(a, "vCanaux")->focusSourceRow(a->data().fCAN->rowOfKey(1));
    // Works on the focused row and writes at once; the query finds the copy without Save being
    // pressed.
    test::namedChild<ui::GridNavigator>(a, "navCanaux")->click(a->bDupliquer);
    EXPECT_EQ(
        rowsOf(db, "SELECT count(*) FROM canauxvente WHERE idcontrat=1 AND idpalier=2 AND libelle='France'"),
        QStringList({"2"}));

    // Dragged from A to B: B's key, no tier, even beside an equal channel.
    const ui::DraggedRows fromA = test::namedChild<ui::GridView>(a, "vCanaux")->draggedRows();
    // The contract key has to travel with the rows: the same kind of drop is taken as it is by
    // another contract's card but needs Ctrl on its own.
    ASSERT_TRUE(fromA.hasColumn(QStringLiteral("idcontrat")));
    const ui::DraggedRows twoOfA =
        dragged({"idcanalvente", "idcontrat"}, {{Variant(1), Variant(1)}, {Variant(2), Variant(1)}});
    dropOn(test::namedChild<ui::GridView>(b, "vCanaux")->view()->viewport(), twoOfA, Qt::NoModifier);
    // A dash stands for no tier. Tiers belong to one contract, so tier 2 of contract 1 cannot be
    // carried over to contract 2. The copies get keys above 100 and so sort after channel 3, in
    // the order they were dropped.
    EXPECT_EQ(rowsOf(db,
                     "SELECT coalesce(idpalier::text,'-')||':'||libelle FROM canauxvente WHERE idcontrat=2 "
                     "ORDER BY idcanalvente"),
              QStringList({"3:France B", "-:France", "-:Fixe"}));
    EXPECT_EQ(b->data().fCAN->rowCount(), 3);
    // Unlike titles and releases, channels are not checked for duplicates: 3 rows plus the same 2
    // again make 5.
    dropOn(test::namedChild<ui::GridView>(b, "vCanaux")->view()->viewport(), twoOfA, Qt::NoModifier);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM canauxvente WHERE idcontrat=2")), 5);

    // Within one card: the Ctrl message without Ctrl, a copy with it.
    const int before = db.count(QStringLiteral("SELECT count(*) FROM canauxvente WHERE idcontrat=1"));
    dropOn(test::namedChild<ui::GridView>(a, "vCanaux")->view()->viewport(),
           dragged({"idcanalvente", "idcontrat"}, {{Variant(1), Variant(1)}}), Qt::NoModifier);
    EXPECT_EQ(ui.messages, QStringList({kCtrlMessage}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM canauxvente WHERE idcontrat=1")), before);
    dropOn(test::namedChild<ui::GridView>(a, "vCanaux")->view()->viewport(),
           dragged({"idcanalvente", "idcontrat"}, {{Variant(1), Variant(1)}}), Qt::ControlModifier);
    // A Ctrl copy loses its tier even within its own contract, whereas the duplicate button kept
    // tier 2. This condition therefore matches the dropped copy and neither of the two earlier
    // France rows.
    EXPECT_EQ(
        db.count(QStringLiteral("SELECT count(*) FROM canauxvente WHERE idcontrat=1 AND idpalier IS NULL "
                                "AND libelle='France'")),
        1);
    EXPECT_EQ(a->data().fCAN->rowCount(), before + 1);

    // "Supprimer ce canal ?" answered No keeps it; Yes removes it.
    test::namedChild<ui::GridView>(a, "vCanaux")->focusSourceRow(a->data().fCAN->rowOfKey(1));
    // No answer is queued for this first attempt, and the row must stay.
    test::namedChild<ui::GridNavigator>(a, "navCanaux")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(ui.questions, QStringList({"Supprimer ce canal ?"}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM canauxvente WHERE idcanalvente=1")), 1);
    ui.answers.push_back(Answer::Yes);
    test::namedChild<ui::GridNavigator>(a, "navCanaux")->click(ui::GridNavigator::Delete);
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM canauxvente WHERE idcanalvente=1")), 0);
    // The Ctrl message is still the only one; neither the copies nor the deletes added another.
    EXPECT_EQ(ui.messages.size(), 1) << ui.messages.join(QLatin1Char('|')).toStdString();
}

// Closing with a pending contract and pending provisions asks two questions,
// on "Généralités" then "Provisions"; Cancel then Yes saves the provisions
// and keeps the window open.
TEST(ContractCard, CloseQuestionsFollowTheDatasets)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    auto card = test::openCard<TFFicheContrat>(db, 1);
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabProvisions);
    test::namedChild<ui::GridNavigator>(card, "navProvisions")->click(ui::GridNavigator::Insert);
    card->data().qProvisions->setFieldValue(QStringLiteral("montant"), Variant(120.5));
    // Moves to a tab that neither question belongs to, so that each switch made while closing is a
    // real change; currentChanged is not emitted for the tab already shown.
    test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabCampagnes);
    card->data().qContrats->setFieldValue(QStringLiteral("territoire"), Variant(QStringLiteral("Europe")));
    QStringList shown;
    // Connected after the test's own tab switches, so the list holds just those made by close().
    QObject::connect(
        test::namedChild<QTabWidget>(card, "LCOnglets"), &QTabWidget::currentChanged,
        [&](int tab) { shown << test::namedChild<QTabWidget>(card, "LCOnglets")->tabText(tab); });
    // Used up in order: Cancel goes to the contract question, Yes to the provisions. Cancel does
    // not cut the sequence short, yet it is enough to make close() fail.
    ui.answers = {Answer::Cancel, Answer::Yes};
    EXPECT_FALSE(card->close());
    EXPECT_EQ(ui.questions,
              QStringList({"Voulez-vous enregistrer les modifications apportées à ce contrat ?",
                           "Voulez-vous enregistrer les modifications apportées aux provisions ?"}));
    EXPECT_EQ(shown, QStringList({"Généralités", "Provisions"}));
    EXPECT_EQ(rowsOf(db, "SELECT idcontrat||':'||montant FROM provisions"), QStringList({"1:120.5"}));
    // The territory typed above was not written, while the provision was: each answer applies to
    // its own dataset.
    EXPECT_TRUE(db.column(QStringLiteral("SELECT territoire FROM contrats WHERE idcontrat=1")) ==
                QStringList({""}));
    EXPECT_TRUE(card->isVisible());
    // The cancel action does close the window, where close() had just been refused.
    card->aAnnulerExecute();
    EXPECT_FALSE(card->isVisible());
}

// Removing an equivalence or detaching a release asks first; No keeps the
// row. The castings' own toolbar adds a row for the contract.
TEST(ContractCard, EquivalencesAndCastingsAskBeforeRemoving)
{
    ZELMO_REQUIRE_PG();
    // The same answer is given to both questions, so left is the number of rows expected in each
    // of the two tables.
    struct Case {
        const char *name;
        Answer answer;
        int left;
    };
    for (const Case &c : {Case{"answered No", Answer::No, 1}, Case{"answered Yes", Answer::Yes, 0}}) {
        SCOPED_TRACE(c.name);
        test::RecordingInteraction ui;
        // One row in each table, so the remove actions have a single candidate and no row has to
        // be focused first.
        test::CardDatabase db(
            setup() +
            QStringLiteral("INSERT INTO equivalences (idcontrat, idtypesupport, coeff) VALUES (1, NULL, 2);"
                           "INSERT INTO castings (idcontrat, idsupport, proratan, proratad) "
                           "VALUES (1, 1, 100, 100);"));
        auto card = test::openCard<TFFicheContrat>(db, 1);
        test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabEquivalences);
        // Assigned rather than appended, here and before the second action, so each question finds
        // exactly one answer waiting.
        ui.answers = {c.answer};
        test::namedChild<QAction>(card, "aSupprimerEquivalence")->trigger();
        test::namedChild<QTabWidget>(card, "LCOnglets")->setCurrentIndex(TFFicheContrat::TabSupports);
        ui.answers = {c.answer};
        test::namedChild<QAction>(card, "aDetacherSupport")->trigger();
        EXPECT_EQ(ui.questions, QStringList({"Supprimer cette équivalence ?", "Détacher ce support ?"}));
        EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM equivalences WHERE idcontrat=1")), c.left);
        EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idcontrat=1")), c.left);

        test::namedChild<QAction>(card, "aAjouterEquivalence")->trigger();
        card->data().fEQ->setFieldValue(QStringLiteral("coeff"), Variant(0.5));
        test::namedChild<QAction>(card, "aRattacherSupport")->trigger();
        card->data().qCast->setFieldValue(QStringLiteral("idsupport"), Variant(2));
        // One click has to write the pending rows of two datasets, the equivalence and the
        // casting.
        test::namedChild<QPushButton>(card, "BSave")->click();
        // Coefficient 0.5 and release 2 differ from the rows inserted at the start (2 and 1), so
        // these counts are 1 whether or not the old rows were removed.
        EXPECT_EQ(
            db.count(QStringLiteral("SELECT count(*) FROM equivalences WHERE idcontrat=1 AND coeff=0.5")), 1);
        EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM castings WHERE idcontrat=1 AND idsupport=2")),
                  1);
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    }
}

// The contract card opens by its key column from anywhere, and new.
TEST(ContractCard, OpensByKeyColumn)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(setup());
    {
        // Clears what earlier runs stored under this key, so the card opens in its default state.
        // The block ends before a card is created, and the settings object goes with it.
        auto settings = ui::openUserSettings();
        settings->remove(QStringLiteral("FFicheContrat"));
    }
    ui::MdiArea area;
    area.resize(1000, 800);
    area.show();
    // The openers are reached through free functions with no card or area at hand, so they outlive
    // this test, while both lambdas refer to its locals. That makes the clean-up at the end
    // necessary.
    entitylists::registerRecordCards([&db] { return db.context; }, [&area] { return &area; });
    OpenCardForField(QStringLiteral("idcontrat"), Variant(2));
    ASSERT_EQ(area.subWindowList().size(), 1);
    auto *card = qobject_cast<TFFicheContrat *>(area.subWindowList().first()->widget());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Contrat C-2"));
    EXPECT_EQ(card->data().qPaliers->rowCount(), 1);
    ASSERT_TRUE(OpenNewCard(QStringLiteral("idcontrat"), {{QStringLiteral("idad"), Variant(1)}}));
    // subWindowList returns windows in creation order by default, so the last one is the card just
    // opened.
    auto *fresh = qobject_cast<TFFicheContrat *>(area.subWindowList().last()->widget());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->data().qContrats->state(), DatasetState::Insert);
    EXPECT_EQ(test::namedChild<QPushButton>(fresh, "BSave")->text(), QStringLiteral("Créer"));
    // A card with a pending contract asks before closing, and no answer is queued here. Cancelling
    // first lets both windows close without a question.
    fresh->data().qContrats->cancel();
    area.closeAllSubWindows();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
    // Every opener goes: a later test must not reach this test's database.
    for (const QString &key : cardKeyColumns()) {
        // An empty function takes the place of the registered one, for existing and for new
        // records alike.
        registerCardOpener(key, {});
        registerNewCardOpener(key, {});
    }
    // Cleared again once the cards are closed, so nothing stored while they were open is carried
    // into later tests.
    auto settings = ui::openUserSettings();
    settings->remove(QStringLiteral("FFicheContrat"));
}
