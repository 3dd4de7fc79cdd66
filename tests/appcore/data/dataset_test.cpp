/*
 * Runs Dataset against a scratch PostgreSQL database, first alone and then behind a grid, a record
 * card and a navigator. A dataset moves from Browse to Edit or Insert, and a post or cancel brings
 * it back; moving the cursor posts a pending row first. The widgets act on that same state and
 * cursor, so the tests check both the dataset and what the table really holds. Questions and
 * messages go to a RecordingInteraction, which supplies scripted answers and keeps what was shown.
 */
#include "appcore/data/Dataset.h"
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/ScratchConnection.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::db::DbError;

namespace
{

// The serial keys make Alpha 1, Beta 2 and Gamma 3, and the tests rely on these numbers. Beta has
// no ratio and Gamma no project, so nulls are present from the start.
const char *kSchema = R"(
CREATE TABLE projets (idprojet serial PRIMARY KEY, nom text);
CREATE TABLE titres (
  idtitre serial PRIMARY KEY,
  nom text NOT NULL,
  ratio numeric(10,4),
  actif boolean DEFAULT true,
  idprojet integer REFERENCES projets);
INSERT INTO projets (nom) VALUES ('Projet A');
INSERT INTO titres (nom, ratio, idprojet) VALUES ('Alpha', 50, 1), ('Beta', NULL, 1), ('Gamma', 25.5, NULL);
)";

// A null :idprojet lets every row through, and the cast gives the server a type for that null. The
// left join keeps Gamma, which has no project, and nomprojet belongs to another table than the one
// updated.
const char *kSelect =
    "SELECT t.idtitre, t.nom, t.ratio, t.actif, t.idprojet, p.nom AS nomprojet "
    "FROM titres t LEFT JOIN projets p ON p.idprojet = t.idprojet "
    "WHERE (CAST(:idprojet AS integer) IS NULL OR t.idprojet = :idprojet) ORDER BY t.idtitre";

// Prepares the tables and an unopened dataset, so a test can still change the parameter before
// open(). The connection is declared before the dataset because ds is built on it and must be
// destroyed first.
struct TitlesFixture {
    test::ScratchConnection db;
    Dataset ds{db.connection};
    TitlesFixture()
    {
        db.connection.execScript(QString::fromUtf8(kSchema));
        ds.setSql(QString::fromUtf8(kSelect));
        ds.setParam(QStringLiteral("idprojet"), Variant::null());
        ds.setUpdateTable(QStringLiteral("titres"), QStringLiteral("idtitre"));
    }
    // What the table holds, "id:nom:ratio:actif" per row in key order.
    QStringList table()
    {
        // Reads through the connection rather than the dataset, so it shows what was really
        // written. A null comes out as an empty part, as in "6:Epsilon::".
        const db::ResultSet r = db.connection.exec(
            QStringLiteral("SELECT idtitre, nom, ratio, actif FROM titres ORDER BY idtitre"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString(),
                            r.value(i, 3).toString());
        return out;
    }
};

// The parse result is dereferenced unchecked, so pass only literals that are valid amounts.
Money money(const char *t)
{
    return *Money::parse(t);
}

} // namespace

