/*
 * Drives the console window through whole runs on PostgreSQL: parameter entry, execution, status
 * bar, results, chart and closing. A test loads a file or types a statement, starts the run, waits
 * for it to end and then reads the status panels, where 0 holds the row count or error mark, 1 the
 * time and 2 the message. Statements run in a session of the console's own, while the fixture's
 * main connection checks what they left in the database. Where a parameters dialog will open, its
 * answer has to be queued before the run is started, because the modal dialog holds the flow until
 * it is closed.
 */
#include "appcore/ui/widgets/GridView.h"
#include "sqladmin/ui/ConsoleChart.h"
#include "sqladmin/ui/QueryResultsView.h"
#include "tests/sqladmin/console_window_support.h"
#include "tests/support/QStringPrinter.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

// Answers the parameters dialog when it opens: `fill` sees its inputs,
// then "Ok" is clicked.
void answerDialog(const std::function<void(QWidget &dialog)> &fill)
{
    // The zero-delay timer fires as soon as an event loop turns, which is the dialog's own loop
    // once it is open. If no modal widget is up yet, the helper queues itself again and looks on a
    // later turn. It keeps doing so until one appears, so call it only when a dialog will open.
    // The callback is captured by copy because the caller's temporary is gone by the time the
    // timer fires.
    QTimer::singleShot(0, [fill] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return answerDialog(fill);
        fill(*dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("bOk"))->click();
    });
}

// Returns the entries in display order, blank ones included, so that a list can be compared as a
// whole.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

TEST(SqlConsoleRun, ParameterFailuresEndInTheStatusBar)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    // Each of the four statements below inserts into this table, so a row found at the end would
    // show that a failed run had got through.
    f.db.connection.exec(QStringLiteral("CREATE TABLE marque (n int)"));
    f.write("projet.sql", "<query name=\"p\"><![CDATA[INSERT INTO marque VALUES (1) RETURNING :p]]></query>"
                          "<param name=\"p\" type=\"lu_idprojet\" />");
    f.write("absent.sql", "<query name=\"a\"><![CDATA[INSERT INTO marque VALUES (2) RETURNING 1]]></query>"
                          "<param name=\"a\" type=\"int\" />");
    f.write("nondeclare.sql",
            "<query name=\"u\"><![CDATA[INSERT INTO marque VALUES (:a) RETURNING :b]]></query>"
            "<param name=\"a\" type=\"int\" />");
    f.write("vide.sql", "<query name=\"v\"><![CDATA[INSERT INTO marque VALUES (4) RETURNING :t]]></query>"
                        "<param name=\"t\" type=\"lu_idtitre\" />");
    // Gives the lookup statement for a parameter type. lu_idtitre gets one on a table that does
    // not exist, and the other lookup type, lu_idprojet, gets an empty string. Both cases are
    // expected to fail without a dialog.
    f.lookups = [](const QString &typ) {
        return typ == QLatin1String("lu_idtitre") ? QStringLiteral("SELECT idtitre AS id FROM pas_de_table")
                                                  : QString();
    };
    auto w = f.open();
    struct Case {
        const char *file;
        const char *inMessage;
        bool dialogOpens;
    };
    // The two int cases open the dialog first and fail after it is confirmed: absent.sql declares
    // a but does not use it, and nondeclare.sql uses :b without declaring it. The second value of
    // each case is the text its message has to contain.
    for (const Case &c : {Case{"projet.sql", "lu_idprojet", false}, Case{"absent.sql", "a", true},
                          Case{"nondeclare.sql", "b", true}, Case{"vide.sql", "pas_de_table", false}}) {
        SCOPED_TRACE(c.file);
        w->LoadQueryFile(QString::fromLatin1(c.file));
        if (c.dialogOpens)
            answerDialog([](QWidget &) {});
        w->BExecuterClick();
        ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
        EXPECT_EQ(w->panelText(0), QStringLiteral("*erreur*"));
        EXPECT_TRUE(w->panelText(2).contains(QString::fromLatin1(c.inMessage)))
            << w->panelText(2).toStdString();
        // A null override cursor means the cursor stack is empty; one left behind would keep the
        // whole application on the busy cursor after the error.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // A single statement reports its failure in panel 2 without a message box, unlike a failed
    // script, which is expected to raise one.
    EXPECT_TRUE(f.interaction.messages.isEmpty()) << f.interaction.messages.join('\n').toStdString();
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT count(*) FROM marque")).toInt64(), 0);
}

