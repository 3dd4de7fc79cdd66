/*
 * Drives the sales-import windows against PostgreSQL and compares what they show, store and report
 * with fixed results. Tests fill tables through SQL or fixture helpers, call the windows' click
 * handlers or named actions directly, then read the grid model and the database again. Messages,
 * toasts and questions go to a recording interaction, where answers are queued before the click
 * that asks. Several steps change process-wide state, such as the program folder, the card
 * openers, the matching opener, the settings path and DM, so cleanup at the end of a test matters
 * to the tests that follow.
 */
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/CodeCaches.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/dialogs/TDMGlyphs.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/rules/TfrmQueryBot.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "salesimports/ui/MatchSalesOpener.h"
#include "salesimports/ui/SalesImportsRegistration.h"
#include "salesimports/ui/TFCheckRI.h"
#include "salesimports/ui/TFImportProvisions.h"
#include "salesimports/ui/TFImports.h"
#include "salesimports/ui/TFRegles.h"
#include "salesimports/ui/TFTool_ImportRefFromUPC.h"
#include "tests/salesimports/MatchingTestSupport.h"
#include "tests/salesimports/SalesImportTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::salesimports;
namespace st = zelmo::salesimports::test;

namespace
{

// The window is created by open(), not by the constructor, so a test can insert its imports first.
// Members are destroyed in reverse order and before the base, so the window goes before the
// interaction and the database connection it uses.
struct ImportsWindow : st::MatchingFixture {
    zelmo::test::RecordingInteraction interaction;
    std::unique_ptr<TFImports> window;
    // Key of an existing country, for lines that must count as matched rather than carry a free
    // country text.
    int pays = 0;

    ImportsWindow() { pays = number("SELECT idpays FROM pays LIMIT 1"); }
    void open() { window = std::make_unique<TFImports>(db.connection); }
    // Looks the import up by id on each call, because its row number can change when the list
    // reloads. Returns -1 when the import is not listed, which the un-import step relies on.
    int rowOf(int idImport) const
    {
        for (int r = 0; r < window->qImports().rowCount(); ++r)
            if (window->importAt(r) == idImport)
                return r;
        return -1;
    }
    // Reads the style of column 0 as the style of the row. The import must be in the list.
    ui::TextStyle style(int idImport) const
    {
        return window->VImports->gridModel()->cellStyle(rowOf(idImport), 0);
    }
    // Gives the focus to the first id and selects them all, so ids must not be empty.
    // UpdateActions is called by hand so that the enabled flags read right afterwards match the
    // new selection.
    void select(const QList<int> &ids)
    {
        QList<int> rows;
        for (int id : ids)
            rows << rowOf(id);
        window->VImports->focusSourceRow(rows.first());
        window->VImports->selectSourceRows(rows);
        window->UpdateActions();
    }
    // Returns the text as the user sees it, formatted, not the stored value: an amount of 1000
    // comes back as "1 000,00".
    QString column(int idImport, const char *field) const
    {
        const int row = rowOf(idImport);
        return window->VImports->gridModel()->displayText(
            row, window->VImports->gridModel()->columnOf(QString::fromLatin1(field)));
    }
};

} // namespace

