/*
 * Drives the list frame through its menus, navigator and delegates, then checks what the user
 * would see: layouts, captions, styles, totals, exports, the column chooser and row buttons. Each
 * test builds a template through the fixture and acts on the frame, then reads the result from the
 * grid, its model or a written file. Menu actions work on the column last passed to
 * vListMouseDown(), so that call has to come before the trigger. Rebuilding with setup() is the
 * means of telling stored state from state that lived only in the grid.
 */
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "entitylists/ui/ColumnChooser.h"
#include "entitylists/ui/RowButtonsColumn.h"
#include "smart_list_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QTreeView>

using namespace zelmo;
using namespace zelmo::entitylists;
using test::SmartListFixture;
using Hit = TfrmSmartList::HitKind;

namespace
{

QString captionOf(ui::GridView &grid, const char *field)
{
    return grid.gridModel()->caption(grid.gridModel()->columnOf(QString::fromLatin1(field)));
}

// The hint is the header's tooltip, which may be longer than the caption: "Nom du projet" against
// "Nom projet".
QString hintOf(ui::GridView &grid, const char *field)
{
    return grid.gridModel()
        ->headerData(grid.gridModel()->columnOf(QString::fromLatin1(field)), Qt::Horizontal, Qt::ToolTipRole)
        .toString();
}

// Gives the model's column number, or -1 when the statement returned no such field.
int columnOf(ui::GridView &grid, const char *field)
{
    return grid.gridModel()->columnOf(QString::fromLatin1(field));
}

// Each cell of the first sheet as [type, value] (n number, s text, b
// Boolean, d date), read back by openpyxl; Debian's interpreter first.
QJsonArray readWorkbook(const QString &file)
{
    // Dates are tested before the general case because they would otherwise come back as plain
    // numbers or as values json cannot write. An empty cell becomes null, which keeps it distinct
    // from a false or a zero.
    const char *script = R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for row in ws.iter_rows():
    cells = []
    for c in row:
        if c.value is None:
            cells.append(None)
        elif c.is_date:
            cells.append(['d', c.value.date().isoformat()])
        else:
            cells.append([c.data_type, c.value])
    rows.append(cells)
print(json.dumps(rows))
)";
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // waitForFinished() also returns false when the interpreter cannot be started. The failure is
    // recorded and an empty array returned, so the caller carries on and its own comparison fails
    // too.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-openpyxl reader failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

TEST_F(SmartListFixture, TheLayoutComesBackPerTemplateOnlyOnceSaved)
{
    const int a = addTemplate(QStringLiteral("A"), {"prenom", "nomprojet", "qte"});
    // Both templates have the same fields, so a layout that leaked from one to the other would
    // apply cleanly and show up in the checks.
    const int b = addTemplate(QStringLiteral("B"), {"prenom", "nomprojet", "qte"});
    setup(a);
    // The navigator numbers its added buttons from FirstCustom, so the frame's own button index is
    // shifted by that amount.
    const int save = frame->abiSaveCustomization() + ui::GridNavigator::FirstCustom;

    // Hidden through the menu, not saved: back at the next build.
    frame->vListMouseDown(&grid(), Hit::Header, columnOf(grid(), "qte"), QPoint());
    EXPECT_EQ(frame->findChild<QAction *>(QStringLiteral("bColumnTitle"))->text(), QStringLiteral("qte"));
    frame->menuAction(QStringLiteral("bRemoveColumn"))->trigger();
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("qte")));
    setup(a);
    // The first setup(a) build hid the column in the grid alone; the rebuild reads the settings,
    // finds nothing saved and shows it again.
    EXPECT_FALSE(grid().isColumnHidden(QStringLiteral("qte")));

    // Saved: the hidden column, the filter row and the totals come back.
    grid().setColumnHidden(QStringLiteral("nomprojet"), true);
    grid().setFilterRowVisible(true);
    grid().setFooterSummary(QStringLiteral("qte"), SummaryKind::Sum);
    frame->navigator()->click(save);
    {
        // The template's name is part of the key, which keeps A and B apart. The block closes the
        // settings object before the list is built again.
        auto settings = ui::openUserSettings();
        EXPECT_EQ(settings->value(QStringLiteral("ListeTest/vlist|A/ViewFilterBox")).toInt(), 1);
    }
    setup(b);
    // B gets the opposite of A: "prenom" hidden instead of "nomprojet", and no filter row. Reading
    // A and then B back shows that neither save overwrote the other.
    grid().setColumnHidden(QStringLiteral("prenom"), true);
    grid().setFilterRowVisible(false);
    frame->navigator()->click(save);

    setup(a);
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("nomprojet")));
    EXPECT_FALSE(grid().isColumnHidden(QStringLiteral("prenom")));
    EXPECT_TRUE(grid().isFilterRowVisible());
    EXPECT_EQ(grid().footerSummary(QStringLiteral("qte")), SummaryKind::Sum);
    setup(b);
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("prenom")));
    EXPECT_FALSE(grid().isColumnHidden(QStringLiteral("nomprojet")));
    EXPECT_FALSE(grid().isFilterRowVisible());

    // A stored column the statement no longer returns is dropped; a renamed
    // template starts with the default settings.
    conn->exec(QStringLiteral("DELETE FROM ltfields WHERE fieldname = 'qte'"));
    // The id stays the same and only the name changes. The layout saved under "A" is therefore not
    // found for "A2", and "nomprojet" is visible again.
    conn->exec(QStringLiteral("UPDATE listtemplates SET name = 'A2' WHERE name = 'A'"));
    setup(a);
    EXPECT_EQ(grid().gridModel()->columnOf(QStringLiteral("qte")), -1);
    EXPECT_FALSE(grid().isColumnHidden(QStringLiteral("nomprojet")));
    // Dropping the stored "qte" column must happen silently, without a message to the user.
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SmartListFixture, CaptionsFollowTheInterfaceLanguage)
{
    QTemporaryDir lang;
    QFile en(lang.filePath(QStringLiteral("en.tsv")));
    ASSERT_TRUE(en.open(QIODevice::WriteOnly));
    // One key carries the list's own prefix and the other the shared GlobalResourceStrings one, so
    // both sources of a caption are covered. "qte" gets no line.
    en.write("@slh_ad.prenom_short\tFirst name\n@GlobalResourceStrings.nomprojet_short\tProject\n");
    en.close();
    // The language manager outlives the test, so the folder set here is replaced at the end,
    // before the temporary directory disappears.
    LanguageManager::instance().setDataFolder(lang.path());

    const int id = addTemplate(QStringLiteral("A"), {"prenom", "nomprojet", "qte"});
    // A field expression keeps the name after the first "." for its keys.
    setup(id, [](TSLStatementBuilder &, QString &f) {
        if (f == QLatin1String("nomprojet"))
            f = QStringLiteral("t.nomprojet");
    });
    EXPECT_EQ(captionOf(grid(), "prenom"), QStringLiteral("Prénom"));
    EXPECT_EQ(hintOf(grid(), "prenom"), QStringLiteral("Prénom"));
    EXPECT_EQ(captionOf(grid(), "nomprojet"), QStringLiteral("Nom projet"));
    EXPECT_EQ(hintOf(grid(), "nomprojet"), QStringLiteral("Nom du projet"));
    // With neither a registered caption nor a translation, the field name itself is shown, in both
    // languages.
    EXPECT_EQ(captionOf(grid(), "qte"), QStringLiteral("qte"));

    // There is no setup() between the switch and the checks: the captions of the list already
    // built must change in place.
    LanguageController::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(captionOf(grid(), "prenom"), QStringLiteral("First name"));
    EXPECT_EQ(captionOf(grid(), "nomprojet"), QStringLiteral("Project"));
    EXPECT_EQ(captionOf(grid(), "qte"), QStringLiteral("qte"));
    // Goes back to French both to check the return and to leave the shared controller in the
    // language the other tests expect for their captions.
    LanguageController::instance().setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(captionOf(grid(), "prenom"), QStringLiteral("Prénom"));
    LanguageManager::instance().setDataFolder(QString());
}