TEST(SqlConsoleRun, SecondRunPresetsNumbersDatesAndFlagsOnly)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    // With two titles in the list, picking "Sept" has to bind its own id, 7, and not 8.
    f.db.connection.exec(QStringLiteral("INSERT INTO titres (idtitre, nom) VALUES (7, 'Sept'), (8, 'Huit')"));
    f.write("params.sql",
            "<query name=\"p\"><![CDATA[SELECT :n AS n, :x AS x, :d AS d, :b AS b, :s AS s, :t AS t]]>"
            "</query><param name=\"n\" type=\"int\" /><param name=\"x\" type=\"dbl\" />"
            "<param name=\"d\" type=\"dat\" /><param name=\"b\" type=\"boo\" />"
            "<param name=\"s\" type=\"str\" /><param name=\"t\" type=\"lu_idtitre\" />"
            "<param name=\"autre\" type=\"bizarre\" />");
    auto w = f.open();
    w->LoadQueryFile(QStringLiteral("params.sql"));
    answerDialog([](QWidget &d) {
        // Inputs are found by object name, "param_" plus the parameter's name. Their class follows
        // the type: spin box for int, double spin box for dbl, date edit for dat, check box for
        // boo, line edit for str and combo box for a lookup.
        d.findChild<QSpinBox *>("param_n")->setValue(42);
        d.findChild<QDoubleSpinBox *>("param_x")->setValue(2.5);
        d.findChild<QDateEdit *>("param_d")->setDate(QDate(2024, 5, 6));
        d.findChild<QCheckBox *>("param_b")->setChecked(true);
        d.findChild<QLineEdit *>("param_s")->setText(QStringLiteral("texte"));
        auto *t = d.findChild<QComboBox *>("param_t");
        t->setCurrentIndex(t->findText(QStringLiteral("Sept")));
        // An unknown type gets no input. Although the statement does not use this parameter, the
        // run still succeeds, unlike the one of absent.sql with its unused int.
        EXPECT_EQ(d.findChild<QWidget *>("param_autre"), nullptr);
    });
    w->BExecuterClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    ASSERT_EQ(w->panelText(0), QStringLiteral("1 ligne(s)")) << w->panelText(2).toStdString();
    const db::ResultSet &r = w->results()->result();
    EXPECT_EQ(r.text(0, 0), QStringLiteral("42"));
    EXPECT_EQ(r.text(0, 4), QStringLiteral("texte"));
    // The combo box shows the title's name, but the value bound is its id.
    EXPECT_EQ(r.text(0, 5), QStringLiteral("7"));

    // Proves that the second dialog opened and its callback ran; the expectations inside would
    // otherwise go unmissed.
    bool checked = false;
    answerDialog([&](QWidget &d) {
        checked = true;
        EXPECT_EQ(d.findChild<QSpinBox *>("param_n")->value(), 42);
        EXPECT_DOUBLE_EQ(d.findChild<QDoubleSpinBox *>("param_x")->value(), 2.5);
        EXPECT_EQ(d.findChild<QDateEdit *>("param_d")->date(), QDate(2024, 5, 6));
        EXPECT_TRUE(d.findChild<QCheckBox *>("param_b")->isChecked());
        // Text and lookup choices are not carried over: "texte" and "Sept" are gone, while the
        // other four inputs come back filled.
        EXPECT_TRUE(d.findChild<QLineEdit *>("param_s")->text().isEmpty());
        EXPECT_TRUE(d.findChild<QComboBox *>("param_t")->currentText().isEmpty());
    });
    w->BExecuterClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_TRUE(checked);
    // No choice in a lookup binds NULL.
    EXPECT_TRUE(w->results()->result().isNull(0, 5));

    // Loading the file again forgets the values.
    w->LoadQueryFile(QStringLiteral("params.sql"));
    // Item 0 is n, which the second dialog still offered as 42.
    EXPECT_TRUE(w->SQLparams().GetItem(0)->default_.isNull());
}