// One scenario whose steps build on each other: locks, amounts and dates set early are still there
// later. Messages are checked by position over the whole test, so a new step that reports
// something shifts the later indexes and the final count.
TEST(ImportsWindowTest, StylesActionsAndChanges)
{
    ZELMO_REQUIRE_PG();
    ImportsWindow t;
    const int support = t.release(QStringLiteral("Album"));
    // Two unmatched country texts on many lines: error style.
    for (int i = 0; i < 10; ++i)
        t.line("S", {{"country_text", i % 2 ? "X" : "Y"},
                     {"idsupport", support},
                     {"originalamount", 100.0},
                     {"originalppd", 1.0}});
    const int complete = t.newImport();
    // Country and support are both known, so nothing is left to match. The original amount of 0
    // prepares the refused counter value further down, and montant 3 lets that step show that
    // nothing was written.
    t.line("S", {{"idpays", t.pays}, {"idsupport", support}, {"originalamount", 0.0}, {"montant", 3.0}},
           complete);
    const int locked = t.newImport();
    // The unmatched country "Z" must stay out of the status while the import is locked, and show
    // up once it is unlocked.
    t.line("S", {{"country_text", "Z"}, {"montant", 5.0}}, locked);
    t.db.connection.exec(QStringLiteral("UPDATE imports SET lockeddate = now() WHERE idimport = :i"),
                         {{QStringLiteral("i"), Variant(locked)}});
    // An import of another type, used to show that un-import is not offered for it.
    const int catalogue = t.insert("imports", "idimport", {{"type", "CATALOGUE"}, {"subtype", "BELIEVE"}});
    t.open();

    // The first figure counts distinct texts, not lines: ten lines hold only "X" and "Y", which
    // gives 2.
    EXPECT_EQ(t.column(t.import, "status"), "2/0/0");
    EXPECT_EQ(t.style(t.import), ui::TextStyle::GridError);
    EXPECT_EQ(t.column(complete, "status"), "0/0/0");
    EXPECT_EQ(t.style(complete), ui::TextStyle::None);
    // Its line has an unmatched country and an amount of 5, yet a locked import shows zero counts
    // and an empty amount.
    EXPECT_EQ(t.column(locked, "status"), "0/0/0");
    EXPECT_EQ(t.column(locked, "mnt"), "");
    EXPECT_EQ(t.style(locked), ui::TextStyle::Grise);
    // The lock is a picture of the program's own set, not a character that
    // needs an emoji font.
    const auto lockCell = [&t](int idImport, int role) {
        // Row and column are searched again at each call, so the helper does not depend on the
        // sort order or on the column layout.
        ui::GridModel *model = t.window->VImports->gridModel();
        return model->data(model->index(t.rowOf(idImport), model->columnOf(QStringLiteral("islocked"))),
                           role);
    };
    ASSERT_TRUE(lockCell(locked, Qt::DecorationRole).canConvert<QIcon>());
    // QIcon has no equality operator, so both icons are rendered at 16 pixels and the images
    // compared.
    EXPECT_EQ(lockCell(locked, Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(),
              glyph(TDMGlyphs::Locked).pixmap(16).toImage());
    // An unlocked import gives an invalid value, not an empty icon.
    EXPECT_FALSE(lockCell(complete, Qt::DecorationRole).isValid());
    // The lock column says what it holds, in full.
    {
        ui::GridModel *model = t.window->VImports->gridModel();
        const int column = model->columnOf(QStringLiteral("islocked"));
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Verrou"));
        QHeaderView *header = t.window->VImports->view()->header();
        // A section at least as wide as its size hint shows its caption uncut.
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }
    for (int id : {locked, complete}) {
        // Without text and without a check state the view draws neither characters nor a check box
        // beside the picture.
        EXPECT_FALSE(lockCell(id, Qt::DisplayRole).isValid());
        EXPECT_FALSE(lockCell(id, Qt::CheckStateRole).isValid());
    }
    // Ten lines of 100 add up to 1000.
    EXPECT_EQ(t.column(t.import, "orimnt"), "1 000,00");

    // "Désimporter": only one unlocked sales import focused and selected.
    t.select({t.import});
    // The positive case. Each of the three selections after it breaks one condition: a locked
    // import, two imports at once, an import of another type.
    EXPECT_TRUE(t.window->aDesimporter->isEnabled());
    t.select({locked});
    EXPECT_FALSE(t.window->aDesimporter->isEnabled());
    t.select({t.import, complete});
    EXPECT_FALSE(t.window->aDesimporter->isEnabled());
    t.select({catalogue});
    EXPECT_FALSE(t.window->aDesimporter->isEnabled());

    // One locked and one unlocked: each swaps.
    t.select({locked, complete});
    t.window->VerrouillerClick();
    // The aggregate is ordered by id and "complete" was inserted before "locked". So "false,true"
    // reads: the first now has a lock date, the second has lost its own.
    EXPECT_EQ(t.text("SELECT string_agg((lockeddate IS NULL)::text, ',' ORDER BY idimport) FROM imports "
                     "WHERE idimport IN (:a, :b)",
                     {{"a", complete}, {"b", locked}}),
              "false,true");
    // Once unlocked, the import has its unmatched "Z" counted again and turns to the error style,
    // without the test asking for a refresh.
    EXPECT_EQ(t.style(locked), ui::TextStyle::GridError);

    // Counter value: exactly one row; a zero total is refused.
    t.select({t.import, complete});
    // With two rows selected the call must stop at its message. The amounts are checked after the
    // next call, made on a single row.
    t.window->applyCounterValue(*Money::parse("1500"));
    EXPECT_EQ(t.interaction.messages.value(0), "SelectedRecordCount <> 1");
    t.select({t.import});
    t.window->applyCounterValue(*Money::parse("1500"));
    // Only the total is fixed here: 1500 for an original total of 1000. How it is shared between
    // the ten lines is left open.
    EXPECT_EQ(t.number("SELECT sum(montant) FROM ventes WHERE idimport = :i", {{"i", t.import}}), 1500);
    EXPECT_EQ(t.column(t.import, "mnt"), "1 500,00");
    t.select({complete});
    t.window->applyCounterValue(*Money::parse("10"));
    EXPECT_EQ(t.interaction.messages.value(1), "Le montant original est nul, opération impossible.");
    // Still the 3 inserted at the start: the refusal wrote nothing.
    EXPECT_EQ(t.number("SELECT sum(montant) FROM ventes WHERE idimport = :i", {{"i", complete}}), 3);

    // Dates over every selected import.
    t.select({t.import, complete});
    // "complete" has been locked since the swap above, and its dates are still expected to change.
    t.window->applySalesDate(QDate(2024, 9, 30));
    t.window->applyOriginDate(QDate(2020, 1, 1));
    // DISTINCT folds the eleven lines of both imports into one text only if they all agree. The
    // sales date must reach both the import and its lines, the origin date the lines.
    EXPECT_EQ(
        t.text("SELECT string_agg(DISTINCT concat(i.datevente, '/', v.datevente, '/', v.dateorigin), ' ') "
               "FROM imports i JOIN ventes v USING (idimport) WHERE idimport IN (:a, :b)",
               {{"a", t.import}, {"b", complete}}),
        "2024-09-30/2024-09-30/2020-01-01");
    EXPECT_EQ(t.column(complete, "datevente"), QDate(2024, 9, 30).toString(QStringLiteral("dd/MM/yyyy")));

    // "Correspondances" opens the matching window on the focused import.
    QList<int> opened;
    // The opener is registered for the whole process and holds a reference to the local list, so
    // it has to be removed before the list goes out of scope.
    setMatchSalesOpener([&opened](QWidget *, int id) { opened << id; });
    t.select({complete});
    t.window->CorrespondancesClick();
    EXPECT_EQ(opened, QList<int>({complete}));
    setMatchSalesOpener(nullptr);

    // Un-import after the question.
    t.select({t.import});
    // Queued first, because the question is asked and answered inside the click handler.
    t.interaction.answers.push_back(Answer::Yes);
    t.window->DesimporterClick();
    // Enter on the question keeps the lines: Cancel is its default button.
    ASSERT_FALSE(t.interaction.questionButtons.empty());
    EXPECT_EQ(t.interaction.questionButtons.back(), Buttons::YesCancelDefaultCancel);
    EXPECT_EQ(t.number("SELECT count(*) FROM ventes WHERE idimport = :i", {{"i", t.import}}), 0);
    // Un-importing also takes the import out of the list, not just its lines out of ventes.
    EXPECT_EQ(t.rowOf(t.import), -1);
    // Still the two refusals from the counter value steps; nothing since then has reported a
    // message.
    EXPECT_EQ(t.interaction.messages.size(), 2);
}

TEST(ImportsWindowTest, ExportAddsXlsxToANameWithoutADot)
{
    ZELMO_REQUIRE_PG();
    ImportsWindow t;
    t.line("S", {{"originalamount", 12.5}, {"montant", 12.5}});
    t.open();
    QTemporaryDir dir;
    // A folder with a dot in its name, to show that the extension is judged on the file name alone
    // and not on the whole path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".cache")));
    EXPECT_EQ(importsExportFileName(QStringLiteral("/a/.b/liste")), "/a/.b/liste.xlsx");
    // Any extension already typed is kept, even one that is not a workbook's.
    EXPECT_EQ(importsExportFileName(QStringLiteral("/a/liste.old")), "/a/liste.old");
    for (const QString &name :
         {dir.filePath(QStringLiteral("liste")), dir.filePath(QStringLiteral(".cache/liste"))}) {
        const QString written = t.window->exportList(name);
        EXPECT_EQ(written, name + QStringLiteral(".xlsx"));
        // The file is read back with openpyxl, independently of the code that wrote it, so the
        // test needs that module in the system Python. default=str lets json print values it has
        // no type for, such as dates.
        QProcess python;
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import json, sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                 "print(json.dumps([[c.value for c in r] for r in ws.iter_rows()], default=str))"),
             written});
        ASSERT_TRUE(python.waitForFinished(60000));
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // One header row and one import. If the script fails, its output is empty, the array has
        // size 0 and the Python error is printed.
        ASSERT_EQ(rows.size(), 2) << python.readAllStandardError().toStdString();
        EXPECT_TRUE(rows.at(0).toArray().contains(QStringLiteral("Montant original")));
        // The amount must be stored as a number; a formatted text such as "12,50" would not match.
        EXPECT_TRUE(rows.at(1).toArray().contains(12.5));
    }
    ASSERT_FALSE(t.interaction.toasts.empty());
    EXPECT_EQ(t.interaction.toasts.back().title, "Liste des imports");
}

