/*
 * Exercises the widgets that record cards are built from by sending them what a user would cause:
 * drops, wheel turns and key presses. In the database tests a Dataset reads a scratch table,
 * editors or a grid show its rows, typing puts it into edit or insert, and post() writes the row,
 * which is then read back with separate SQL. Editors and column set-ups are attached before the
 * dataset opens and take effect when it does. The card tests register openers for a key column and
 * clear them at the end, because their functions refer to local objects of the test.
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/services/CardWindows.h"
#include "appcore/ui/widgets/CtrlWheelGuard.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "tests/appcore/ui/grid_test_support.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/ScratchConnection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace zelmo;
using namespace zelmo::ui;

namespace
{

// Each inner list is one row, with its values in the order of the column names.
DraggedRows rowsOf(const QStringList &columns, const QVector<QVector<Variant>> &values)
{
    DraggedRows rows;
    rows.columns = columns;
    rows.rows = values;
    return rows;
}

// Sends the enter event and then the drop, as a real drag does, and returns once both are handled.
// The drop is sent even when the enter was refused, so the widget's own handling has to keep a
// refused drop from reaching the handler. The target is the grid's viewport, the widget that
// receives drag events in a Qt scroll area.
void dropOn(QWidget *target, const DraggedRows &rows, Qt::KeyboardModifiers modifiers)
{
    // The caller owns the MIME data; the events only point to it, so it has to live until both
    // have been handled.
    std::unique_ptr<QMimeData> mime(rows.toMimeData());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
}

// Turns the wheel one notch towards the user: -120 is 15 degrees in Qt's eighths of a degree. On a
// combo box that means the next entry.
void wheel(QWidget *target, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

// Each grid has its own drop handler, told which widget took the drop (the
// grid, not its viewport) and the modifiers held; a refusal during the drag
// drops nothing.
TEST(CardGroundwork, EachGridTakesItsOwnDropWithItsContext)
{
    QWidget window;
    auto *contracts = new GridView(&window);
    auto *releases = new GridView(&window);
    QStringList seen;
    Qt::KeyboardModifiers modifiers;
    QWidget *where = nullptr;
    // The first function takes the drop and the second decides during the drag whether the rows
    // are welcome; the second can be left out, as it is for the other grid.
    installDropHandler(
        contracts,
        [&](const DraggedRows &rows, const DropContext &c) {
            seen << QStringLiteral("contracts:%1").arg(rows.keys(QStringLiteral("idcontrat")).size());
            modifiers = c.modifiers;
            where = c.widget;
        },
        [](const DraggedRows &rows, const DropContext &) {
            return rows.hasColumn(QStringLiteral("idcontrat"));
        });
    installDropHandler(releases, [&](const DraggedRows &, const DropContext &c) {
        seen << QStringLiteral("releases");
        where = c.widget;
    });

    // The second row has no ratio, but only the key column is counted, so both rows make
    // "contracts:2".
    const DraggedRows twoContracts = rowsOf({QStringLiteral("idcontrat"), QStringLiteral("ratio")},
                                            {{Variant(4), Variant(50.0)}, {Variant(5), Variant::null()}});
    dropOn(contracts->view()->viewport(), twoContracts, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringList({"contracts:2"}));
    EXPECT_EQ(where, contracts);
    EXPECT_TRUE(modifiers.testFlag(Qt::ControlModifier));

    // These rows have no idcontrat column, so the second function refuses them and the list keeps
    // its single entry.
    dropOn(contracts->view()->viewport(), rowsOf({QStringLiteral("idtitre")}, {{Variant(1)}}),
           Qt::NoModifier);
    EXPECT_EQ(seen.size(), 1);

    // The same rows now go to the grid installed without a refusal function. Its own handler
    // answers, which shows that the two grids do not share one.
    dropOn(releases->view()->viewport(), twoContracts, Qt::NoModifier);
    EXPECT_EQ(seen.last(), QStringLiteral("releases"));
    EXPECT_EQ(where, releases);
}

// A drop-down changes on the wheel only while Ctrl is held: on a card and in
// a grid's in-place editor.
TEST(CardGroundwork, DropDownsChangeOnTheWheelOnlyWithCtrl)
{
    QWidget window;
    auto *combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")});
    requireCtrlForWheel(combo);
    window.show();
    // Without Ctrl the index stays at 0; with it, one notch moves to 1.
    wheel(combo, Qt::NoModifier);
    EXPECT_EQ(combo->currentIndex(), 0);
    wheel(combo, Qt::ControlModifier);
    EXPECT_EQ(combo->currentIndex(), 1);

    auto rows = test::makeTitleRows();
    MemoryRowSource projects(QVector<FieldDef>{{QStringLiteral("id"), Variant::Type::Integer},
                                               {QStringLiteral("nom"), Variant::Type::Text}});
    projects.setRows({{Variant(1), Variant("P1")}, {Variant(2), Variant("P2")}});
    GridView grid;
    grid.setSource(rows.get());
    // The lookup gives the style column a combo box as its editor, filled from the projects: id is
    // the key and nom the text shown.
    LookupList lookup(&projects, QStringLiteral("id"), {QStringLiteral("nom")});
    grid.gridModel()->setLookup(QStringLiteral("style"), &lookup);
    grid.setEditorWheelNeedsCtrl(true);
    grid.show();
    // edit() needs an index of the view's own model, while the column is found by field name
    // through the grid's model.
    const QModelIndex cell =
        grid.view()->model()->index(0, grid.gridModel()->columnOf(QStringLiteral("style")));
    grid.view()->setCurrentIndex(cell);
    grid.view()->edit(cell);
    // Item views create their in-place editors as children of the viewport.
    auto *editor = grid.view()->viewport()->findChild<QComboBox *>();
    ASSERT_NE(editor, nullptr);
    // The starting entry depends on the value in the cell, so the test compares with it and not
    // with a fixed number.
    const int before = editor->currentIndex();
    wheel(editor, Qt::NoModifier);
    EXPECT_EQ(editor->currentIndex(), before);
    wheel(editor, Qt::ControlModifier);
    EXPECT_NE(editor->currentIndex(), before);
}

// Editors bound to a record: they show the current row, write what the user
// types (an empty text as Null, upper case where asked, a time as a fraction
// of a day), start an insert on an empty dataset, and follow a cancel.
TEST(CardGroundwork, BoundEditorsShowAndWriteTheCurrentRecord)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::ScratchConnection db;
    // actif is left out of the INSERT and so stays Null, which the check box has to show as
    // unticked.
    db.connection.execScript(QStringLiteral(
        "CREATE TABLE t (id serial PRIMARY KEY, nom text, isrc text, "
        "minutage double precision, actif boolean, nb integer, idprojet integer);"
        "INSERT INTO t (nom, isrc, minutage, nb, idprojet) VALUES ('Un', 'FRABC', 0.5, 3, 2)"));
    Dataset ds(db.connection);
    // The parameter decides what is loaded: 1 finds the inserted row, and -1 further down finds
    // none.
    ds.setSql(QStringLiteral("SELECT * FROM t WHERE id = :id"));
    ds.setParam(QStringLiteral("id"), Variant(1));
    ds.setUpdateTable(QStringLiteral("t"), QStringLiteral("id"));
    MemoryRowSource projects(QVector<FieldDef>{{QStringLiteral("idprojet"), Variant::Type::Integer},
                                               {QStringLiteral("nom"), Variant::Type::Text}});
    projects.setRows({{Variant(1), Variant("P1")}, {Variant(2), Variant("P2")}});

    QWidget w;
    auto *nom = new QLineEdit(&w);
    auto *isrc = new QLineEdit(&w);
    auto *minutage = new QTimeEdit(&w);
    auto *actif = new QCheckBox(&w);
    auto *nb = new QSpinBox(&w);
    nb->setRange(-1, 100);
    auto *projet = new QComboBox(&w);
    // Declared after the dataset, the project list and the window, so it is destroyed before the
    // widgets and sources it is bound to.
    DataEditors editors(&ds);
    editors.bindText(nom, QStringLiteral("nom"));
    // The third argument turns typed letters into upper case, and the pattern becomes the line
    // edit's validator.
    editors.bindText(isrc, QStringLiteral("isrc"), true, QStringLiteral("[0-9A-Z]{12}"));
    editors.bindTimeOfDay(minutage, QStringLiteral("minutage"));
    editors.bindCheck(actif, QStringLiteral("actif"));
    editors.bindSpin(nb, QStringLiteral("nb"));
    // The record stores the project's key while the list shows its name: the stored 2 appears as
    // "P2".
    editors.bindLookup(projet, QStringLiteral("idprojet"), &projects, QStringLiteral("idprojet"),
                       QStringLiteral("nom"));
    ds.open();
    EXPECT_EQ(nom->text(), QStringLiteral("Un"));
    // The column holds a fraction of a day: 0.5 of 24 hours is 12:00.
    EXPECT_EQ(minutage->time(), QTime(12, 0));
    EXPECT_FALSE(actif->isChecked());
    EXPECT_EQ(nb->value(), 3);
    EXPECT_EQ(projet->currentText(), QStringLiteral("P2"));

    // validate() takes both arguments by reference, so they have to be variables. The dash lies
    // outside the pattern, and no further typing could make the text valid, hence Invalid and not
    // Intermediate.
    int pos = 0;
    QString bad = QStringLiteral("FR-1");
    EXPECT_EQ(isrc->validator()->validate(bad, pos), QValidator::Invalid);
    isrc->setFocus();
    isrc->selectAll();
    // Five characters are fewer than the twelve of the pattern, but such a text is only
    // incomplete, so the keys pass and the value is posted as it is.
    QTest::keyClicks(isrc, QStringLiteral("frz01"));
    EXPECT_EQ(isrc->text(), QStringLiteral("FRZ01"));
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    nom->selectAll();
    QTest::keyClick(nom, Qt::Key_Delete);
    // 3 min 30 s is 210 seconds, stored as 210 / 86400 of a day. Setting the time from code is
    // written to the record just as typing is.
    minutage->setTime(QTime(0, 3, 30));
    ds.post();
    const db::ResultSet r = db.connection.exec(QStringLiteral("SELECT nom IS NULL, isrc, minutage FROM t"));
    EXPECT_TRUE(r.value(0, 0).toBool());
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("FRZ01"));
    EXPECT_NEAR(r.value(0, 2).toDouble(), 210.0 / 86400.0, 1e-9);

    nom->setText(QString());
    QTest::keyClicks(nom, QStringLiteral("Deux"));
    // The name was saved as Null, so cancelling brings back an empty text and drops "Deux".
    ds.cancel();
    EXPECT_EQ(nom->text(), QString());

    // No row: typing starts a new one.
    ds.setParam(QStringLiteral("id"), Variant(-1));
    // Opening again without closing first runs the query with the new parameter.
    ds.open();
    QTest::keyClicks(nom, QStringLiteral("Trois"));
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    ds.post();
    // The first row and the newly typed one: the insert must not have overwritten the existing
    // record.
    EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    EXPECT_TRUE(ui.messages.isEmpty());
}

// Numbers are shown through their mask and read back from what is typed
// (comma or point, blanks, the mask's signs); dates as dd/mm/yyyy; an
// empty text is Null; a text that is no number or date is refused and the
// stored value stays.
TEST(CardGroundwork, NumberAndDateEditorsReadWhatIsTyped)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    db.connection.execScript(
        QStringLiteral("CREATE TABLE c (id serial PRIMARY KEY, taux double precision, debut timestamp);"
                       "INSERT INTO c (taux, debut) VALUES (12.5, '2024-03-01')"));
    // "stored" is the column's value as text on the server, with "null" for Null; "shown" is what
    // the editor displays after the entry; "refused" means that one message is expected.
    struct Case {
        const char *name;
        bool date;
        const char *typed;
        const char *stored;
        const char *shown;
        bool refused;
    };
    // In "1 234.5" the blank is dropped and the point read as the decimal sign, giving 1234.5,
    // which the mask shows as "1 234,50 %". The percent sign does not scale the value: "7,25 %" is
    // stored as 7.25. A refused entry goes back to the stored value, so "abc" ends as "12,50 %".
    const Case cases[] = {
        {"a percentage with a comma", false, "7,25 %", "7.25", "7,25 %", false},
        {"thousands and a point", false, "1 234.5", "1234.5", "1 234,50 %", false},
        {"empty number", false, "", "null", "", false},
        {"no number", false, "abc", "12.5", "12,50 %", true},
        {"a date", true, "31/01/2025", "2025-01-31", "31/01/2025", false},
        {"empty date", true, "", "null", "", false},
        {"no date", true, "32/01/2025", "2024-03-01", "01/03/2024", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingInteraction ui;
        // Every case starts from the same row; without this, the refused entries would meet the
        // value left by the case before.
        db.connection.exec(QStringLiteral("UPDATE c SET taux=12.5, debut='2024-03-01'"));
        Dataset ds(db.connection);
        ds.setSql(QStringLiteral("SELECT * FROM c"));
        ds.setUpdateTable(QStringLiteral("c"), QStringLiteral("id"));
        QWidget w;
        auto *taux = new QLineEdit(&w);
        auto *debut = new QLineEdit(&w);
        DataEditors editors(&ds);
        editors.bindNumber(taux, QStringLiteral("taux"), QStringLiteral("# ##0.00 %"));
        editors.bindDate(debut, QStringLiteral("debut"));
        ds.open();
        EXPECT_EQ(taux->text(), QStringLiteral("12,50 %"));
        EXPECT_EQ(debut->text(), QStringLiteral("01/03/2024"));
        QLineEdit *editor = c.date ? debut : taux;
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        // Return is what makes a line edit report a finished entry.
        QTest::keyClick(editor, Qt::Key_Return);
        // A refused text need not leave the dataset in edit, so post() is called only when there
        // is something to save.
        if (ds.isEditing())
            ds.post();
        // The cast to date drops the time of day from the timestamp, so the result compares with a
        // plain "2025-01-31".
        const QString column = c.date ? QStringLiteral("debut::date::text") : QStringLiteral("taux::text");
        // coalesce turns Null into the word "null", which sets it apart from an empty text.
        EXPECT_EQ(db.connection.selectValue(QStringLiteral("SELECT coalesce(%1,'null') FROM c").arg(column))
                      .toString(),
                  QString::fromUtf8(c.stored));
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(ui.messages.size(), c.refused ? 1 : 0);
    }
}

// The first key typed from browse mode puts the record in edit without
// showing the editor again: every key lands where the cursor stands and the
// record is saved as typed ("hello", not "elloh").
TEST(CardGroundwork, TypingFromBrowseModeKeepsEveryKeyWhereTheCursorIs)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    db.connection.exec(
        QStringLiteral("CREATE TABLE n (id serial PRIMARY KEY, notes text, nom text, taux double precision, "
                       "debut timestamp)"));
    // The order matters: the value is used below as an index into columns[].
    enum Kind { Memo, Line, Number, Date };
    struct Case {
        const char *name;
        Kind kind;
        const char *before; // the column's value before typing, SQL
        bool atStart;       // the cursor at the start, else at the end
        const char *typed;
        const char *stored;
    };
    // Existing texts are tried at both ends because the cursor could jump either way. If it went
    // to the end after the first key, typing "le " before "monde" would give "lmondee ".
    const Case cases[] = {
        {"an empty memo", Memo, "NULL", false, "hello", "hello"},
        {"the end of a memo", Memo, "'Bonjour'", false, " et bienvenue", "Bonjour et bienvenue"},
        {"the start of a memo", Memo, "'monde'", true, "le ", "le monde"},
        {"an empty line editor", Line, "NULL", false, "hello", "hello"},
        {"the start of a line editor", Line, "'Titre'", true, "Le ", "Le Titre"},
        {"an empty number", Number, "NULL", false, "7,5", "7.5"},
        {"an empty date", Date, "NULL", false, "31/01/2025", "2025-01-31"},
    };
    const char *columns[] = {"notes", "nom", "taux", "debut"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingInteraction ui;
        const QString column = QString::fromLatin1(columns[c.kind]);
        // Leaves exactly one row, with only the tested column set, so the queries below need no
        // WHERE.
        db.connection.execScript(QStringLiteral("TRUNCATE n; INSERT INTO n (%1) VALUES (%2)")
                               .arg(column, QString::fromUtf8(c.before)));
        Dataset ds(db.connection);
        ds.setSql(QStringLiteral("SELECT * FROM n"));
        ds.setUpdateTable(QStringLiteral("n"), QStringLiteral("id"));
        QWidget w;
        // Both widgets exist in every case, but only the one that suits the kind is bound.
        auto *memo = new QPlainTextEdit(&w);
        auto *line = new QLineEdit(&w);
        DataEditors editors(&ds);
        switch (c.kind) {
        case Memo:
            editors.bindMemo(memo, column);
            break;
        case Line:
            editors.bindText(line, column);
            break;
        case Number:
            editors.bindNumber(line, column, QStringLiteral("# ##0.00"));
            break;
        case Date:
            editors.bindDate(line, column);
            break;
        }
        ds.open();
        // The test is about the change from browse to edit, so it is pointless if the dataset is
        // already editing.
        ASSERT_EQ(ds.state(), DatasetState::Browse);
        QWidget *editor = c.kind == Memo ? static_cast<QWidget *>(memo) : line;
        w.show();
        editor->setFocus();
        // The cursor is placed after open() has filled the editor; in an empty editor, start and
        // end would be the same place.
        if (c.kind == Memo)
            memo->moveCursor(c.atStart ? QTextCursor::Start : QTextCursor::End);
        else
            line->setCursorPosition(c.atStart ? 0 : int(line->text().size()));
        QTest::keyClicks(editor, QString::fromUtf8(c.typed));
        // Numbers and dates are finished with Return. A memo must not get one, since it would add
        // a line break to the text.
        if (c.kind == Number || c.kind == Date)
            QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(ds.isEditing());
        ds.post();
        // The pattern first receives the column name and is then put into the SELECT.
        const QString shown = c.kind == Date ? QStringLiteral("%1::date::text") : QStringLiteral("%1::text");
        EXPECT_EQ(
            db.connection.selectValue(QStringLiteral("SELECT %1 FROM n").arg(shown.arg(column))).toString(),
            QString::fromUtf8(c.stored));
        EXPECT_TRUE(ui.messages.isEmpty());
    }
}

// A grid's columns set by name before its dataset opens come back after
// every reopen; a stored layout goes over them.
TEST(CardGroundwork, ColumnSetUpSurvivesAReopen)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    db.connection.execScript(QStringLiteral("CREATE TABLE t (id serial PRIMARY KEY, nom text, qte int);"
                                      "INSERT INTO t (nom, qte) VALUES ('b', 1), ('a', 2)"));
    Dataset ds(db.connection);
    ds.setSql(QStringLiteral("SELECT * FROM t"));
    GridView grid;
    grid.setSource(&ds);
    auto *setup = new GridColumnSetup(&grid);
    // The list gives the order as well as the captions: qte comes before nom although the table
    // has them the other way round, and id, which is not listed, is hidden.
    setup->setColumns(
        {{QStringLiteral("qte"), QStringLiteral("Qté")}, {QStringLiteral("nom"), QStringLiteral("Nom")}});
    setup->setFooter(QStringLiteral("qte"), SummaryKind::Sum);
    setup->setGroupSummary(QStringLiteral("qte"), SummaryKind::Sum);
    setup->setSort(QStringLiteral("nom"));
    // The second pass opens the dataset again with no new set-up in between, so everything checked
    // here has to be restored by the opening itself.
    for (int pass = 0; pass < 2; ++pass) {
        ds.open();
        EXPECT_TRUE(grid.isColumnHidden(QStringLiteral("id")));
        EXPECT_FALSE(grid.isColumnHidden(QStringLiteral("nom")));
        const QList<int> shown = grid.visibleColumns();
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(grid.gridModel()->fieldName(shown[0]), QStringLiteral("qte"));
        EXPECT_EQ(grid.gridModel()->caption(shown[0]), QStringLiteral("Qté"));
        // The quantities 1 and 2 add up to 3; a footer that counted twice after the reopen would
        // show more.
        EXPECT_EQ(grid.footerValue(QStringLiteral("qte")).toInt(), 3);
        EXPECT_EQ(grid.sortField(), QStringLiteral("nom"));
        EXPECT_EQ(grid.groupSummary(QStringLiteral("qte")), SummaryKind::Sum);
    }
}

namespace
{

// A minimal card with a single editor. The cards of a test share one Dataset, so it holds the
// record of the card made last.
class NewRecordCard : public RecordCard
{
public:
    // The order matters: the key is set and the dataset opened before RecordCard receives it, so
    // the card can tell whether a row was found. The reference makes the caller's pointer follow
    // the editor of the newest card.
    NewRecordCard(Dataset *ds, QLineEdit *&first, qint64 key) : RecordCard(QStringLiteral("FFicheTest"), key)
    {
        first = new QLineEdit(this);
        ds->setParam(QStringLiteral("id"), Variant(key));
        ds->open();
        setMainDataset(ds, first);
    }
};

} // namespace

// Both openers of a key column: every call makes a new MDI child; a new
// record's card starts inserting with the presets and its first editor
// focused; the placement is stored when the card closes and comes back.
TEST(CardGroundwork, CardOpenersMakeANewWindowEachTimeAndStartNewRecords)
{
    ZELMO_REQUIRE_PG();
    test::ScratchConnection db;
    db.connection.exec(QStringLiteral("CREATE TABLE t (id serial PRIMARY KEY, nom text, idprojet int)"));
    db.connection.exec(QStringLiteral("INSERT INTO t (id, nom) VALUES (7, 'sept'), (8, 'huit')"));
    Dataset ds(db.connection);
    ds.setSql(QStringLiteral("SELECT * FROM t WHERE id = :id"));
    ds.setUpdateTable(QStringLiteral("t"), QStringLiteral("id"));
    MdiArea area;
    area.resize(900, 700);
    area.show();
    QList<int> keys;
    QLineEdit *first = nullptr;
    registerRecordCardWindows(
        QStringLiteral("idad"), QStringLiteral("Artiste"), [&area] { return &area; },
        [&](int key) {
            // Records every key the factory is asked for, so that the test can tell calls from
            // windows.
            keys << key;
            return new NewRecordCard(&ds, first, key);
        });
    // The opener is registered as "idad" but asked for as "IDAD": field names match without regard
    // to case. The second call, for the same key, must not reuse the first window.
    OpenCardForField(QStringLiteral("IDAD"), Variant(7));
    OpenCardForField(QStringLiteral("idad"), Variant(7));
    EXPECT_EQ(area.subWindowList().size(), 2);
    ASSERT_TRUE(OpenNewCard(QStringLiteral("idad"), {{QStringLiteral("idprojet"), Variant(3)}}));
    // A new record goes through the same factory with the key -1, for which the query finds no
    // row.
    EXPECT_EQ(keys, QList<int>({7, 7, -1}));
    EXPECT_EQ(area.subWindowList().size(), 3);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.fieldValue(QStringLiteral("idprojet")).toInt(), 3);
    // focusWidget() is asked of the card itself, so the check does not depend on which window the
    // desktop has made active.
    EXPECT_EQ(area.subWindowList().last()->widget()->focusWidget(), first);
    // Nothing is registered for this column, so the call reports false and opens no window.
    EXPECT_FALSE(OpenNewCard(QStringLiteral("idvente")));

    // The window moved and closed here belongs to record 7, while the next one opens record 8: the
    // placement is kept for the kind of card, not for the single record.
    QMdiSubWindow *sub = area.subWindowList().first();
    sub->setGeometry(QRect(20, 30, 400, 300));
    sub->close();
    OpenCardForField(QStringLiteral("idad"), Variant(8));
    EXPECT_EQ(area.subWindowList().last()->geometry(), QRect(20, 30, 400, 300));
    // An empty function removes the opener. Left in place, it would keep references to the area,
    // the dataset and the pointer, which end with this test.
    registerCardOpener(QStringLiteral("idad"), {});
    registerNewCardOpener(QStringLiteral("idad"), {});
}

// A key whose record does not exist opens no card (a blank one would save
// its edits as another record): the user is told, in the card's own noun.
TEST(CardGroundwork, ACardAskedForAMissingKeyOpensNothingAndSaysSo)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::ScratchConnection db;
    db.connection.exec(QStringLiteral("CREATE TABLE t (id serial PRIMARY KEY, nom text, idprojet int)"));
    db.connection.exec(QStringLiteral("INSERT INTO t (id, nom) VALUES (9, 'neuf')"));
    Dataset ds(db.connection);
    ds.setSql(QStringLiteral("SELECT * FROM t WHERE id = :id"));
    ds.setUpdateTable(QStringLiteral("t"), QStringLiteral("id"));
    MdiArea area;
    QLineEdit *first = nullptr;
    int made = 0;
    // The second argument is the noun that begins the message expected below.
    registerRecordCardWindows(
        QStringLiteral("idtitre"), QStringLiteral("Titre"), [&area] { return &area; },
        [&](int key) {
            ++made;
            return new NewRecordCard(&ds, first, key);
        });
    OpenCardForField(QStringLiteral("idtitre"), Variant(9999));
    // The factory does run: the card has to be built and its dataset opened before it is known
    // that the row is missing. Only then is it dropped, without a window being added to the area.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(area.subWindowList().size(), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages.first(), QStringLiteral("Titre 9999 introuvable"));
    OpenCardForField(QStringLiteral("idtitre"), Variant(9));
    EXPECT_EQ(area.subWindowList().size(), 1);
    // Still the one message from before, so opening an existing record says nothing.
    EXPECT_EQ(ui.messages.size(), 1);
    // A new record's card is not a missing one.
    ASSERT_TRUE(OpenNewCard(QStringLiteral("idtitre")));
    EXPECT_EQ(area.subWindowList().size(), 2);
    // The query for a new card finds no row either, just as for 9999, but here the empty dataset
    // leads to an insert and not to a message.
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    // Cleared for the same reason as in the test before: the factory refers to locals of this one.
    registerCardOpener(QStringLiteral("idtitre"), {});
    registerNewCardOpener(QStringLiteral("idtitre"), {});
}
