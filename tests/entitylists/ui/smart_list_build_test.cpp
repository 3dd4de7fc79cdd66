/*
 * Builds lists from stored templates and checks the statement, grid and navigator that result. A
 * test stores templates, calls setup with one of them and then looks at columns, rows, focus,
 * selection and messages. A build sets the prefixes first, then the template name, then turns the
 * fields into a statement and runs it; the step at which it stops decides what is left of the
 * previous list. Later builds reuse the same frame, so filters, focus and buttons have to carry
 * over. The table tl holds four rows, whose keys come in the order 12, 5, 40, 7.
 */
#include "appcore/db/DbError.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/HeaderFilterTags.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "smart_list_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

using namespace zelmo;
using namespace zelmo::entitylists;
using test::SmartListFixture;

namespace
{

QStringList columnsOf(ui::GridView &grid)
{
    QStringList out;
    for (int c = 0; c < grid.gridModel()->columnCount(); ++c)
        out << grid.gridModel()->fieldName(c);
    return out;
}

// isVisibleTo tells whether the button would be visible if the frame were shown, so the frame
// itself need not be on screen.
bool createButtonShown(TfrmSmartList &frame)
{
    return frame.bCreate()->isVisibleTo(&frame);
}

} // namespace

TEST_F(SmartListFixture, ABuildShowsTheTemplateFieldsWithTheKeyAndStyleColumnsHidden)
{
    const int id = addTemplate(QStringLiteral("Défaut"), {"prenom", "qte"});
    setup(id);
    ASSERT_TRUE(frame->isListOpen());
    EXPECT_FALSE(createButtonShown(*frame));
    EXPECT_EQ(frame->LTName(), QStringLiteral("Défaut"));
    EXPECT_EQ(frame->primarykey(), QStringLiteral("idtl"));
    // Each field's style column follows it, then the key.
    EXPECT_EQ(columnsOf(grid()), QStringList({"prenom", "sommeil", "qte", "actif", "idtl"}));
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("sommeil")));
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("actif")));
    // The template does not name the key, yet the build appends it and leaves it visible. Its
    // index counts hidden columns too: prenom 0, sommeil 1, qte 2, actif 3, idtl 4.
    EXPECT_FALSE(grid().isColumnHidden(QStringLiteral("idtl")));
    EXPECT_EQ(frame->GetPrimaryKeyindex(), 4);
    // The setup-column callback saw every column, from the last to the first.
    EXPECT_EQ(setupColumns, QStringList({"idtl", "actif", "qte", "sommeil", "prenom"}));
    // A first build focuses the first row; every column is read-only.
    EXPECT_EQ(grid().focusedSourceRow(), grid().visibleSourceRow(0));
    const QModelIndex cell = grid().gridModel()->index(0, 0);
    EXPECT_FALSE(grid().gridModel()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid().view()->tabKeyNavigation());
    EXPECT_TRUE(ui.messages.isEmpty());

    // A style column stays hidden even when the template names it.
    const int named = addTemplate(QStringLiteral("Avec style"), {"prenom", "sommeil"});
    setup(named);
    // (the style column of prenom, then the template's own)
    EXPECT_EQ(columnsOf(grid()), QStringList({"prenom", "sommeil", "sommeil", "idtl"}));
    // Checked by section number, because sommeil occurs twice and a lookup by name could answer
    // for just one of them.
    EXPECT_TRUE(grid().view()->header()->isSectionHidden(1));
    EXPECT_TRUE(grid().view()->header()->isSectionHidden(2));
}

