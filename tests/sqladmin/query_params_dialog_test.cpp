/*
 * Drives the dialog that asks for a query's parameters, from the list of TSQLParam to the values
 * handed to the database. The dialog builds an editor per parameter type, named "param_" and the
 * parameter's name, which is how the tests find it. They then change editors, call boundValues
 * with a statement and look at what is bound, often by running it on PostgreSQL. The parameter
 * list is shared state: entered values go back into its defaults, so a later dialog on the same
 * list proposes them again.
 */
#include "appcore/db/DbError.h"
#include "sqladmin/ui/QueryParamsDialog.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"
#include "tests/support/TypedDates.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::sqladmin;

namespace
{

// The label is the name in capitals, and without a fourth argument the default is null, which
// stands for a parameter with no value yet.
TSQLParam *add(TSqlParamList &list, const char *name, const char *typ, const Variant &def = Variant::null())
{
    TSQLParam *p = list.Add();
    p->name = QString::fromLatin1(name);
    p->typ = QString::fromLatin1(typ);
    p->libelle = p->name.toUpper();
    p->default_ = def;
    return p;
}

// Supplies the statement behind a lookup type, with the columns id and name. Any other type gets
// an empty string, which the dialog takes as an unknown lookup.
QueryParamsProfile titles()
{
    return {[](const QString &typ) {
        return typ == QLatin1String("lu_idtitre")
                   ? QStringLiteral("SELECT idtitre AS id, nom AS name FROM titres ORDER BY nom")
                   : QString();
    }};
}

} // namespace

TEST(QueryParamsDialog, GeometryInputsAndRememberedValues)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::RecordingInteraction interaction;
    TSqlParamList params;
    // The default is text although the type is int; the spin box must still show 12.
    add(params, "n", "int", QStringLiteral("12"));
    add(params, "quand", "dat");
    add(params, "s", "str", QStringLiteral("abc"));
    const QString sql = QStringLiteral("SELECT :n AS n, :quand AS quand, :s AS s");
    {
        // The block ends the dialog's life before the list is checked, which proves that the
        // values outlive the window.
        TFQueryParams d(params, db.connection, titles());
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Renseigner les paramètres..."));
        EXPECT_EQ(d.size(), QSize(600, 120));
        auto *ok = d.findChild<QPushButton *>(QStringLiteral("bOk"));
        auto *cancel = d.findChild<QPushButton *>(QStringLiteral("bCancel"));
        EXPECT_EQ(ok->y(), 82);
        EXPECT_EQ(cancel->geometry().topLeft(), QPoint(10, 82));
        // QRect::right() is x + width - 1, hence the + 1. The button ends at 590 in a window 600
        // wide, the same margin of 10 that Cancel has on the left.
        EXPECT_EQ(ok->geometry().right() + 1, 590);
        auto *n = d.findChild<QSpinBox *>(QStringLiteral("param_n"));
        ASSERT_TRUE(n);
        EXPECT_EQ(n->pos(), QPoint(350, 7));
        EXPECT_EQ(n->value(), 12);
        EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("param_s"))->text(), QStringLiteral("abc"));
        n->setValue(15);
        const db::Params bound = d.boundValues(sql);
        ASSERT_EQ(bound.size(), 3u);
        EXPECT_EQ(bound[0].value.toInt64(), 15);
        EXPECT_TRUE(bound[1].value.isNull()); // an empty date binds NULL
        EXPECT_EQ(bound[2].value.toString(), QStringLiteral("abc"));
    }
    // The 15 typed in the spin box has replaced the text default 12 in the list.
    EXPECT_EQ(params.GetItem(0)->default_.toInt64(), 15);
    EXPECT_TRUE(params.GetItem(1)->default_.isNull());
    // The list must not keep a pointer to an editor that was destroyed with its dialog.
    EXPECT_EQ(params.GetItem(0)->editor, nullptr);
    TFQueryParams again(params, db.connection, titles());
    EXPECT_EQ(again.findChild<QSpinBox *>(QStringLiteral("param_n"))->value(), 15);
    EXPECT_EQ(again.findChild<QDateEdit *>(QStringLiteral("param_quand"))->text().trimmed(), QString());
    // The values are bound, never written into the statement.
    const db::Params bound = again.boundValues(sql);
    const db::ResultSet rs = db.connection.exec(sql, bound);
    EXPECT_EQ(rs.value(0, 0).toInt64(), 15);
    EXPECT_TRUE(rs.isNull(0, 1));
    // A date entered is bound as a date and proposed next time.
    again.findChild<QDateEdit *>(QStringLiteral("param_quand"))->setDate(QDate(2024, 3, 15));
    // Only the second bound value, the date, is passed on. Adding 1 to it in SQL gives the next
    // day, 16 March for 15 March.
    const db::ResultSet dated =
        db.connection.exec(QStringLiteral("SELECT :quand::date + 1 AS lendemain"),
                           {again.boundValues(QStringLiteral("SELECT :n, :quand, :s")).at(1)});
    EXPECT_EQ(dated.text(0, 0), QStringLiteral("2024-03-16"));
    TFQueryParams third(params, db.connection, titles());
    EXPECT_EQ(third.findChild<QDateEdit *>(QStringLiteral("param_quand"))->date(), QDate(2024, 3, 15));
}