TEST(Dataset, EditsInsertsCancelsAndDeletesAndTheTableHoldsExactlyWhatWasPosted)
{
    // Stands before the fixture, whose constructor already runs SQL on the server.
    ZELMO_REQUIRE_PG();
    TitlesFixture f;
    Dataset &ds = f.ds;
    ds.open();
    ASSERT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.currentRow(), 0);
    EXPECT_FALSE(ds.field(ds.fieldIndex(QStringLiteral("nom"))).readOnly);
    EXPECT_TRUE(ds.field(ds.fieldIndex(QStringLiteral("nomprojet"))).readOnly); // from the join
    EXPECT_EQ(ds.field(ds.fieldIndex(QStringLiteral("ratio"))).type, Variant::Type::Currency);
    // Its first entry is compared at the end, to prove that the cancelled edit of Alpha never
    // reached the table.
    const QStringList before = f.table();

    // Edit and post: only the changed column is written.
    ds.setCurrentRow(1);
    // Assigning a field is enough to start an edit; no separate call is needed.
    ds.setFieldValue(QStringLiteral("nom"), Variant("Beta bis"));
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_TRUE(ds.isModified());
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_FALSE(ds.isModified());

    // Edit and cancel: the row and the table as they were.
    ds.setCurrentRow(0);
    ds.setFieldValue(QStringLiteral("ratio"), Variant(money("99")));
    ds.cancel();
    EXPECT_EQ(ds.fieldValue(QStringLiteral("ratio")), Variant(money("50")));

    // Insert: unassigned columns take the table's defaults, read back at once.
    ds.insert();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.currentRow(), 3);
    ds.setFieldValue(QStringLiteral("nom"), Variant("Delta"));
    ds.setFieldValue(QStringLiteral("ratio"), Variant(money("12.3456")));
    ds.post();
    EXPECT_EQ(ds.currentKey(), 4);
    EXPECT_EQ(ds.fieldValue(QStringLiteral("actif")), Variant(true));

    // Insert then cancel: nothing reaches the table, the row goes away.
    ds.setKeySequence(QStringLiteral("titres_idtitre_seq"));
    // With a sequence named, insert() draws the key at once. Cancelling does not give it back: 5
    // is lost here, and the next row, Epsilon, gets 6.
    ds.insert();
    EXPECT_EQ(ds.currentKey(), 5); // known before the post, for details
    ds.setFieldValue(QStringLiteral("nom"), Variant("Jamais"));
    ds.cancel();
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(ds.currentRow(), 3);

    // A refused insert stays pending with the server's message; fixing it posts.
    ds.insert();
    EXPECT_THROW(ds.post(), DbError); // nom is NOT NULL
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    ds.setFieldValue(QStringLiteral("nom"), Variant("Epsilon"));
    // An explicit null differs from a column left unassigned: it is written as null, where Delta
    // took the default true.
    ds.setFieldValue(QStringLiteral("actif"), Variant::null());
    // Moving the cursor posts the pending row.
    ds.setCurrentRow(2);
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    // Delete the current row (Gamma).
    ds.remove();
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(ds.fieldValue(QStringLiteral("nom")), Variant("Delta"));

    // The refusal comes before any state change, so the row does not enter Edit.
    EXPECT_THROW(ds.setFieldValue(QStringLiteral("nomprojet"), Variant("x")), DbError);
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    EXPECT_EQ(f.table(),
              QStringList({before[0], QStringLiteral("2:Beta bis::True"),
                           QStringLiteral("4:Delta:12.3456:True"), QStringLiteral("6:Epsilon::")}));
    // The dataset shows what the table holds.
    ds.refresh();
    EXPECT_EQ(ds.rowCount(), 4);
    EXPECT_EQ(ds.value(3, QStringLiteral("nom")), Variant("Epsilon"));
    EXPECT_TRUE(ds.value(3, QStringLiteral("actif")).isNull());
}

TEST(Dataset, ParametersRefreshAndTheCurrentKeySurvivesARefresh)
{
    ZELMO_REQUIRE_PG();
    TitlesFixture f;
    Dataset &ds = f.ds;
    ds.setParam(QStringLiteral("idprojet"), Variant(1));
    ds.open();
    EXPECT_EQ(ds.rowCount(), 2);
    ds.setCurrentRow(1);
    // Key 0 sorts ahead of the others, so key 2 moves from index 1 to 2 and a refresh that kept
    // only the index would land on the wrong row.
    f.db.connection.exec(QStringLiteral("INSERT INTO titres (idtitre, nom, idprojet) VALUES (0, 'Zéro', 1)"));
    ds.refresh();
    EXPECT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.currentKey(), 2); // the same row, now third

    // Another workstation deleted the row being edited: the post says so.
    ds.setFieldValue(QStringLiteral("nom"), Variant("perdu"));
    // The row goes behind the dataset's back, so the update finds nothing to change; post() must
    // report that rather than pass for a success.
    f.db.connection.exec(QStringLiteral("DELETE FROM titres WHERE idtitre = 2"));
    EXPECT_THROW(ds.post(), DbError);
    ds.cancel();

    Dataset readOnly(f.db.connection);
    readOnly.setSql(QStringLiteral("SELECT count(*) AS n FROM titres"));
    readOnly.open();
    // Alpha, Gamma and Zéro remain. No update table was set, so the dataset can be read but
    // refuses insert().
    EXPECT_EQ(readOnly.fieldValue(QStringLiteral("n")).toInt64(), 3);
    EXPECT_THROW(readOnly.insert(), DbError);
}

