/*
 * Runs the sales list window on a PostgreSQL database seeded with five sales lines and checks what
 * its actions leave on screen and in the table. The fixture prepares the database, opens windows
 * and finds lines by key; a test fills the search panel, calls aRefreshExecute and compares keys.
 * The search has to come first, because selecting, changing, deleting and filtering work on the
 * grid it fills. Messages and questions gather in one recorder per test, so answers are queued
 * before the action that asks for them.
 */
#include "appcore/data/RowSource.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/SalesSearchPanel.h"
#include "entitylists/ui/TFListeVentes.h"
#include "entitylists/ui/TFMassSaleChanges.h"
#include "entitylists/ui/TfrmSmartList.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelmo;
using namespace zelmo::entitylists;

namespace
{

// Five sales lines: 101 "Lovely Day" (tagged) streamed in Aland from import
// 5; 102 "Glove Love" by Ann (project 1) synchronised in Bland; 103 the
// tagged title on the tagged release in Aland; 104 "Sunrise" without a date
// in Cland; 105 a line of neither title nor release.
const char *kSales = R"(
INSERT INTO pays (idpays, pays) VALUES (9001, 'Aland'), (9002, 'Bland'), (9003, 'Cland')
  ON CONFLICT (idpays) DO UPDATE SET pays = EXCLUDED.pays;
DELETE FROM paysingdp WHERE idgroupedepays = 10003;
DELETE FROM groupesdepays WHERE idgroupedepays = 10003;
INSERT INTO groupesdepays (idgroupedepays, nom) VALUES (10003, 'Nord');
INSERT INTO paysingdp (idpays, idgroupedepays) VALUES (9001, 10003), (9002, 10003);
INSERT INTO projets (idprojet, nom) VALUES (1, 'Projet A');
INSERT INTO titres (idtitre, nom, interprete, idprojet) VALUES
  (20, 'Lovely Day', 'Bill', NULL), (21, 'Glove Love', 'Ann', 1), (22, 'Sunrise', NULL, NULL);
INSERT INTO supports (idsupport, nom) VALUES (20, 'Rouge Album');
INSERT INTO tags (idtag, name) VALUES (1, 'Rouge');
INSERT INTO taglinks (idtag, idtitre) VALUES (1, 20);
INSERT INTO taglinks (idtag, idsupport) VALUES (1, 20);
INSERT INTO imports (idimport, type) VALUES (5, 'VENTES');
INSERT INTO ventes (idvente, idtitre, idsupport, idpays, datevente, isstream, issynchro, idimport, qte, ppd, source) VALUES
  (101, 20, NULL, 9001, '2024-01-01', true, NULL, 5, 1, 0.5, 'A'),
  (102, 21, NULL, 9002, '2024-02-01', false, true, NULL, 2, 0.5, 'B'),
  (103, 20, 20, 9001, '2024-02-15', NULL, false, NULL, 3, 0.5, 'C'),
  (104, 22, NULL, 9003, NULL, NULL, NULL, NULL, 4, 0.5, 'D'),
  (105, NULL, NULL, NULL, '2024-03-01', NULL, NULL, NULL, 5, 0.5, 'E');
SELECT setval('ventes_idvente_seq', 200);
)";

class SalesList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        // Both formats are redirected before a window is opened, because QSettings::setPath does
        // not affect QSettings objects that already exist. Settings of the user who runs the tests
        // then do not change the outcome.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        db = std::make_unique<test::CardDatabase>(QString::fromUtf8(test::kCatalogue) +
                                                  QString::fromUtf8(kSales));
    }
    void TearDown() override
    {
        // The paths are process-wide and would outlive the fixture, while the folder they name is
        // removed when settingsDir is destroyed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString());
    }

    std::unique_ptr<TFListeVentes> open()
    {
        auto w = std::make_unique<TFListeVentes>(db->context);
        // With this attribute set, Qt would delete the widget on close and the unique_ptr would
        // delete it a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 600);
        w->show();
        return w;
    }
    // Reads the keys from the grid's row source and sorts them, so row order does not matter. A
    // missing source gives an empty list. Duplicates are kept, so a line listed twice shows as a
    // mismatch.
    static QList<int> keys(TFListeVentes &w)
    {
        QList<int> out;
        RowSource *s = w.frmSmartList1()->vList()->source();
        for (int r = 0; s && r < s->rowCount(); ++r)
            out << s->value(r, QStringLiteral("idvente")).toInt();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Looks up the source rows anew on each call, since a build can move a key to another row.
    // Keys not in the list are skipped, but at least one must be found, because rows.first() needs
    // a non-empty list.
    static void select(TFListeVentes &w, const QList<int> &wanted)
    {
        RowSource *s = w.frmSmartList1()->vList()->source();
        QList<int> rows;
        for (int r = 0; r < s->rowCount(); ++r)
            if (wanted.contains(s->value(r, QStringLiteral("idvente")).toInt()))
                rows << r;
        w.frmSmartList1()->vList()->focusSourceRow(rows.first());
        w.frmSmartList1()->vList()->selectSourceRows(rows);
    }
    // Returns a sales line as JSON text, so that two snapshots can be compared as strings; jsonb
    // keeps its keys in a fixed order. The text in except is spliced into the SQL as quoted column
    // names: 'qte' leaves that column out, while 'x' matches no column and keeps the whole line. A
    // key without a row gives an empty string.
    QString row(int idvente, const QString &except)
    {
        return db
            ->column(QStringLiteral("SELECT (to_jsonb(v) - ARRAY[") + except +
                         QStringLiteral("])::text FROM ventes v WHERE idvente=:id"),
                     {{QStringLiteral("id"), Variant(idvente)}})
            .value(0);
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<test::CardDatabase> db;
    test::RecordingInteraction ui;
};

} // namespace