namespace
{

// The demo database, the shipped rule files in the program folder and test card openers.
struct CheckRIWindow : ::testing::Test {
    // Created in SetUp rather than with the fixture, so that no database is set up before
    // ZELMO_REQUIRE_PG() has run.
    std::unique_ptr<zelmo::test::SchemaConnection> pg;
    zelmo::test::RecordingInteraction interaction;
    QString previousProgramDir;
    // One "key=id" entry per card opened, in the order of opening.
    QStringList cards;

    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        pg = std::make_unique<zelmo::test::SchemaConnection>();
        ASSERT_EQ(zelmo::test::loadDemo(pg->database.conninfo()), "");
        // Saved for TearDown, since startupValues() is shared by the whole process.
        previousProgramDir = startupValues().ProgramDir;
        startupValues().ProgramDir = withTrailingSlash(
            QFileInfo(zelmo::test::resourcePath(QStringLiteral("CheckRI.xml"))).absolutePath());
        // The openers capture this fixture, so they must not outlive it. Capturing key by value is
        // enough, as it points to a string literal.
        for (const char *key : {"idcontrat", "idad", "idtitre"})
            registerCardOpener(QString::fromLatin1(key), [this, key](int id) {
                cards << QStringLiteral("%1=%2").arg(QString::fromLatin1(key)).arg(id);
            });
    }
    void TearDown() override
    {
        startupValues().ProgramDir = previousProgramDir;
        // A null opener replaces those that still point to this fixture.
        for (const char *key : {"idcontrat", "idad", "idtitre"})
            registerCardOpener(QString::fromLatin1(key), nullptr);
    }
    // Routes card requests through OpenCardForField, which leads to the openers registered in
    // SetUp.
    std::unique_ptr<TFCheckRI> open()
    {
        return std::make_unique<TFCheckRI>(
            pg->connection, [](const QString &f, const Variant &v) { OpenCardForField(f, v); });
    }
};

} // namespace