TEST(Dataset, AGridEditsTheDatasetAndACardAsksOnlyWhenItIsBeingEdited)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    TitlesFixture f;
    Dataset &ds = f.ds;
    ds.open();
    ui::GridView grid;
    grid.setSource(&ds);
    // Watches the model's signals through all the changes below and aborts on the first
    // inconsistency, so it must outlive them.
    QAbstractItemModelTester tester(grid.gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ui::GridModel *m = grid.gridModel();
    const int nom = m->columnOf(QStringLiteral("nom"));
    EXPECT_FALSE(m->flags(m->index(0, m->columnOf(QStringLiteral("nomprojet")))) & Qt::ItemIsEditable);
    // Editing a cell of row 2 while row 0 is current first moves the dataset's cursor there, then
    // starts the edit.
    ASSERT_TRUE(m->setData(m->index(2, nom), QStringLiteral("Gamma 2")));
    EXPECT_EQ(ds.currentRow(), 2);
    EXPECT_EQ(ds.state(), DatasetState::Edit);

    auto *card = new ui::RecordCard(QStringLiteral("FFicheTitre"), 3);
    // The card is closed, shown again and closed once more, so it must survive close() until the
    // explicit delete.
    card->setAttribute(Qt::WA_DeleteOnClose, false);
    card->addDataset(&ds, QStringLiteral("Voulez-vous enregistrer les modifications apportées à ce titre ?"));
    card->show();
    // Cancel keeps both the card and the pending edit; Yes on the next attempt posts and lets it
    // close.
    ui.answers = {Answer::Cancel};
    EXPECT_FALSE(card->close());
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ui.answers = {Answer::Yes};
    EXPECT_TRUE(card->close());
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT nom FROM titres WHERE idtitre = 3")),
              Variant("Gamma 2"));
    // Nothing pending: closing asks nothing.
    card->show();
    ui.questions.clear();
    EXPECT_TRUE(card->close());
    EXPECT_TRUE(ui.questions.isEmpty());
    delete card;

    ds.insert();
    ds.setFieldValue(QStringLiteral("nom"), Variant("Omega"));
    ds.post();
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->index(3, nom).data().toString(), QStringLiteral("Omega"));
    // Omega is still current after its post, so it is the row removed.
    ds.remove();
    EXPECT_EQ(m->rowCount(), 3);
}

TEST(Dataset, TheGridAndTheDatasetShareTheCurrentRow)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    TitlesFixture f;
    Dataset &ds = f.ds;
    ds.open();
    ui::GridView grid;
    grid.setSource(&ds);
    // Descending order shows Gamma, Beta, Alpha, so display rows differ from dataset rows: dataset
    // row 0 is displayed last. The grid's calls below use dataset numbering.
    grid.sortBy(QStringLiteral("nom"), Qt::DescendingOrder);
    EXPECT_EQ(grid.focusedSourceRow(), 0);
    ds.setCurrentRow(2);
    EXPECT_EQ(grid.focusedSourceRow(), 2);
    grid.focusSourceRow(1);
    EXPECT_EQ(ds.currentRow(), 1);

    // Leaving a row that cannot be posted: the message, and the row stays current.
    ds.setFieldValue(QStringLiteral("nom"), Variant::null());
    grid.focusSourceRow(0);
    EXPECT_EQ(ds.currentRow(), 1);
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ASSERT_EQ(ui.messages.size(), 1);
    // The grid's focus is compared with the dataset's row only once pending events have run.
    QApplication::processEvents();
    EXPECT_EQ(grid.focusedSourceRow(), 1);
    ds.cancel();
}

TEST(Dataset, TheNavigatorActsOnTheDatasetUnlessItsHandlerTakesTheClick)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    TitlesFixture f;
    Dataset &ds = f.ds;
    ds.open();
    ui::GridNavigator nav;
    nav.setDataset(&ds);
    EXPECT_EQ(nav.infoText(), QStringLiteral("1 / 3"));
    nav.click(ui::GridNavigator::Last);
    EXPECT_EQ(nav.infoText(), QStringLiteral("3 / 3"));

    // Delete asks first; No keeps the row.
    ui.answers = {Answer::No, Answer::Yes};
    nav.click(ui::GridNavigator::Delete);
    EXPECT_EQ(ds.rowCount(), 3);
    nav.click(ui::GridNavigator::Delete);
    EXPECT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT count(*) FROM titres")).toInt64(), 2);

    // A refused post shows the server's message.
    nav.click(ui::GridNavigator::Insert);
    nav.click(ui::GridNavigator::Post);
    EXPECT_EQ(ui.messages.size(), 1);
    nav.click(ui::GridNavigator::Cancel);
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    // The handler takes the click: no standard action. Custom buttons from 16.
    QList<int> seen;
    nav.setHandler([&](int index, bool &done) {
        seen << index;
        done = true;
    });
    const int equalShares = nav.addCustomButton(QStringLiteral("Parts égales"));
    EXPECT_EQ(equalShares, 16);
    // Adding the same caption again returns the existing index instead of making a second button.
    EXPECT_EQ(nav.addCustomButton(QStringLiteral("Parts égales")), 16);
    nav.click(ui::GridNavigator::Insert);
    nav.click(equalShares);
    // The handler sees standard and custom buttons alike. It set done for Insert (6), so no row
    // was begun and the dataset stays in Browse.
    EXPECT_EQ(seen, QList<int>({6, 16}));
    EXPECT_EQ(ds.state(), DatasetState::Browse);
}