TEST(SqlConsoleRun, TimeCountsTheDialogAndListsOfferInt32AndFloats)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    f.write("temps.sql",
            "<query name=\"t\"><![CDATA[SELECT :n AS n]]></query><param name=\"n\" type=\"int\" />");
    auto w = f.open();
    qint64 clock = 1000;
    // Replaces the window's time source with a number the test moves itself, so the elapsed time
    // is exact.
    w->clock = [&] { return clock; };
    w->LoadQueryFile(QStringLiteral("temps.sql"));
    w->askParams = [&](TSqlParamList &, const QString &) {
        // The clock moves only while the parameters are asked for, from 1000 to 3500. The
        // difference of 2500 ms shows as "2.50 s", which means that timing starts before the
        // dialog.
        clock += 2500;
        return db::Params{{QStringLiteral("n"), 1}};
    };
    w->BExecuterClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_EQ(w->panelText(1), QStringLiteral("2.50 s"));

    // Cancelling the dialog runs nothing and leaves the status bar.
    w->askParams = [](TSqlParamList &, const QString &) { return std::nullopt; };
    w->BExecuterClick();
    EXPECT_FALSE(w->isExecuting());
    EXPECT_EQ(w->panelText(0), QStringLiteral("1 ligne(s)"));
    // Drops the loaded file's settings; the statements below take no parameters.
    w->Clear();

    test::ConsoleFixture::run(*w, QStringLiteral("SELECT count(*) AS c FROM generate_series(1, 3)"));
    // count(*) returns a bigint, so c is offered as a category but not as a series, and the series
    // list holds only its blank entry.
    EXPECT_EQ(items(w->categoryList()), QStringList({"c"}));
    EXPECT_EQ(items(w->series1List()), QStringList({""}));
    w->BuildChart();
    EXPECT_FALSE(w->levels()->tabBar()->isVisible());

    test::ConsoleFixture::run(*w,
                              QStringLiteral("SELECT 'a' || g AS cat, g AS i, g * 1.5::float8 AS f, "
                                             "g::bigint AS l, g::numeric AS n FROM generate_series(1, 3) g"));
    // Of the five columns, i (int) and f (float8) qualify. l is bigint, n is numeric and cat is
    // text, so none of those three is offered.
    EXPECT_EQ(items(w->series1List()), QStringList({"", "i", "f"}));
    EXPECT_EQ(items(w->series2List()), QStringList({"", "i", "f"}));
    // With two candidates nothing is chosen in advance; the user has to pick.
    EXPECT_TRUE(w->series1List()->currentText().isEmpty());
    // The window has to be shown before the tab bar is tested, since isVisible() is false inside a
    // hidden window.
    w->show();
    w->BuildChart(); // no category: nothing
    EXPECT_FALSE(w->levels()->tabBar()->isVisible());
    w->categoryList()->setCurrentText(QStringLiteral("cat"));
    w->series1List()->setCurrentText(QStringLiteral("i"));
    w->series2List()->setCurrentText(QStringLiteral("f"));
    w->BuildChart();
    EXPECT_TRUE(w->levels()->tabBar()->isVisible());
    EXPECT_EQ(w->levels()->currentWidget(), w->chartView());
    EXPECT_EQ(w->chartView()->seriesCount(), 2);
    // A pie shows the first series, without axes.
    w->chartView()->setKind(ConsoleChart::Pie);
    ASSERT_EQ(w->chartView()->chart()->series().size(), 1);
    EXPECT_TRUE(w->chartView()->chart()->axes().isEmpty());
    auto *pie = static_cast<QPieSeries *>(w->chartView()->chart()->series().first());
    // The label gives category, value and share. The first series, i, holds 1, 2 and 3, so the
    // first slice is 1 of 6, or 16.67%.
    EXPECT_EQ(pie->slices().first()->label(), QStringLiteral("a1 : 1 : (16.67%)"));

    // A single series column is chosen at once; a new run hides the chart.
    test::ConsoleFixture::run(*w, QStringLiteral("SELECT 'x' AS cat, 2.5::float8 AS f"));
    EXPECT_EQ(w->series1List()->currentText(), QStringLiteral("f"));
    EXPECT_FALSE(w->levels()->tabBar()->isVisible());
}