TEST(QueryParamsDialog, LookupsAndUndeclaredParameters)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    // It is not passed to the dialog, yet receives its messages, so it has to exist before the
    // dialog is built.
    test::RecordingInteraction interaction;
    db.connection.execScript(
        QStringLiteral("INSERT INTO titres(idtitre, nom) VALUES (7, 'Sept'), (8, 'Huit')"));
    TSqlParamList params;
    add(params, "t", "lu_idtitre", 8);
    add(params, "x", "lu_idnothing");
    add(params, "odd", "xyz", QStringLiteral("keep"));
    TFQueryParams d(params, db.connection, titles());
    // The message comes from the constructor, and the dialog stays usable: x is still bound below,
    // as NULL.
    EXPECT_EQ(interaction.messages, QStringList({"Lookup lu_idnothing not found"}));
    auto *combo = d.findChild<QComboBox *>(QStringLiteral("param_t"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->width(), 200);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Huit"));
    const db::Params bound = d.boundValues(QStringLiteral("SELECT :t, :x, :odd"));
    ASSERT_EQ(bound.size(), 2u); // an unknown type is not bound
    EXPECT_EQ(bound[0].value.toInt64(), 8);
    EXPECT_TRUE(bound[1].value.isNull());
    // A parameter of unknown type has no value to give back, so its default is left as it was.
    EXPECT_EQ(params.GetItem(2)->default_.toString(), QStringLiteral("keep"));
    // The first entry of the combo is the empty choice. Picking it binds NULL and also clears the
    // remembered default of 8.
    combo->setCurrentIndex(0);
    EXPECT_TRUE(d.boundValues(QStringLiteral("SELECT :t, :x")).at(0).value.isNull());
    EXPECT_TRUE(params.GetItem(0)->default_.isNull());
    // A statement parameter nobody declared stops the run, naming it.
    try {
        // Unlike odd, which is declared and merely left out, y is not in the list at all. The
        // exception is caught by hand because its text is checked too.
        d.boundValues(QStringLiteral("SELECT :t, :x, :y"));
        FAIL();
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Paramètre 'y' non déclaré"));
    }
    // A failing lookup statement ends the run before the dialog shows.
    TSqlParamList broken;
    add(broken, "t", "lu_idtitre");
    QueryParamsProfile bad{[](const QString &) { return QStringLiteral("SELECT nope FROM nowhere"); }};
    // The lookup statement runs in the constructor, so the error leaves from there and no dialog
    // object comes to exist.
    EXPECT_THROW(TFQueryParams(broken, db.connection, bad), db::DbError);
}

// A date typed into a date parameter, empty or holding its default, by a
// click and the keys, is the date bound; a text that is no date refuses
// "Ok" and stops the binding, never bound as NULL.
TEST(QueryParamsDialog, TypedDatesAreBoundAndWrongOnesRefused)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection db;
    test::RecordingInteraction interaction;
    // Each date is typed with slashes and as bare digits, over an empty editor and over a default.
    // The refused ones use 13 as the month.
    const struct {
        const char *defaultDate; // "" for none
        const char *typed;
        const char *bound; // "" when refused
    } cases[] = {
        {"", "31/03/2024", "2024-03-31"},
        {"", "31032024", "2024-03-31"},
        {"2024-03-18", "31/03/2024", "2024-03-31"},
        {"2024-03-18", "31032024", "2024-03-31"},
        {"", "31/13/2024", ""},
        {"2024-03-18", "31/13/2024", ""},
    };
    const QString sql = QStringLiteral("SELECT :quand::date AS quand");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " over '" + c.defaultDate + "'");
        TSqlParamList params;
        add(params, "quand", "dat",
            *c.defaultDate ? Variant(QString::fromLatin1(c.defaultDate)) : Variant::null());
        TFQueryParams d(params, db.connection, titles());
        // Typed keys need a window that is shown and active; without this the editor could miss
        // them and the test would fail for the wrong reason.
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        auto *date = d.findChild<QDateEdit *>(QStringLiteral("param_quand"));
        ASSERT_NE(date, nullptr);
        test::typeIntoDate(date, QString::fromLatin1(c.typed));
        // From here on only the messages caused by the click on Ok are counted.
        interaction.messages.clear();
        d.findChild<QPushButton *>(QStringLiteral("bOk"))->click();
        if (*c.bound) {
            EXPECT_EQ(d.result(), QDialog::Accepted);
            const db::ResultSet rs = db.connection.exec(sql, d.boundValues(sql));
            EXPECT_EQ(rs.text(0, 0), QString::fromLatin1(c.bound));
            EXPECT_TRUE(interaction.messages.isEmpty());
        } else {
            // Still open, the text in view, and nothing bound for it.
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_TRUE(d.isVisible());
            ASSERT_EQ(interaction.messages.size(), 1);
            EXPECT_TRUE(interaction.messages.first().startsWith(QStringLiteral("Date incorrecte")));
            EXPECT_EQ(date->text(), QString::fromLatin1(c.typed));
            EXPECT_THROW(d.boundValues(sql), db::DbError);
        }
    }
}
