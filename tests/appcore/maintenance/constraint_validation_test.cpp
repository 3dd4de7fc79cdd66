/*
 * These tests check that CheckUnvalidatedConstraints asks before it validates, then reports how
 * many constraints passed and how many did not. Both database tests create NOT VALID constraints,
 * run the check and compare the questions and messages held by a RecordingInteraction with what
 * pg_constraint says afterwards. The last test checks the report text alone and needs no database.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/maintenance/ConstraintValidation.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

// Three NOT VALID constraints in the program's schema, the second violated
// by an existing row; the table name needs quoting. One more in another
// schema, which the program leaves alone.
void addUnvalidatedConstraints(db::Connection &c)
{
    // NOT VALID lets each ALTER succeed although the row 5 is already there. Validating later does
    // check that row: 5 > 0 and IS NOT NULL hold, 5 < 3 does not, so two constraints can be
    // validated and one cannot.
    c.execScript(QStringLiteral(
        "CREATE TABLE \"Mixed Table\" (n integer); INSERT INTO \"Mixed Table\" VALUES (5);"
        "ALTER TABLE \"Mixed Table\" ADD CONSTRAINT \"n positive\" CHECK (n > 0) NOT VALID;"
        "ALTER TABLE \"Mixed Table\" ADD CONSTRAINT n_small CHECK (n < 3) NOT VALID;"
        "ALTER TABLE \"Mixed Table\" ADD CONSTRAINT n_not_null CHECK (n IS NOT NULL) NOT VALID;"
        "CREATE SCHEMA elsewhere; CREATE TABLE elsewhere.t (n integer);"
        "ALTER TABLE elsewhere.t ADD CONSTRAINT t_n CHECK (n > 0) NOT VALID;"));
}

int unvalidated(db::Connection &c, const QString &schema)
{
    // Asks the catalog rather than the report, so a report that miscounts cannot make the test
    // pass.
    return int(
        c.selectValue(QStringLiteral("SELECT count(*) FROM pg_constraint co JOIN pg_namespace n ON n.oid = "
                                     "co.connamespace WHERE NOT convalidated AND n.nspname = :s"),
                      {{QStringLiteral("s"), schema}})
            .toInt64());
}

const QString kReport = QStringLiteral("3 contrainte(s) à valider\r\n2 validée(s)\r\n1 non validée(s)");

TEST(ConstraintValidation, ValidatesWhatItCanAndReportsTheRest)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    test::SchemaConnection db;
    QueryHelpers helpers(db.connection, interaction);
    addUnvalidatedConstraints(db.connection);
    interaction.answers = {Answer::Yes};

    CheckUnvalidatedConstraints(helpers, QStringLiteral("public"), false);

    ASSERT_EQ(interaction.questions.size(), 1);
    EXPECT_TRUE(interaction.questions[0].startsWith(QStringLiteral("3 contrainte(s) non validée(s).\r\n")));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].startsWith(kReport + QStringLiteral("\r\n\r\nPour identifier")));
    EXPECT_TRUE(interaction.messages[0].endsWith(
        QStringLiteral("choisissez \"Utilitaires/Vérifier les contraintes de base de données\"")));
    // The one left is n_small, which the row 5 breaks.
    EXPECT_EQ(unvalidated(db.connection, QStringLiteral("public")), 1);
    EXPECT_EQ(unvalidated(db.connection, QStringLiteral("elsewhere")), 1);
}

TEST(ConstraintValidation, NoAnswerNoWorkAndNothingToValidateNoQuestion)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    test::SchemaConnection db;
    QueryHelpers helpers(db.connection, interaction);

    CheckUnvalidatedConstraints(helpers, QStringLiteral("public"), false);
    EXPECT_TRUE(interaction.questions.isEmpty());

    addUnvalidatedConstraints(db.connection);
    CheckUnvalidatedConstraints(helpers, QStringLiteral("public"), true); // unattended
    EXPECT_TRUE(interaction.questions.isEmpty());
    // The same three constraints now lead to a question, so the silence of the call before came
    // from its last argument.
    CheckUnvalidatedConstraints(helpers, QStringLiteral("public"), false); // answered No
    EXPECT_EQ(interaction.questions.size(), 1);
    EXPECT_TRUE(interaction.messages.isEmpty());
    EXPECT_EQ(unvalidated(db.connection, QStringLiteral("public")), 3);
}

TEST(ConstraintValidation, ReportWithoutFailureHasNoPointer)
{
    // The numbers are total, validated and failed. The whole text is compared, so with no failure
    // nothing may follow the third line.
    EXPECT_EQ(constraintValidationReportText({2, 2, 0}),
              QStringLiteral("2 contrainte(s) à valider\r\n2 validée(s)\r\n0 non validée(s)"));
}

} // namespace
} // namespace zelmo