TEST(SqlConsoleRun, ColumnsFittedBelowAThousandRows)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    auto w = f.open();
    w->show();
    // Each value is 80 characters long, which makes a fitted column clearly wider than one left
    // alone. The limit is checked on both sides: 999 rows are fitted, 1000 are not.
    const QString sql = QStringLiteral("SELECT repeat('x', 80) AS t FROM generate_series(1, %1)");
    test::ConsoleFixture::run(*w, sql.arg(999));
    EXPECT_EQ(w->panelText(0), QStringLiteral("999 ligne(s)"));
    // Taken before the next run replaces the contents of the grid.
    const int fitted = w->results()->grid()->columnWidth(QStringLiteral("t"));
    test::ConsoleFixture::run(*w, sql.arg(1000));
    EXPECT_EQ(w->panelText(0), QStringLiteral("1000 ligne(s)"));
    EXPECT_LT(w->results()->grid()->columnWidth(QStringLiteral("t")), fitted);
}

TEST(SqlConsoleRun, InterruptNoticesAndTheConsolesOwnSession)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    auto w = f.open();
    // Sleeps far longer than the test is ready to wait, so only the cancel can end the run in
    // time.
    w->sqlEditor()->setPlainText(QStringLiteral("SELECT pg_sleep(60)"));
    w->BExecuterClick();
    ASSERT_TRUE(w->isExecuting());
    // isVisibleTo() tells whether the button would show if the window did; this test never shows
    // the window.
    EXPECT_TRUE(w->interruptButton()->isVisibleTo(w.get()));
    EXPECT_EQ(w->panelText(0), QStringLiteral("Exécution..."));
    // Keeps events running for a moment, which gives the statement time to get under way on the
    // server before it is cancelled.
    QTest::qWait(200);
    // The main session answers meanwhile.
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT 1")).toInt64(), 1);
    QElapsedTimer t;
    t.start();
    w->interruptButton()->click();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w, 5000));
    // The wait allows five seconds, but the cancel itself has to take effect within two, counted
    // from the click.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(w->panelText(0), QStringLiteral("*erreur*"));
    EXPECT_TRUE(w->panelText(2).contains(QStringLiteral("cancel"), Qt::CaseInsensitive))
        << w->panelText(2).toStdString();
    EXPECT_FALSE(w->interruptButton()->isVisibleTo(w.get()));

    // DO returns no rows, so the notice it raises is all there is to show, and it goes to panel 2.
    test::ConsoleFixture::run(*w, QStringLiteral("DO $$ BEGIN RAISE NOTICE 'bonjour de la console'; END $$"));
    EXPECT_EQ(w->panelText(2), QStringLiteral("bonjour de la console"));

    // A BEGIN holds the console's session only; closing asks what to do with it.
    test::ConsoleFixture::run(*w, QStringLiteral("BEGIN"));
    test::ConsoleFixture::run(*w, QStringLiteral("CREATE TABLE pendant (a int)"));
    EXPECT_EQ(f.db.connection.transactionStatus(), db::TransactionStatus::Idle);
    // Finds the waiting session by its application name. Together with the idle main connection
    // checked above, this shows that the BEGIN is held by a separate session.
    EXPECT_EQ(
        f.db.connection
            .selectValue(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                        "'PGSqlQuery' AND state = 'idle in transaction'"))
            .toInt64(),
        1);
    // The answers are used in order. Cancel keeps the window open with its transaction, so the
    // second close has to ask again; No then rolls back and lets the window go.
    f.interaction.answers = {Answer::Cancel, Answer::No};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(f.interaction.questions.size(), 1);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(f.interaction.questions.size(), 2);
    // to_regclass returns NULL for a table that does not exist, so the rollback took the CREATE
    // TABLE with it.
    EXPECT_TRUE(f.db.connection.selectValue(QStringLiteral("SELECT to_regclass('pendant')")).isNull());
}