TEST_F(SmartListFixture, UnknownTemplatesAndTemplatesWithoutFieldsLeaveTheGridAsItWas)
{
    const int id = addTemplate(QStringLiteral("Défaut"), {"prenom"});
    const int empty = addTemplate(QStringLiteral("Vide"), {});
    setup(id);
    const QString sql = frame->qList().sql();
    // Called directly instead of through setup, to pass another registry prefix. No template has
    // the id empty + 100, so the build stops at the lookup: the prefix is already new, while name,
    // statement and rows stay.
    frame->SetupList(empty + 100, catalogue(), QStringLiteral("t"), QStringLiteral("Software\\Qel\\Zelmo\\X"),
                     {}, {}, {}, {}, {}, QStringLiteral("slh_ad"));
    EXPECT_EQ(ui.messages, QStringList({QStringLiteral("Modèle de liste inconnu : %1").arg(empty + 100)}));
    EXPECT_EQ(frame->LTName(), QStringLiteral("Défaut"));
    // The prefixes of the call are in place already.
    EXPECT_EQ(frame->FormRegistryPrefix(), QStringLiteral("Software\\Qel\\Zelmo\\X"));
    // This template exists, so the build gets one step further: the name becomes "Vide" before the
    // lack of fields stops it, while statement and columns remain those of "Défaut".
    setup(empty);
    EXPECT_EQ(ui.messages.last(), QStringLiteral("Aucun champ associé à ce modèle de liste"));
    EXPECT_EQ(frame->LTName(), QStringLiteral("Vide"));
    EXPECT_EQ(frame->qList().sql(), sql);
    EXPECT_TRUE(frame->isListOpen());
    EXPECT_EQ(columnsOf(grid()), QStringList({"prenom", "sommeil", "idtl"}));
    EXPECT_EQ(grid().source()->rowCount(), 4);
}

TEST_F(SmartListFixture, AFailingStatementReachesTheCallerAndShowsTheCreateButton)
{
    const int good = addTemplate(QStringLiteral("Défaut"), {"prenom"});
    const int bad = addTemplate(QStringLiteral("Cassé"), {"prenom", "zzz"});
    // The same failure runs without and with the developer flag. The caller gets the error both
    // times; the flag adds the statement, on the clipboard and in a message.
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        setDeveloperFlag(developer);
        // Messages and clipboard outlive a pass, so both are reset. The text "avant" is a marker
        // that shows whether the build wrote to the clipboard.
        ui.messages.clear();
        QApplication::clipboard()->setText(QStringLiteral("avant"));
        setup(good);
        ASSERT_TRUE(frame->isListOpen());
        // Stays empty if the build does not throw, and the check for zzz after the catch then
        // fails.
        QString error;
        try {
            // A callback's expression naming a column the table lacks.
            setup(bad, [](TSLStatementBuilder &, QString &name) {
                if (name == QLatin1String("zzz"))
                    name = QStringLiteral("t.zzz");
            });
        } catch (const db::DbError &e) {
            error = e.message();
        }
        EXPECT_TRUE(error.contains(QStringLiteral("zzz"))) << error.toStdString();
        EXPECT_FALSE(frame->isListOpen());
        EXPECT_TRUE(createButtonShown(*frame));
        if (developer) {
            const QString statement = QApplication::clipboard()->text();
            EXPECT_TRUE(statement.startsWith(QStringLiteral("WITH myselect AS (\r\n")));
            EXPECT_TRUE(statement.contains(QStringLiteral("t.\"prenom\", t.\"sommeil\", t.zzz, t.\"idtl\"")));
            EXPECT_EQ(ui.messages, QStringList({error + QStringLiteral("\r\n") + statement}));
        } else {
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("avant"));
            EXPECT_TRUE(ui.messages.isEmpty());
        }
        // The create button asks the window for a new record.
        navClicks.clear();
        frame->bCreate()->click();
        // Button 6 of the navigator has the tooltip "Ajouter", so the window sees the same request
        // from either button.
        EXPECT_EQ(navClicks, QList<int>({6}));
    }
}

TEST_F(SmartListFixture, ParametersAndKeyListsReachTheStatementBound)
{
    const int id = addTemplate(QStringLiteral("Défaut"), {"prenom"});
    QVector<qint64> keys{12, 40};
    // The keys are captured by reference, so clearing them further down changes what this same
    // filter adds in the second build.
    auto filter = [&keys](TSLStatementBuilder &b) {
        b.AddWhere(QStringLiteral("t.prenom <> :nom"));
        b.AddWhere(QStringLiteral("t.idtl IN (&sel)"));
        // The quote and the text after it stay part of the value: they are compared with prenom
        // and do not become SQL. No row has that name, so this condition drops neither 12 nor 40.
        b.AddParam(QStringLiteral("nom"), Variant(QStringLiteral("Carla'); DROP TABLE tl; --")));
        b.AddMacro(QStringLiteral("sel"), db::SqlFragment::integerList(keys));
    };
    setup(id, {}, filter);
    ASSERT_EQ(grid().source()->rowCount(), 2);
    // An empty selection matches nothing rather than failing.
    keys.clear();
    setup(id, {}, filter);
    EXPECT_TRUE(frame->isListOpen());
    EXPECT_EQ(grid().source()->rowCount(), 0);
    // A value for a parameter the statement lacks fails before the statement runs.
    setDeveloperFlag(true);
    // The statement contains no :absent. The developer flag is on, and still no message with the
    // statement appears, unlike when the server rejects a statement.
    EXPECT_THROW(
        setup(id, {}, [](TSLStatementBuilder &b) { b.AddParam(QStringLiteral("absent"), Variant(1)); }),
        db::DbError);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_FALSE(frame->isListOpen());
}