TEST_F(CheckRIWindow, ListsOpensCardsRepairsAndReportsErrors)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), "Test de l'intégrité référentielle");
    // The pointer is kept across all the queries below, so each query has to refill this source
    // and not replace it.
    auto *list = static_cast<ResultRowSource *>(window->vList->source());

    // An empty result still shows its columns.
    window->queryBotCte(nullptr, QString(), QStringLiteral("SELECT 1 AS idcontrat, 'x' AS nom WHERE false"));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->fieldCount(), 2);

    // A double click opens the card of every non-null key column.
    window->queryBotCte(nullptr, QString(),
                        QStringLiteral("SELECT 5 AS IdContrat, 3 AS idad, NULL::int AS idtitre, 'n' AS nom"));
    window->vList->focusSourceRow(0);
    window->vListDblClick();
    // PostgreSQL folds the unquoted IdContrat to idcontrat, which matches the registered key. The
    // null idtitre is skipped, and nom opens nothing.
    EXPECT_EQ(cards, QStringList({"idcontrat=5", "idad=3"}));

    // "setri" runs the text as a script; another param does nothing.
    pg->connection.exec(QStringLiteral("DROP INDEX ventes_idimport_idx"));
    // Dividing by zero would raise an error if the text were run, so the absence of a message
    // shows that it was not.
    window->queryBotCte(nullptr, QStringLiteral("other"), QStringLiteral("SELECT 1/0"));
    EXPECT_TRUE(interaction.messages.isEmpty());
    window->queryBotCte(
        nullptr, QStringLiteral("setri"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ventes_idimport_idx ON ventes (idimport);\n"
                       "SELECT 1;"));
    EXPECT_EQ(pg->connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                              "'ventes_idimport_idx'"))
                  .toInt(),
              1);

    // Errors: "Erreur : %s", the list closed.
    window->queryBotCte(nullptr, QString(), QStringLiteral("SELECT * FROM nowhere"));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages.first().startsWith(QStringLiteral("Erreur : ")))
        << interaction.messages.first().toStdString();
    // No columns at all, unlike the empty but valid result above, which keeps its two.
    EXPECT_EQ(list->fieldCount(), 0);
    // A repair that fails half-way changes nothing.
    window->queryBotCte(nullptr, QStringLiteral("setri"),
                        QStringLiteral("DROP INDEX ventes_idimport_idx; SELECT * FROM nowhere;"));
    EXPECT_EQ(interaction.messages.size(), 2);
    // The DROP stands before the failing SELECT, so the index can still be there only if the whole
    // script was rolled back.
    EXPECT_EQ(pg->connection
                  .selectValue(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = "
                                              "'ventes_idimport_idx'"))
                  .toInt(),
              1);
    // A transaction left open after the error would make the statements that follow fail.
    EXPECT_FALSE(pg->connection.inTransaction());
}