TEST_F(SmartListFixture, RowAndCellStylesFollowTheCatalogueAndTheHighlightColumn)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom", "qte"});
    setup(id, [](TSLStatementBuilder &, QString &f) {
        // The template does not list List_Highlight1, yet the callback is offered that name and
        // can supply an expression for it. The result arrives as a hidden column with a lower-case
        // name.
        if (f == QLatin1String("List_Highlight1"))
            f = QStringLiteral("(t.qte = 5) AS List_Highlight1");
    });
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("list_highlight1")));
    ui::GridModel *m = grid().gridModel();
    const int prenom = columnOf(grid(), "prenom");
    const int qte = columnOf(grid(), "qte");
    using ui::TextStyle;
    // Anna: active, so her quantity is greyed; Boris asleep: struck out, but
    // his quantity greyed; Carla: highlighted by the statement; Dana: nothing.
    EXPECT_EQ(m->cellStyle(rowOfKey(12), prenom), TextStyle::None);
    // Key 12 has actif true and sommeil false, so only the quantity is styled and the name stays
    // plain.
    EXPECT_EQ(m->cellStyle(rowOfKey(12), qte), TextStyle::GreyOut);
    EXPECT_EQ(m->cellStyle(rowOfKey(5), prenom), TextStyle::DisableLine);
    // Key 5 has both flags true. The cell's own GreyOut wins over the row's DisableLine in the
    // quantity column.
    EXPECT_EQ(m->cellStyle(rowOfKey(5), qte), TextStyle::GreyOut);
    // Key 40 is the row with qte 5, for which the expression (t.qte = 5) is true.
    EXPECT_EQ(m->cellStyle(rowOfKey(40), prenom), TextStyle::Highlight);
    // For key 7 the flags and the highlight expression are null, and null counts as not set.
    EXPECT_EQ(m->cellStyle(rowOfKey(7), qte), TextStyle::None);
}