TEST_F(SmartListFixture, ARefreshKeepsTheFilterAndTheFocusedKeyEvenWhenColumnsMove)
{
    // The second template moves the shared columns and names the key itself, so positions
    // remembered from the first build would point at the wrong fields.
    const int first = addTemplate(QStringLiteral("A"), {"prenom", "nomprojet", "qte"});
    const int reordered = addTemplate(QStringLiteral("B"), {"qte", "nomprojet", "idtl", "prenom"});
    setup(first);
    grid().setFilterText(QStringLiteral("nomprojet"), QStringLiteral("p1"));
    grid().setColumnValueFilter(QStringLiteral("prenom"), {QStringLiteral("Anna"), QStringLiteral("Carla")});
    ASSERT_EQ(grid().visibleRowCount(), 2);
    grid().focusSourceRow(rowOfKey(40));
    ASSERT_EQ(frame->GetSelectedPrimaryKey(), 40);

    // The first pass rebuilds the same layout, the second a different one. In both, filters have
    // to be restored by field name and the focus by key.
    for (int id : {first, reordered}) {
        setup(id);
        const ui::GridFilterCriteria kept = grid().filterCriteria();
        EXPECT_EQ(kept.texts.value(QStringLiteral("nomprojet")), QStringLiteral("p1"));
        EXPECT_EQ(kept.values.value(QStringLiteral("prenom")), QSet<QString>({"Anna", "Carla"}));
        EXPECT_EQ(grid().visibleRowCount(), 2);
        EXPECT_EQ(frame->GetSelectedPrimaryKey(), 40);
        EXPECT_EQ(frame->GetSelectedField(QStringLiteral("QTE")), 5);
    }
    // The filter row shows the kept text in the moved column.
    EXPECT_EQ(grid().filterModel()->filterText(grid().gridModel()->columnOf(QStringLiteral("nomprojet"))),
              QStringLiteral("p1"));
}

TEST_F(SmartListFixture, SelectionsAreKeysJoinedByCommasInGridOrder)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom", "ordre"});
    setup(id);
    // Sorted by ordre the rows stand as 12, 5, 40, but they are selected as 40, 12, 5; the result
    // has to follow the grid.
    grid().sortBy(QStringLiteral("ordre"));
    grid().selectSourceRows({rowOfKey(40), rowOfKey(12), rowOfKey(5)});
    EXPECT_EQ(frame->GetSelectionAsString(), QStringLiteral("12,5,40"));
    EXPECT_EQ(frame->GetSelectedKeys(), QVector<qint64>({12, 5, 40}));
    grid().view()->selectionModel()->clearSelection();
    EXPECT_EQ(frame->GetSelectionAsString(), QString());

    // The key column found without regard to case, and a missing one is a programming error.
    frame->SetupList(
        id, catalogue(), QStringLiteral("t"), QStringLiteral("Software\\Qel\\Zelmo\\ListeTest"),
        [](TSLStatementBuilder &, QString &f) {
            // With the alias the result has no column called idtl. The build still succeeds, and
            // the failure comes when the key column is looked up.
            if (f == QLatin1String("idtl"))
                f = QStringLiteral("t.idtl AS autre");
        },
        {}, {}, {}, {}, QStringLiteral("slh_ad"));
    try {
        frame->GetSelectionAsString();
        ADD_FAILURE();
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "GetSelectionAsString: idx of idtl should not be nil");
    }
    EXPECT_THROW(frame->GetSelectedPrimaryKey(), std::logic_error);
    try {
        frame->GetSelectedField(QStringLiteral("nulle"));
        ADD_FAILURE();
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "GetSelectedField: idx of nulle should not be nil");
    }
}