// No list before the first search; each filled control of the panel keeps
// only its lines.
TEST_F(SalesList, EachSearchControlSelectsItsLines)
{
    using Panel = SalesSearchPanel;
    struct Case {
        const char *name;
        std::function<void(Panel &)> fill;
        QList<int> expected;
    };
    const Case cases[] = {
        {"nothing", [](Panel &) {}, {101, 102, 103, 104, 105}},
        {"title prefix, trimmed",
         [](Panel &p) { test::namedChild<QLineEdit>(p, "ETitre")->setText(QStringLiteral("  Lov ")); },
         {101, 103}},
        {"title pattern",
         [](Panel &p) { test::namedChild<QLineEdit>(p, "ETitre")->setText(QStringLiteral("*love$")); },
         {102}},
        {"blanks in the title",
         [](Panel &p) { test::namedChild<QLineEdit>(p, "ETitre")->setText(QStringLiteral("   ")); },
         {101, 102, 103, 104, 105}},
        {"release prefix",
         [](Panel &p) { test::namedChild<QLineEdit>(p, "ESupport")->setText(QStringLiteral("rou")); },
         {103}},
        {"performer, trimmed",
         [](Panel &p) { test::namedChild<QLineEdit>(p, "EInterprete")->setText(QStringLiteral("  Ann ")); },
         {102}},
        {"country",
         [](Panel &p) { Panel::selectKey(test::namedChild<QComboBox>(p, "cbPays"), 9001); },
         {101, 103}},
        {"country group",
         [](Panel &p) { Panel::selectKey(test::namedChild<QComboBox>(p, "cbPays"), 10003); },
         {101, 102, 103}},
        {"tag on release and title",
         [](Panel &p) { Panel::selectKey(test::namedChild<QComboBox>(p, "ETag"), 1); },
         {101, 103}},
        {"import",
         [](Panel &p) { Panel::selectKey(test::namedChild<QComboBox>(p, "lcbImports"), 5); },
         {101}},
        {"project", [](Panel &p) { Panel::selectKey(test::namedChild<QComboBox>(p, "cbProjet"), 1); }, {102}},
        {"stream only",
         [](Panel &p) { test::namedChild<QRadioButton>(p, "rbStreamOui")->setChecked(true); },
         {101}},
        {"non-stream only",
         [](Panel &p) { test::namedChild<QRadioButton>(p, "rbStreamNon")->setChecked(true); },
         {102, 103, 104, 105}},
        {"sync only",
         [](Panel &p) { test::namedChild<QRadioButton>(p, "rbsyncYes")->setChecked(true); },
         {102}},
        {"non-sync only",
         [](Panel &p) { test::namedChild<QRadioButton>(p, "rbSyncNo")->setChecked(true); },
         {101, 103, 104, 105}},
        {"titles only",
         [](Panel &p) { test::namedChild<QRadioButton>(p, "rbTSTitres")->setChecked(true); },
         {101, 102, 103, 104}},
        {"releases only",
         [](Panel &p) { test::namedChild<QRadioButton>(p, "rbTSSupports")->setChecked(true); },
         {103}},
        {"title and project together",
         [](Panel &p) {
             test::namedChild<QLineEdit>(p, "ETitre")->setText(QStringLiteral("glo"));
             Panel::selectKey(test::namedChild<QComboBox>(p, "cbProjet"), 1);
         },
         {102}},
    };
    for (const Case &c : cases) {
        // A new window per case starts with the second tab hidden and without the controls filled
        // by the case before.
        auto w = open();
        EXPECT_FALSE(w->tabs()->isTabVisible(1)) << c.name;
        c.fill(*w->searchPanel());
        w->aRefreshExecute();
        EXPECT_TRUE(w->tabs()->isTabVisible(1)) << c.name;
        EXPECT_EQ(w->tabs()->currentIndex(), 1) << c.name;
        EXPECT_EQ(keys(*w), c.expected) << c.name;
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('\n')).toStdString();
}