TEST_F(SmartListFixture, TotalsFollowTheMenuRules)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom", "nomprojet", "qte", "montant"});
    setup(id);
    QAction *count = frame->menuAction(QStringLiteral("bAggCount"));
    QAction *sum = frame->menuAction(QStringLiteral("bAggSum"));
    QAction *none = frame->menuAction(QStringLiteral("bAggRemove"));
    // Plays a right click without a real popup: the click chooses the column, aboutToShow is
    // emitted by hand so that the ticks and enabled states are refreshed, and hide() closes the
    // menu if it was opened. The actions' states are valid only after this call.
    auto rightClick = [&](Hit kind, const char *field) {
        frame->vListMouseDown(&grid(), kind, columnOf(grid(), field), QPoint(10, 10));
        emit frame->pmAggregates()->aboutToShow();
        frame->pmAggregates()->hide();
    };

    // Footer: "Additionner" only for numbers; the ticks show the column's total.
    rightClick(Hit::Footer, "prenom");
    EXPECT_FALSE(sum->isEnabled());
    EXPECT_TRUE(none->isChecked());
    count->trigger();
    EXPECT_EQ(grid().footerSummary(QStringLiteral("prenom")), SummaryKind::Count);
    rightClick(Hit::Footer, "montant");
    EXPECT_TRUE(sum->isEnabled());
    sum->trigger();
    rightClick(Hit::Footer, "montant");
    EXPECT_TRUE(sum->isChecked());
    EXPECT_FALSE(none->isChecked());
    // 10.5 + 2.25 + 1 = 13.75; the null amount of key 7 adds nothing.
    EXPECT_EQ(grid().footerValue(QStringLiteral("montant")).toString(), QStringLiteral("13.75"));
    none->trigger();
    EXPECT_EQ(grid().footerSummary(QStringLiteral("montant")), SummaryKind::None);
    // Removing the total of "montant" must leave the count set earlier on "prenom".
    EXPECT_EQ(grid().footerSummary(QStringLiteral("prenom")), SummaryKind::Count);

    // Group footers: "Compter" removes only the column's own, "Additionner" all.
    frame->menuAction(QStringLiteral("bShowGroupFooters"))->trigger();
    EXPECT_TRUE(grid().groupFootersVisible());
    grid().setGroupColumns({QStringLiteral("nomprojet")});
    rightClick(Hit::GroupFooter, "qte");
    EXPECT_TRUE(none->isChecked());
    sum->trigger();
    rightClick(Hit::GroupFooter, "prenom");
    // The sum was set on "qte", yet its tick shows when "prenom" is clicked: for group footers the
    // sum tick is not tied to the clicked column.
    EXPECT_TRUE(sum->isChecked());
    count->trigger();
    EXPECT_EQ(grid().groupSummary(QStringLiteral("qte")), SummaryKind::Sum);
    EXPECT_EQ(grid().groupSummary(QStringLiteral("prenom")), SummaryKind::Count);
    rightClick(Hit::GroupFooter, "montant");
    sum->trigger();
    // Summing "montant" clears the sum on "qte" as well as the count on "prenom", leaving one
    // group total.
    EXPECT_EQ(grid().groupSummary(QStringLiteral("qte")), SummaryKind::None);
    EXPECT_EQ(grid().groupSummary(QStringLiteral("prenom")), SummaryKind::None);
    EXPECT_EQ(grid().groupSummary(QStringLiteral("montant")), SummaryKind::Sum);

    // The group of P1 (Anna 10.5, Carla 1) ends with its footer line.
    QAbstractItemModel *model = grid().view()->model();
    QModelIndex p1;
    // Group lines are the top-level rows of the view's model and their label is in column 0. The
    // label is searched for "P1" because it may hold more than the bare value.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString().contains(QStringLiteral("P1")))
            p1 = model->index(r, 0);
    ASSERT_TRUE(p1.isValid());
    // Two data rows and one footer line make three children, so the footer is at index 2.
    ASSERT_EQ(model->rowCount(p1), 3);
    const QModelIndex footer = model->index(2, columnOf(grid(), "montant"), p1);
    EXPECT_TRUE(grid().groupModel()->isGroupFooterRow(footer));
    // 10.5 + 1 = 11.5. The raw role gives the value itself, free of display formatting.
    EXPECT_EQ(footer.data(ui::GridModel::RawValueRole).value<Variant>().toString(), QStringLiteral("11.5"));
    // Footer lines are no data rows.
    EXPECT_EQ(grid().visibleSourceRows().size(), 4);
    rightClick(Hit::GroupFooter, "montant");
    none->trigger();
    // Removing the last group total has to empty the summaries, not leave an entry of kind None.
    EXPECT_TRUE(grid().groupModel()->groupSummaries().isEmpty());

    // The show items tick from the clicked view and act on the main view.
    frame->vListMouseDown(&grid(), Hit::Header, columnOf(grid(), "qte"), QPoint(10, 10));
    // The header click chose the view whose state the ticks show; the popup is then closed so the
    // actions can be triggered directly.
    frame->pmSL()->hide();
    EXPECT_TRUE(frame->menuAction(QStringLiteral("bShowGroupFooters"))->isChecked());
    EXPECT_FALSE(frame->menuAction(QStringLiteral("bShowGroupByBox"))->isChecked());
    frame->menuAction(QStringLiteral("bShowGroupByBox"))->trigger();
    EXPECT_TRUE(grid().isGroupByBoxVisible());
    frame->menuAction(QStringLiteral("BShowFilterBox"))->trigger();
    EXPECT_TRUE(grid().isFilterRowVisible());
    frame->menuAction(QStringLiteral("bShowMainFooter"))->trigger();
    EXPECT_TRUE(grid().isFooterVisible());
}