TEST_F(SmartListFixture, TheNavigatorShowsFourButtonsAndTheFramesOwnAndDoubleClicksOpen)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom"});
    setup(id);
    ui::GridNavigator *nav = frame->navigator();
    QApplication::processEvents();
    QList<int> shown;
    // A null button marks the end of the navigator. Hidden buttons do not end the loop, they are
    // just left out of the list.
    for (int i = 0; nav->button(i); ++i)
        if (nav->button(i)->isVisibleTo(nav))
            shown << i;
    // The frame numbers its own buttons from 0, while the navigator places them after its first
    // sixteen, so adding 16 turns one numbering into the other.
    const int save = frame->abiSaveCustomization() + 16;
    const int fit = frame->abiResizeAllColumns() + 16;
    EXPECT_EQ(shown, QList<int>({6, 8, 9, 12, save, fit}));
    EXPECT_EQ(nav->button(6)->toolTip(), QStringLiteral("Ajouter"));
    EXPECT_EQ(nav->button(9)->toolTip(), QStringLiteral("Ouvrir/modifier"));
    EXPECT_EQ(nav->button(save)->toolTip(), QStringLiteral("Enregistrer la configuration des colonnes"));
    EXPECT_EQ(nav->button(fit)->toolTip(), QStringLiteral("Optimiser la largeur de toutes les colonnes"));
    EXPECT_EQ(nav->infoText(), QStringLiteral("1 / 4"));

    // Repeated builds reuse the frame's buttons; a window's own button comes after them.
    setup(id);
    EXPECT_EQ(frame->abiSaveCustomization() + 16, save);
    // The frame's own two buttons hold 0 and 1, so this one gets 2. Asking again with the same
    // caption returns 2 and adds no second button.
    EXPECT_EQ(frame->AddNavButton(QStringLiteral("Imprimer"), 7), 2);
    EXPECT_EQ(frame->AddNavButton(QStringLiteral("Imprimer"), 7), 2);

    navClicks.clear();
    // 18 is the window's button, 16 + 2. The frame handles the click on fit itself, so the window
    // is not told of it.
    for (int i : {8, 12, 18, fit})
        nav->click(i);
    EXPECT_EQ(navClicks, QList<int>({8, 12, 18}));

    // A double click on a data cell opens; on a group row it does nothing.
    QTreeView *view = grid().view();
    emit view->doubleClicked(view->model()->index(1, 0));
    EXPECT_EQ(navClicks.last(), 9);
    navClicks.clear();
    // Grouping puts group rows at the top level, so the index 0, 0 that was a data row now names a
    // group.
    grid().setGroupColumns({QStringLiteral("prenom")});
    ASSERT_TRUE(grid().groupModel()->isGroupRow(view->model()->index(0, 0)));
    emit view->doubleClicked(view->model()->index(0, 0));
    EXPECT_TRUE(navClicks.isEmpty());
}

TEST_F(SmartListFixture, TheGridDragsItsRowsWithEveryResultColumn)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom"});
    setup(id);
    // Rows are dragged with the columns of the result, not just the visible ones, so their
    // receiver can read fields the grid hides.
    grid().selectSourceRows({rowOfKey(5), rowOfKey(12)});
    const ui::DraggedRows dragged = grid().draggedRows();
    EXPECT_EQ(dragged.columns, QStringList({"prenom", "sommeil", "idtl"}));
    EXPECT_EQ(dragged.keys(QStringLiteral("idtl")).size(), 2);
    // A hidden style column travels too.
    EXPECT_TRUE(dragged.hasColumn(QStringLiteral("sommeil")));
}