// Opened in the main area as its action opens it, the window shows every
// rule's name whole and every repair button whole, without scrolling.
TEST_F(CheckRIWindow, OpensWideEnoughForItsRulesAndRepairButtons)
{
    ui::MdiArea area;
    area.resize(1280, 800);
    area.show();
    // release() hands the window over to the area, so nothing here may delete it.
    QMdiSubWindow *sub = area.addWindow(open().release());
    sub->show();
    // Several rounds, because showing and laying out windows can queue further events; the widths
    // are read after that.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto *window = qobject_cast<TFCheckRI *>(sub->widget());
    ASSERT_NE(window, nullptr);
    QTableWidget *grid = window->frmQueryBot1->grid();
    // With no rules loaded the loop below would check nothing and still pass.
    ASSERT_GT(grid->rowCount(), 0);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    const QHeaderView *header = grid->horizontalHeader();
    const QFontMetrics metrics(grid->font());
    int buttons = 0;
    for (int r = 0; r < grid->rowCount(); ++r) {
        const QString name = grid->item(r, 0)->text();
        SCOPED_TRACE(name.toStdString());
        // The 16 extra pixels leave room for the margins around the text.
        EXPECT_GT(header->sectionSize(0), metrics.horizontalAdvance(name) + 16);
        const QWidget *cell = grid->cellWidget(r, 2);
        ASSERT_NE(cell, nullptr);
        // The right edge of the repair column must lie inside the visible part of the grid.
        EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), grid->viewport()->width());
        for (const QPushButton *b : cell->findChildren<QPushButton *>()) {
            ++buttons;
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    }
    // Makes sure the width check in the loop really met some buttons.
    EXPECT_GT(buttons, 0);
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    area.grab().save(shots + QStringLiteral("/TFCheckRI.png"));
}