TEST_F(SmartListFixture, TheTypedExportWritesTheShownColumnsAndRowsTyped)
{
    const int id =
        addTemplate(QStringLiteral("A"), {"prenom", "nomprojet", "qte", "montant", "jour", "grand"});
    setup(id, [](TSLStatementBuilder &, QString &f) {
        // "grand" is no column of the table, so the callback must replace it before the statement
        // runs. The comparison yields a Boolean, and null where qte is null.
        if (f == QLatin1String("grand"))
            f = QStringLiteral("(t.qte > 2) AS grand");
    });
    grid().setColumnHidden(QStringLiteral("nomprojet"), true);
    // The key is moved to the front, and the export is expected to follow the grid's column order:
    // "idtl" is its first column.
    grid().moveColumn(QStringLiteral("idtl"), 0);
    // The text filter and the value filter apply together. The text "a" rules out Boris, the value
    // list rules out Carla, and keys 12 and 7 remain.
    grid().setFilterText(QStringLiteral("prenom"), QStringLiteral("a"));
    grid().setColumnValueFilter(QStringLiteral("prenom"),
                                {QStringLiteral("Anna"), QStringLiteral("Boris"), QStringLiteral("Dana")});
    // Sorting by key puts 7 before 12, the reverse of the insertion order, so the sheet shows
    // whether the export follows the display.
    grid().sortBy(QStringLiteral("idtl"));
    ASSERT_EQ(grid().visibleRowCount(), 2);
    // Two columns with one caption stay two columns.
    grid().gridModel()->setCaption(QStringLiteral("montant"), QStringLiteral("Valeur"));
    grid().gridModel()->setCaption(QStringLiteral("qte"), QStringLiteral("Valeur"));

    QTemporaryDir dir;
    QString asked;
    frame->askSaveFileName = [&](const QString &title, const QString &suffix) {
        asked = title + u'|' + suffix;
        // An empty name means the user cancelled the dialog. The title and suffix are kept to
        // check what was asked.
        return QString();
    };
    frame->menuAction(QStringLiteral("BExportExcelNew"))->trigger();
    EXPECT_EQ(asked, QStringLiteral("Exporter la liste au format Excel|xlsx"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    const QString file = dir.filePath(QStringLiteral("liste.xlsx"));
    frame->askSaveFileName = [&](const QString &, const QString &) { return file; };
    frame->menuAction(QStringLiteral("BExportExcelNew"))->trigger();
    const QJsonArray rows = readWorkbook(file);
    // Dana has no quantity: her "grand" is unknown, an empty cell, not a no.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        [["s","idtl"],["s","Prénom"],["s","Valeur"],["s","Valeur"],["s","jour"],["s","grand"]],
        [["n",7],["s","Dana"],null,null,null,null],
        [["n",12],["s","Anna"],["n",3],["n",10.5],["d","2024-01-31"],["b",true]]
    ])")
                                    .array();
    // The comparison covers order, types and values at once: numbers as n, the date as d, the
    // Boolean as b, and null for the empty cells of key 7.
    EXPECT_EQ(rows, expected) << QJsonDocument(rows).toJson().toStdString();
    EXPECT_TRUE(ui.messages.isEmpty());

    // The grid export writes the same rows through the grid.
    const QString grid2 = dir.filePath(QStringLiteral("grille"));
    // The name is given without a suffix; the export adds ".xlsx", which is why the file is read
    // back under the longer name.
    frame->askSaveFileName = [&](const QString &, const QString &) { return grid2; };
    frame->menuAction(QStringLiteral("bExportListToXLS"))->trigger();
    // One header row and the two filtered rows.
    EXPECT_EQ(readWorkbook(grid2 + QStringLiteral(".xlsx")).size(), 3);
}