TEST_F(SmartListFixture, TheDetailLevelShowsTheRowsOfTheFocusedMasterRow)
{
    conn->exec(QStringLiteral("CREATE TABLE tld (iddetail integer PRIMARY KEY, idtl integer, libelle text)"));
    // Master row 12 has two details, 5 has one and 40 has none, which gives the three cases
    // checked below.
    conn->exec(QStringLiteral("INSERT INTO tld VALUES (1, 12, 'a1'), (2, 5, 'b1'), (3, 12, 'a2')"));
    const int master = addTemplate(QStringLiteral("Maître"), {"prenom"});
    const int detail = addTemplate(QStringLiteral("Détail"), {"libelle"}, QStringLiteral("tld"));
    setup(master);
    frame->SetupListDetail(-1, QStringLiteral("iddetail"), QStringLiteral("d"), {}, {}, {},
                           QStringLiteral("slh_ad"), QStringLiteral("idtl"), QStringLiteral("idtl"), false);
    EXPECT_FALSE(frame->vList2()->isVisibleTo(frame.get()));
    frame->SetupListDetail(detail, QStringLiteral("iddetail"), QStringLiteral("d"), {}, {}, {},
                           QStringLiteral("slh_ad"), QStringLiteral("idtl"), QStringLiteral("idtl"), false);
    EXPECT_EQ(frame->LTNamedetail(), QStringLiteral("Détail"));
    EXPECT_TRUE(frame->vList2()->isVisibleTo(frame.get()));
    // The pointer is taken once and read after each change of focus, so the details must be
    // refilled in this same object.
    RowSource *rows = frame->vList2()->source();
    auto libelles = [rows] {
        QStringList out;
        for (int r = 0; r < rows->rowCount(); ++r)
            out << rows->value(r, QStringLiteral("libelle")).toString();
        out.sort();
        return out;
    };
    grid().focusSourceRow(rowOfKey(12));
    EXPECT_EQ(libelles(), QStringList({"a1", "a2"}));
    grid().focusSourceRow(rowOfKey(40));
    EXPECT_TRUE(libelles().isEmpty());
    // Ending on a master with a detail matters: the header check below needs a row, since index(0,
    // libelle) is invalid on an empty grid.
    grid().focusSourceRow(rowOfKey(5));
    EXPECT_EQ(libelles(), QStringList({"b1"}));
    // The detail level's filter button is a tag on its focused column's header.
    ui::GridView *details = frame->vList2();
    ASSERT_NE(details->headerFilterTags(), nullptr);
    EXPECT_EQ(grid().headerFilterTags(), nullptr);
    const int libelle = details->gridModel()->columnOf(QStringLiteral("libelle"));
    details->view()->setCurrentIndex(details->view()->model()->index(0, libelle));
    EXPECT_EQ(details->headerFilterTags()->shownSections(), QList<int>({libelle}));
    if (const QString shots = qEnvironmentVariable("ZELMO_SCREENSHOT_DIR"); !shots.isEmpty()) {
        frame->resize(700, 420);
        frame->grab().save(QDir(shots).filePath(QStringLiteral("list-detail-level.png")));
    }
    // The master's statement lists stay as built.
    EXPECT_TRUE(frame->qList().sql().contains(QStringLiteral("FROM \"tl\" t")));

    // The save button stores both levels.
    frame->navigator()->click(frame->abiSaveCustomization() + 16);
    auto settings = ui::openUserSettings();
    // The key joins the grid's name and the template's name, so the two levels, and different
    // templates shown in one grid, keep separate column layouts.
    EXPECT_TRUE(settings->contains(QStringLiteral("ListeTest/vlist2|Détail/columns")));
    EXPECT_TRUE(settings->contains(QStringLiteral("ListeTest/vlist|Maître/columns")));
}

// After a delete or a merge the list is built again: the focused row stays
// focused while it exists; once it is gone the row that took its place is,
// never no row at all ("0 / N").
TEST_F(SmartListFixture, ARebuildFocusesARowAfterTheFocusedOneWentAway)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom"});
    setup(id);
    ui::GridNavigator *nav = frame->navigator();
    grid().focusSourceRow(rowOfKey(5)); // Boris, second of four
    ASSERT_EQ(nav->infoText(), QStringLiteral("2 / 4"));
    setup(id);
    EXPECT_EQ(grid().focusedSourceRow(), rowOfKey(5));

    conn->exec(QStringLiteral("DELETE FROM tl WHERE idtl = 5"));
    // The order was 12, 5, 40, 7 with the focus on position 2. Without 5 it is 12, 40, 7, and
    // position 2 now holds 40.
    setup(id);
    EXPECT_EQ(nav->infoText(), QStringLiteral("2 / 3"));
    EXPECT_EQ(grid().focusedSourceRow(), rowOfKey(40));

    // The last row gone: the new last one.
    grid().focusSourceRow(rowOfKey(7));
    conn->exec(QStringLiteral("DELETE FROM tl WHERE idtl = 7"));
    // The focus was on position 3, but two rows are left, so it falls back to position 2, which is
    // 40.
    setup(id);
    EXPECT_EQ(nav->infoText(), QStringLiteral("2 / 2"));
    EXPECT_EQ(grid().focusedSourceRow(), rowOfKey(40));
}