// "Reset search" bounds the dates, so the next search drops the lines
// without a sale date; title and choices stay as they were.
TEST_F(SalesList, ResetSearchBoundsTheDates)
{
    auto w = open();
    SalesSearchPanel &p = *w->searchPanel();
    test::namedChild<QLineEdit>(p, "ETitre")->setText(QStringLiteral("S"));
    test::namedChild<QLineEdit>(p, "EInterprete")->setText(QStringLiteral("x"));
    SalesSearchPanel::selectKey(test::namedChild<QComboBox>(p, "cbPays"), 9003);
    test::namedChild<QRadioButton>(p, "rbStreamNon")->setChecked(true);
    p.bResetSearchClick();
    EXPECT_EQ(test::namedChild<QDateTimeEdit>(p, "EDateMin")->dateTime(),
              QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    // The bound is the last millisecond of its day, so any time on 31 December 2099 still falls
    // within it.
    EXPECT_EQ(test::namedChild<QDateTimeEdit>(p, "EDateMax")->dateTime(),
              QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_EQ(SalesSearchPanel::selectedKey(test::namedChild<QComboBox>(p, "cbPays")), -1);
    EXPECT_TRUE(test::namedChild<QLineEdit>(p, "EInterprete")->text().isEmpty());
    EXPECT_EQ(test::namedChild<QLineEdit>(p, "ETitre")->text(), QStringLiteral("S"));
    EXPECT_TRUE(test::namedChild<QRadioButton>(p, "rbStreamNon")->isChecked());
    EXPECT_FALSE(w->tabs()->isTabVisible(1)) << "no search yet";
    // The title and the stream choice survived the reset and would narrow the search, so they are
    // undone to leave the dates as the condition.
    test::namedChild<QLineEdit>(p, "ETitre")->clear();
    test::namedChild<QRadioButton>(p, "rbStreamAll")->setChecked(true);
    w->aRefreshExecute();
    EXPECT_EQ(keys(*w), (QList<int>{101, 102, 103, 105}));
}

// Three lines: "Quantité" alone changes only qte of those lines; "Prix de
// gros HT" keeps its decimals; nothing filled is refused.
TEST_F(SalesList, MassModificationSetsOnlyTheFilledRowsOnTheSelectedLines)
{
    auto w = open();
    w->aRefreshExecute();
    select(*w, {101, 102, 103});
    const QString before104 = row(104, QStringLiteral("'x'"));
    const QString before101 = row(101, QStringLiteral("'qte'"));

    QString label;
    // The hook receives the dialog while aMassModifyExecute runs and plays the user: it fills a
    // field, then accepts or rejects.
    w->beforeMassModify = [&](TFMassSaleChanges &d) {
        label = d.Label1()->text();
        d.findChild<QLineEdit *>(QStringLiteral("vgQte"))->setText(QStringLiteral("5"));
        d.accept();
    };
    w->aMassModifyExecute();
    EXPECT_EQ(label, QStringLiteral("ATTENTION vous allez modifier 3 ligne(s) de vente"));
    EXPECT_EQ(db->column(QStringLiteral("SELECT qte FROM ventes WHERE idvente IN (101,102,103) ORDER BY 1")),
              (QStringList{QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5")}));
    EXPECT_EQ(row(101, QStringLiteral("'qte'")), before101);
    EXPECT_EQ(row(104, QStringLiteral("'x'")), before104);

    // The lines are not selected again: all three must still be selected after the first change,
    // or the price would not reach them all.
    w->beforeMassModify = [](TFMassSaleChanges &d) {
        d.findChild<QLineEdit *>(QStringLiteral("vgPGHT"))->setText(QStringLiteral("1,25"));
        d.accept();
    };
    w->aMassModifyExecute();
    // DISTINCT folds equal prices into one row, so a single 1.25 shows that the typed 1,25 was
    // read with its decimal comma and stored on all three lines.
    EXPECT_EQ(db->column(QStringLiteral("SELECT DISTINCT ppd FROM ventes WHERE idvente IN (101,102,103)")),
              QStringList{QStringLiteral("1.25")});

    const QString after = row(101, QStringLiteral("'x'"));
    w->beforeMassModify = [](TFMassSaleChanges &d) { d.accept(); };
    w->aMassModifyExecute();
    // A total of one message also shows that the two changes before gave none.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(row(101, QStringLiteral("'x'")), after);

    // Cancel changes nothing either.
    w->beforeMassModify = [](TFMassSaleChanges &d) {
        d.findChild<QLineEdit *>(QStringLiteral("vgQte"))->setText(QStringLiteral("9"));
        d.reject();
    };
    w->aMassModifyExecute();
    EXPECT_EQ(row(101, QStringLiteral("'x'")), after);
}

// A deleted line goes after its question; a duplicate equals its source but
// for the key and date_saisie.
TEST_F(SalesList, DeleteAndDuplicateALine)
{
    auto w = open();
    w->aRefreshExecute();
    select(*w, {102});
    // The answer is queued first, because the question is asked inside aDelExecute.
    ui.answers.push_back(Answer::Yes);
    w->aDelExecute();
    EXPECT_EQ(ui.questions, QStringList{QStringLiteral("Supprimer ces fiches vente ?")});
    EXPECT_EQ(db->count(QStringLiteral("SELECT count(*) FROM ventes WHERE idvente=102")), 0);
    EXPECT_FALSE(keys(*w).contains(102));

    select(*w, {103});
    w->aDupliquerExecute();
    // The seed set the key sequence to 200, so the next key drawn is 201. That is above the seeded
    // keys, which makes the highest key the copy.
    const int copy = db->count(QStringLiteral("SELECT max(idvente) FROM ventes"));
    EXPECT_GT(copy, 200);
    EXPECT_EQ(row(copy, QStringLiteral("'idvente','date_saisie'")),
              row(103, QStringLiteral("'idvente','date_saisie'")));
    EXPECT_EQ(
        db->count(QStringLiteral("SELECT count(*) FROM ventes WHERE idvente=:c AND date_saisie IS NULL"),
                  {{QStringLiteral("c"), Variant(copy)}}),
        1);

    // A refused delete shows "Erreur SQL" and leaves the list as it was.
    db->c().execScript(QStringLiteral(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'bloqué'; "
        "END$$;"
        "CREATE TRIGGER refuse BEFORE DELETE ON ventes FOR EACH ROW EXECUTE FUNCTION refuse();"));
    // The trigger raises its exception before a row goes, so the delete fails even though the
    // question is answered with Yes.
    const QList<int> shown = keys(*w);
    select(*w, {101});
    ui.answers.push_back(Answer::Yes);
    w->aDelExecute();
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().startsWith(QStringLiteral("Erreur SQL")));
    EXPECT_EQ(keys(*w), shown);
}

// "Surfiltrage" (down at start): a column's filter list holds only the
// values of the rows the other filters let through; up, every value.
TEST_F(SalesList, SurfiltrageLimitsAColumnsFilterListToTheOtherFiltersRows)
{
    auto w = open();
    w->aRefreshExecute();
    ui::GridView *grid = w->frmSmartList1()->vList();
    RowSource *s = grid->source();
    const int id = s->fieldIndex(QStringLiteral("idvente"));
    ASSERT_GE(id, 0);
    grid->setColumnValueFilter(QStringLiteral("idvente"), {QStringLiteral("101"), QStringLiteral("102")});
    const int other = s->fieldIndex(QStringLiteral("qte"));
    ASSERT_GE(other, 0);
    const int filtered = grid->filterModel()->distinctValues(other).size();
    EXPECT_TRUE(w->BToggleFilter()->isChecked());
    w->BToggleFilter()->trigger();
    const int all = grid->filterModel()->distinctValues(other).size();
    EXPECT_GT(all, filtered);
    // The build fills the same grid again. If it pressed the button back down, the list would
    // shrink to the filtered quantities.
    w->aRefreshExecute();
    EXPECT_EQ(grid->filterModel()->distinctValues(other).size(), all) << "kept at each build";
}

// A pattern the server refuses shows its message; the "Ventes" tab is
// shown all the same.
TEST_F(SalesList, ARefusedPatternShowsTheServersMessage)
{
    auto w = open();
    // The star asks for a pattern search, and the rest opens a parenthesis without closing it,
    // which PostgreSQL rejects as a regular expression.
    test::namedChild<QLineEdit>(w->searchPanel(), "ETitre")->setText(QStringLiteral("*(love"));
    w->aRefreshExecute();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("regular expression")))
        << ui.messages[0].toStdString();
    EXPECT_TRUE(w->tabs()->isTabVisible(1));
    EXPECT_EQ(w->tabs()->currentIndex(), 1);
}