TEST_F(SmartListFixture, TheColumnChooserShowsAndHidesColumns)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom", "qte"});
    setup(id);
    frame->menuAction(QStringLiteral("bCustomizeColumns"))->trigger();
    auto *chooser = frame->findChild<ColumnChooser *>();
    ASSERT_NE(chooser, nullptr);
    QListWidget *list = chooser->list();
    // The chooser lists hidden columns too, otherwise they could not be brought back.
    ASSERT_EQ(list->count(), grid().gridModel()->columnCount());
    for (int i = 0; i < list->count(); ++i) {
        // Items are matched by the field name in their user role, not by their text, which is a
        // caption and can be translated.
        if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String("qte"))
            list->item(i)->setCheckState(Qt::Unchecked);
        // The template does not ask for "sommeil", but the catalogue names it for the style of
        // "prenom". It is thus in the model, hidden, and starts unchecked.
        if (list->item(i)->data(Qt::UserRole).toString() == QLatin1String("sommeil")) {
            EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
            list->item(i)->setCheckState(Qt::Checked);
        }
    }
    // Checked before the chooser is closed: ticking an item acts on the grid at once.
    EXPECT_TRUE(grid().isColumnHidden(QStringLiteral("qte")));
    EXPECT_FALSE(grid().isColumnHidden(QStringLiteral("sommeil")));
    chooser->close();
}