TEST_F(CheckRIWindow, TheShippedRepairRestoresADroppedIndexAndTheCascade)
{
    pg->connection.execScript(
        QStringLiteral("DROP INDEX codes_idtitre_idx; "
                       "ALTER TABLE beneficiaires DROP CONSTRAINT beneficiaires_idad_fkey;"));
    auto window = open();
    // Runs the rules first: the results read from the checker below come from this click.
    window->frmQueryBot1->bTesterClick();
    const RuleChecker &checker = window->frmQueryBot1->checker();
    int repaired = 0;
    for (const RuleTestRow &row : checker.tests()) {
        if (row.result == 0)
            continue;
        // A failing rule can offer several actions; those marked "setri" are the repairs, run by
        // their id.
        for (const RuleAction &action : row.test.actions)
            if (action.param == QLatin1String("setri")) {
                window->frmQueryBot1->ExecuteRuleAction(action.id);
                ++repaired;
            }
    }
    // One repair for the dropped index and one for the dropped foreign key. A higher count would
    // mean that the demo data breaks another repairable rule.
    EXPECT_EQ(repaired, 2);
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join('\n').toStdString();
    // The results still date from before the repairs, so the rules are run again. This time each
    // must give 0, including those without a repair.
    window->frmQueryBot1->bTesterClick();
    for (const RuleTestRow &row : window->frmQueryBot1->checker().tests())
        EXPECT_EQ(row.result, 0) << row.test.name.toStdString();
}

TEST(RulesWindowTest, KeyShownAtInsertAndAnyTargetStored)
{
    ZELMO_REQUIRE_PG();
    st::MatchingFixture f;
    zelmo::test::RecordingInteraction interaction;
    QTemporaryDir settingsDir;
    // Keeps the windows' saved settings out of the user's own. Set before the window is created,
    // because QSettings objects that already exist do not follow a new path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    TFRegles window(f.db.connection, nullptr);
    window.show();
    Dataset &rules = window.qRules();
    ASSERT_TRUE(rules.isOpen());
    EXPECT_EQ(window.vRegles->gridModel()->caption(window.vRegles->gridModel()->columnOf("valueint")),
              "Valeur ent.");
    window.navigator->click(ui::GridNavigator::Insert);
    // The key is filled in as soon as the row is inserted, before it is posted.
    EXPECT_GT(rules.fieldValue(QStringLiteral("idrule")).toInt(), 0);
    rules.setFieldValue(QStringLiteral("targettype"), Variant(QStringLiteral("C")));
    rules.setFieldValue(QStringLiteral("targetid"), Variant(987654));
    rules.setFieldValue(QStringLiteral("salesfield"), Variant(QStringLiteral("Autre")));
    rules.setFieldValue(QStringLiteral("iddistributeur"), Variant(f.distributor));
    window.navigator->click(ui::GridNavigator::Post);
    // concat_ws writes a true boolean as "t", where a cast to text would give "true". It also
    // leaves out nulls, so a missing distributor would shorten the result.
    EXPECT_EQ(
        f.text("SELECT concat_ws('/', targettype, targetid, salesfield, iddistributeur = :d) FROM rules",
               {{"d", f.distributor}}),
        "C/987654/Autre/t");
    // The table stores the code "C"; the grid shows its label.
    EXPECT_EQ(
        window.vRegles->gridModel()->displayText(0, window.vRegles->gridModel()->columnOf("targettype")),
        "Contrat");

    // Edited after another workstation's change: the row is read again first.
    f.db.connection.exec(QStringLiteral("UPDATE rules SET libelle = 'ailleurs'"));
    rules.setFieldValue(QStringLiteral("valueint"), Variant(4));
    rules.post();
    // Both changes survive: libelle from the direct UPDATE and valueint from the window.
    EXPECT_EQ(f.text("SELECT concat_ws('/', libelle, valueint) FROM rules"), "ailleurs/4");
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join('\n').toStdString();
}