TEST(SqlConsoleRun, ScriptStopsAtItsFirstFailure)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    auto w = f.open();
    w->sqlEditor()->setPlainText(QStringLiteral(
        "create table tmpx(a int); insert into tmpx values(1); select 1/0; insert into tmpx values(2);"));
    w->BExecuteScriptClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_EQ(w->panelText(0), QStringLiteral("*erreur*"));
    EXPECT_TRUE(w->panelText(2).contains(QStringLiteral("division by zero")))
        << w->panelText(2).toStdString();
    ASSERT_EQ(f.interaction.messages.size(), 1);
    EXPECT_TRUE(f.interaction.messages.first().contains(QStringLiteral("division by zero")));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A script leaves no result set behind for the grid.
    EXPECT_FALSE(w->results()->result().isValid());
    // One row means that the table and the first insert outlived the failure, and that the insert
    // of 2 after the division was not run. The script is therefore not undone as a whole.
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT count(*) FROM tmpx")).toInt64(), 1);

    w->sqlEditor()->setPlainText(QStringLiteral("insert into tmpx values(3); insert into tmpx values(4)"));
    w->BExecuteScriptClick();
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_TRUE(w->panelText(0).isEmpty());
    // The row from the first script plus the two inserted now make 3.
    EXPECT_EQ(f.db.connection.selectValue(QStringLiteral("SELECT count(*) FROM tmpx")).toInt64(), 3);
}

TEST(SqlConsoleRun, CtrlEStatusClickCommitOnCloseAndTheDialogForm)
{
    ZELMO_REQUIRE_PG();
    test::ConsoleFixture f;
    QWidget owner;
    owner.setGeometry(100, 100, 1600, 1000);
    std::unique_ptr<TFRequeteSQL> w(
        TFRequeteSQL::create(&owner, f.db.connection, nullptr, nullptr, QStringLiteral("FRequeteSQL"),
                             QStringLiteral("ZELMO_"), QString(), f.program.path(), f.user.path()));
    // The unique_ptr owns the window. With this attribute left on, close() would have Qt delete it
    // as well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_FALSE(w->isChild());
    EXPECT_TRUE(w->isWindow());
    // The window is centred on its owner. manhattanLength() adds the horizontal and vertical
    // distances, and 2 pixels leave room for integer rounding on each axis.
    EXPECT_LE((w->geometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    w->show();

    w->sqlEditor()->setPlainText(QStringLiteral("SELECT * FROM pas_de_table_ici"));
    w->sqlEditor()->setFocus();
    // The shortcut is sent to the editor, which has the focus, and has to start the run from
    // there.
    QTest::keyClick(w->sqlEditor(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(test::ConsoleFixture::waitForRun(*w));
    EXPECT_EQ(w->panelText(0), QStringLiteral("*erreur*"));
    // A click on the status bar shows the whole message.
    QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("StatusBar")), Qt::LeftButton);
    ASSERT_EQ(f.interaction.messages.size(), 1);
    EXPECT_TRUE(f.interaction.messages.first().contains(QStringLiteral("pas_de_table_ici")));

    test::ConsoleFixture::run(*w, QStringLiteral("BEGIN"));
    test::ConsoleFixture::run(*w, QStringLiteral("CREATE TABLE validee (a int)"));
    // Yes commits the open transaction, the counterpart of No in the test above, so to_regclass
    // finds the table afterwards.
    f.interaction.answers = {Answer::Yes};
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(f.db.connection.selectValue(QStringLiteral("SELECT to_regclass('validee')")).isNull());
}