TEST_F(SmartListFixture, RowButtonsReportTheirPositionAndDisappearWithoutButtons)
{
    const int id = addTemplate(QStringLiteral("A"), {"prenom"});
    QList<int> clicked;
    QObject *sender = nullptr;
    // The identifiers 7 and 8 differ from the positions 0 and 1, so the check on clicked tells
    // which of the two is reported.
    const TRowButtons buttons{TButtonDescription::Create(7, QStringLiteral("Imprimer")),
                              TButtonDescription::Create(8, QStringLiteral("Copier"))};
    frame->SetupList(
        id, catalogue(), QStringLiteral("t"), QStringLiteral("Software\\Qel\\Zelmo\\ListeTest"), {}, {}, {},
        {},
        [&](QObject *s, int index) {
            sender = s;
            clicked << index;
        },
        QStringLiteral("slh_ad"), buttons);
    // The buttons' column comes after the statement's own columns, hence the last index.
    const int column = grid().gridModel()->columnCount() - 1;
    ASSERT_EQ(grid().gridModel()->fieldName(column), QStringLiteral("rowbuttons"));
    auto *delegate = qobject_cast<RowButtonsDelegate *>(grid().view()->itemDelegateForColumn(column));
    ASSERT_NE(delegate, nullptr);
    // Lets the view finish its layout, since visualRect() below depends on it.
    QApplication::processEvents();
    const QModelIndex cell = grid().view()->model()->index(0, column);
    const QRect rect = grid().view()->visualRect(cell);
    QStyleOptionViewItem option;
    option.rect = rect;
    // The release is handed straight to the delegate, 30 pixels from the cell's left edge. That
    // falls on the second button, while 10 pixels falls on the first, as the buttonAt() check
    // shows.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(rect.left() + 30, rect.center().y()), QPointF(),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_TRUE(delegate->editorEvent(&release, grid().view()->model(), option, cell));
    EXPECT_EQ(clicked, QList<int>({1}));
    // The callback receives the delegate as sender, not the frame, unlike the navigator callback
    // of the fixture.
    EXPECT_EQ(sender, delegate);
    EXPECT_EQ(delegate->buttonAt(rect, QPoint(rect.left() + 10, rect.center().y())), 0);
    // The key and the selection read the statement's columns alone.
    grid().focusSourceRow(rowOfKey(5));
    EXPECT_EQ(frame->GetSelectedPrimaryKey(), 5);

    setup(id);
    EXPECT_EQ(grid().gridModel()->columnOf(QStringLiteral("rowbuttons")), -1);
    // The same column number is asked again: a rebuild without buttons must also take the old
    // delegate off, or it would draw buttons over whatever column lands there.
    EXPECT_EQ(grid().view()->itemDelegateForColumn(column), nullptr);
}