// Every action of the window opens it.
TEST(ImportsListActions, EachActionOpensItsWindow)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::RecordingInteraction interaction;
    zelmo::test::SchemaConnection db;
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    StartupValues values;
    const QString previousProgramDir = startupValues().ProgramDir;
    startupValues().ProgramDir =
        withTrailingSlash(QFileInfo(zelmo::test::resourcePath(QStringLiteral("CheckRI.xml"))).absolutePath());
    auto dm = std::make_unique<TDM>(values, interaction);
    dm->PgConnection1().setSettings(zelmo::test::programSettings(db.database.name()));
    dm->PgConnection1().connect();
    // Registers the action handlers that the lookups below find by name.
    registerSalesImports(*dm);
    ui::MdiArea area;
    QWidget mainWindow;

    for (const char *action : {"aListeImports", "aListeRules", "aCheckRI"}) {
        SCOPED_TRACE(action);
        const ui::MainActionHandler *handler = ui::mainActionHandler(QString::fromLatin1(action));
        ASSERT_NE(handler, nullptr);
        (*handler)(area, &mainWindow);
        QMdiSubWindow *sub = area.activeSubWindow();
        ASSERT_NE(sub, nullptr);
        // inherits() compares with the meta-object's class name, which includes the namespaces.
        EXPECT_TRUE(sub->widget()->inherits(
            std::string(action) == "aListeImports" ? "zelmo::salesimports::TFImports"
            : std::string(action) == "aListeRules" ? "zelmo::salesimports::TFRegles"
                                                   : "zelmo::salesimports::TFCheckRI"));
    }
    // "Correspondances" opens the matching window of the focused import beside the list.
    dm->addService(std::make_unique<CodeCaches>(dm->PgConnection1(), dm->helpers()));
    // DM is global and points to a module owned by this test, so it is cleared again at the end.
    DM = dm.get();
    db.connection.execScript(QStringLiteral(
        "INSERT INTO distributeurs (iddistributeur, nom, signature) VALUES (77, 'D', 'D'); "
        "INSERT INTO imports (type, filename, iddistributeur) VALUES ('VENTES', 'v.csv', 77);"));
    (*ui::mainActionHandler(QStringLiteral("aListeImports")))(area, &mainWindow);
    auto *list = qobject_cast<TFImports *>(area.activeSubWindow()->widget());
    ASSERT_NE(list, nullptr);
    // The import was inserted through another connection after the list had first been opened, so
    // the list is read again before row 0 gets the focus.
    list->Refresh();
    list->VImports->focusSourceRow(0);
    list->CorrespondancesClick();
    ASSERT_NE(area.activeSubWindow(), nullptr);
    EXPECT_TRUE(area.activeSubWindow()->widget()->inherits("zelmo::salesimports::TFMatchSales"));

    for (const char *action : {"aImportProvisions", "bImportRefFromUPC"}) {
        SCOPED_TRACE(action);
        QString shown;
        // These actions open modal dialogs, whose handler returns only once they are closed. The
        // timer is queued beforehand and fires in the dialog's own event loop, where it notes the
        // title and closes it. With no modal window, shown stays empty and the comparison fails.
        QTimer::singleShot(0, [&shown] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                shown = modal->windowTitle();
                modal->close();
            }
        });
        (*ui::mainActionHandler(QString::fromLatin1(action)))(area, &mainWindow);
        EXPECT_EQ(shown, std::string(action) == "aImportProvisions"
                             ? QStringLiteral("Import de provisions pour retours")
                             : QStringLiteral("Importer des références depuis des UPC"));
    }
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join('\n').toStdString();
    startupValues().ProgramDir = previousProgramDir;
    DM = nullptr;
}

TEST(ImportWindowsTest, ProvisionsMessagesAndUpcFileKeptPerUser)
{
    ZELMO_REQUIRE_PG();
    st::MatchingFixture f;
    zelmo::test::RecordingInteraction interaction;
    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    // Provisions: one message per missing header, then "Import annulé".
    const QString bad = dir.filePath(QStringLiteral("bad.xlsx"));
    st::writeWorkbook(bad, {{"Feuil1", {{"N°Contrat", "PPR sur période"}, {1.0, 2.0}}}});
    TFImportProvisions provisions(f.db.connection);
    EXPECT_EQ(provisions.windowTitle(), "Import de provisions pour retours");
    provisions.EFilename->setText(bad);
    provisions.BImportClick();
    // Both missing headers are reported in one run; the import does not stop at the first.
    EXPECT_EQ(interaction.messages, QStringList({"Colonne \"Date constitution\" introuvable",
                                                 "Colonne \"Date libération\" introuvable"}));
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(interaction.toasts.back().text, "Import annulé");
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    st::writeWorkbook(good, {{"Feuil1",
                              {{"N°Contrat", "PPR sur période", "Date constitution", "Date libération"},
                               {5.0, 2.0, "2024-06-30", ""}}}});
    provisions.EFilename->setText(good);
    provisions.BImportClick();
    EXPECT_EQ(interaction.toasts.back().text, "Import terminé");
    // The empty "Date libération" cell does not prevent the row from being stored: contract 5,
    // amount 2, closing date as given.
    EXPECT_EQ(f.text("SELECT concat_ws('/', idcontrat, montant, datecloture) FROM provisions"),
              "5/2/2024-06-30");

    // References: the log of the run; the file is there again next time.
    const int release = f.release(QStringLiteral("A"));
    f.code("idsupport", release, QStringLiteral("UPC"), QStringLiteral("123"), QStringLiteral("X"));
    const QString refs = dir.filePath(QStringLiteral("refs.xlsx"));
    // The UPC is a numeric cell, as spreadsheets often hold it, and must still match the code
    // stored as the text "123".
    st::writeWorkbook(refs, {{"Feuil1", {{"UPC", "Ref"}, {123.0, "R-1"}}}});
    {
        // The first tool is deleted inside this block, so the next one can get the file name only
        // from the saved settings.
        auto *tool = new TFTool_ImportRefFromUPC(f.db.connection);
        tool->eFileName->setText(refs);
        tool->bGoClick();
        EXPECT_EQ(tool->m1->toPlainText(), "UPC 123\n  Réf R-1 inconnue, ajout\n    mise à jour du support");
        // One data row, so the bar ends at 1.
        EXPECT_EQ(tool->pb->value(), 1);
        delete tool;
    }
    TFTool_ImportRefFromUPC again(f.db.connection);
    EXPECT_EQ(again.eFileName->text(), refs);
    EXPECT_EQ(f.text("SELECT ref FROM supports"), "R-1");
}
