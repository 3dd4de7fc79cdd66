// The audit trail: what it records, what it leaves out, and which tables the
// start-up puts under it.
#include "appcore/db/Connection.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Gives each test its own SchemaConnection, so the log contents depend only on the statements that
// test runs. Many checks compare the log as one aggregated string, which covers number, order and
// content of the entries at once.
class AuditTrail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        conn = &scratch->connection;
    }
    QString value(const QString &sql) { return conn->selectValue(sql).toString(); }
    // Lists the logged actions in order, for example titres:I,titres:U. With an empty log
    // string_agg yields NULL, which the tests compare with QString().
    QString actions()
    {
        return value(QStringLiteral("SELECT string_agg(table_name || ':' || action, ',' ORDER BY idaction)"
                                    " FROM audit.logged_actions"));
    }

    std::unique_ptr<test::SchemaConnection> scratch;
    // Points into scratch and owns nothing, so it is valid only while scratch lives.
    db::Connection *conn = nullptr;
};

} // namespace

TEST_F(AuditTrail, RecordsInsertUpdateAndDeleteWithRowsUserAndTransaction)
{
    // A connection that never set myvars.skipaudit is audited.
    conn->exec(QStringLiteral("INSERT INTO titres (idtitre, nom, isrc) VALUES (1, 'Avant', 'FRQEL2100001')"));
    conn->exec(QStringLiteral("UPDATE titres SET nom = 'Après' WHERE idtitre = 1"));
    conn->exec(QStringLiteral("DELETE FROM titres WHERE idtitre = 1"));

    EXPECT_EQ(actions(), QStringLiteral("titres:I,titres:U,titres:D"));
    // The log keeps rows as text; the cast to titres turns them back into a row whose columns can
    // be read. This statement runs after the logged ones, so action_time cannot be later than its
    // now().
    const db::ResultSet rs = conn->exec(QStringLiteral(
        "SELECT action, (old_row::titres).nom, (new_row::titres).nom, (new_row::titres).isrc,"
        " login_user = session_user,"
        " schema_name, transaction_id > 0, action_time <= now()"
        " FROM audit.logged_actions JOIN audit.logged_rows USING (idaction) ORDER BY idaction"));
    ASSERT_EQ(rs.rowCount(), 3);
    // An insert has no old row and a delete no new one, so those sides are NULL.
    EXPECT_TRUE(rs.isNull(0, 1));
    EXPECT_EQ(rs.text(0, 2), QStringLiteral("Avant"));
    EXPECT_EQ(rs.text(0, 3), QStringLiteral("FRQEL2100001"));
    EXPECT_EQ(rs.text(1, 1), QStringLiteral("Avant"));
    EXPECT_EQ(rs.text(1, 2), QStringLiteral("Après"));
    EXPECT_EQ(rs.text(2, 1), QStringLiteral("Après"));
    EXPECT_TRUE(rs.isNull(2, 2));
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(rs.text(r, 4), QStringLiteral("t"));
        EXPECT_EQ(rs.text(r, 5), QStringLiteral("public"));
        EXPECT_EQ(rs.text(r, 6), QStringLiteral("t"));
        EXPECT_EQ(rs.text(r, 7), QStringLiteral("t"));
    }
}

TEST_F(AuditTrail, OneActionPerStatementWithOneLoggedRowPerChangedRow)
{
    // One statement inserts qte 1 to 50, which must give one action with 50 logged rows.
    conn->exec(
        QStringLiteral("INSERT INTO ventes (qte, montant) SELECT g, g * 1.5 FROM generate_series(1, 50) g"));
    conn->exec(QStringLiteral("UPDATE ventes SET qte = qte WHERE qte <= 10")); // changes nothing
    // Negating qte turns 1 to 10 into -1 to -10, so the delete below still finds just 41 to 50,
    // ten rows.
    conn->exec(QStringLiteral("UPDATE ventes SET qte = -qte WHERE qte <= 10"));
    conn->exec(QStringLiteral("DELETE FROM ventes WHERE qte > 40"));
    conn->exec(QStringLiteral("DELETE FROM ventes WHERE qte > 1000")); // deletes nothing
    // Five statements ran but only three changed something; the update to the same values and the
    // delete without matches leave no action.
    EXPECT_EQ(actions(), QStringLiteral("ventes:I,ventes:U,ventes:D"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(action || n, ',' ORDER BY idaction) FROM (SELECT idaction,"
                             " action, count(*) AS n FROM audit.logged_actions JOIN audit.logged_rows"
                             " USING (idaction) GROUP BY 1, 2) a")),
        QStringLiteral("I50,U10,D10"));
    // Old and new rows of an update are paired by the key.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM audit.logged_rows WHERE"
                                   " (old_row::ventes).idvente = (new_row::ventes).idvente"
                                   " AND (new_row::ventes).qte = -(old_row::ventes).qte")),
              QStringLiteral("10"));

    // Without a primary key the old and the new rows are logged apart.
    // (a template of its own: the fields of the default templates are there already)
    conn->exec(QStringLiteral("INSERT INTO listtemplates (idlisttemplate, name) VALUES (900, 'audit')"));
    conn->exec(QStringLiteral("INSERT INTO ltfields VALUES (900, 'nom'), (900, 'isrc')"));
    conn->exec(QStringLiteral(
        "UPDATE ltfields SET fieldname = upper(fieldname) WHERE idlisttemplate = 900 AND fieldname = 'nom'"));
    // The update changes one row but logs two: the old row with no new one, then the new row with
    // no old one. NULLS LAST settles that order, and coalesce writes the missing side as a dash.
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT string_agg(coalesce(old_row, '-') || ' ' || coalesce(new_row, '-'), ','"
                  " ORDER BY old_row NULLS LAST) FROM audit.logged_rows r JOIN audit.logged_actions a"
                  " USING (idaction) WHERE a.table_name = 'ltfields' AND a.action = 'U'")),
              QStringLiteral("(900,nom) -,- (900,NOM)"));
}

TEST_F(AuditTrail, RecordsNothingWhileSkipAuditIsOn)
{
    // The false argument makes the setting last for the session; with true it would end with the
    // transaction and not reach the following exec calls.
    conn->exec(QStringLiteral("SELECT set_config('myvars.skipaudit', 'TRUE', false)"));
    conn->exec(QStringLiteral("INSERT INTO castings (idcontrat, idsupport, nbtitres) VALUES (1, 1, 1)"));
    conn->exec(QStringLiteral("UPDATE castings SET proratan = 50"));
    conn->exec(QStringLiteral("DELETE FROM castings"));
    conn->exec(QStringLiteral("TRUNCATE castings"));
    EXPECT_EQ(actions(), QString());

    conn->exec(QStringLiteral("SELECT set_config('myvars.skipaudit', 'FALSE', false)"));
    conn->exec(QStringLiteral("INSERT INTO castings (idcontrat, idsupport) VALUES (2, 2)"));
    // Only the insert made after the switch appears, so skipped changes are not caught up later.
    EXPECT_EQ(actions(), QStringLiteral("castings:I"));

    // An emptied value counts as not skipping.
    conn->exec(QStringLiteral("SELECT set_config('myvars.skipaudit', '', false)"));
    conn->exec(QStringLiteral("TRUNCATE castings"));
    EXPECT_EQ(actions(), QStringLiteral("castings:I,castings:T"));
}

TEST_F(AuditTrail, WorkTablesCountriesAndDebugAreLeftOutButOtherTablesAreIn)
{
    const QString listed = value(QStringLiteral(
        "SELECT string_agg(auditedtable, ',' ORDER BY auditedtable) FROM audit.tableslist"
        " WHERE auditedtable IN ('tmpven', 'tmpbenef', 'debug', 'pays', 'titres', 'ventes', 'config')"));
    EXPECT_EQ(listed, QStringLiteral("config,titres,ventes"));
    conn->execScript(QStringLiteral(
        "INSERT INTO tmpven (id) VALUES (1); INSERT INTO pays (idpays, pays) VALUES (9500, 'X');"
        "INSERT INTO debug (t) VALUES ('x')"));
    EXPECT_EQ(actions(), QString());

    // A table created later, even one named like "Tmp...", is listed as
    // unaudited and put under audit by name.
    conn->exec(QStringLiteral("CREATE TABLE \"Tmpnotes\" (id serial PRIMARY KEY, t text)"));
    // Public tables minus the audited ones and the names excluded here. LIKE is case-sensitive, so
    // 'tmp%' hides tmpven but not Tmpnotes. A first result of just Tmpnotes also shows that no
    // other table outside these exclusions was left unaudited.
    const QString unaudited = QStringLiteral(
        "SELECT string_agg(tablename, ',') FROM (SELECT tablename FROM pg_tables WHERE schemaname = 'public'"
        " EXCEPT SELECT auditedtable FROM audit.tableslist) t"
        " WHERE tablename NOT IN ('debug', 'pays', 'sprd', 'secretkey') AND tablename NOT LIKE 'tmp%'");
    EXPECT_EQ(value(unaudited), QStringLiteral("Tmpnotes"));
    conn->exec(QStringLiteral("SELECT audit.audit_table('Tmpnotes')"));
    EXPECT_EQ(value(unaudited), QString());
    // The quotes keep the capital letter; unquoted, PostgreSQL would look for tmpnotes.
    conn->exec(QStringLiteral("INSERT INTO \"Tmpnotes\" (t) VALUES ('x')"));
    EXPECT_EQ(actions(), QStringLiteral("Tmpnotes:I"));
    // Putting it under audit twice keeps one set of triggers.
    conn->exec(QStringLiteral("SELECT audit.audit_table('Tmpnotes')"));
    // A doubled set of triggers would log this insert twice and give three entries.
    conn->exec(QStringLiteral("INSERT INTO \"Tmpnotes\" (t) VALUES ('y')"));
    EXPECT_EQ(actions(), QStringLiteral("Tmpnotes:I,Tmpnotes:I"));

    EXPECT_THROW(conn->exec(QStringLiteral("SELECT audit.audit_table('nosuchtable')")), db::DbError);
}

TEST_F(AuditTrail, ChangesOfAUserWithoutRightsOnTheLogAreRecorded)
{
    // Roles belong to the whole server, not to one database, so the database name keeps this one
    // distinct from those of other databases.
    conn->exec(QStringLiteral("CREATE ROLE zelmo_clerk_%1 LOGIN").arg(scratch->database.name()));
    conn->execScript(QStringLiteral("GRANT USAGE ON SCHEMA main TO zelmo_clerk_%1;"
                                    "GRANT INSERT, SELECT ON titres TO zelmo_clerk_%1;"
                                    "GRANT USAGE ON SEQUENCE titres_idtitre_seq TO zelmo_clerk_%1")
                         .arg(scratch->database.name()));
    // SET ROLE changes the current role but not session_user. The insert below runs with the
    // clerk's rights, and role_name must later show the clerk, not the login.
    conn->exec(QStringLiteral("SET ROLE zelmo_clerk_%1").arg(scratch->database.name()));
    conn->exec(QStringLiteral("INSERT INTO titres (nom) VALUES ('Par le commis')"));
    // The clerk cannot read the log, yet the insert above must have been written to it.
    EXPECT_THROW(conn->exec(QStringLiteral("SELECT count(*) FROM audit.logged_actions")), db::DbError);
    conn->exec(QStringLiteral("RESET ROLE"));
    EXPECT_EQ(value(QStringLiteral("SELECT role_name FROM audit.logged_actions")),
              QStringLiteral("zelmo_clerk_%1").arg(scratch->database.name()));
    // A role that still holds privileges cannot be dropped, so DROP OWNED revokes the grants
    // first.
    conn->execScript(
        QStringLiteral("REASSIGN OWNED BY zelmo_clerk_%1 TO postgres; DROP OWNED BY zelmo_clerk_%1;"
                       "DROP ROLE zelmo_clerk_%1")
            .arg(scratch->database.name()));
}

// The mail queue's rows are logged without their message (attributes) and
// attachments, which every attempt would otherwise copy; the state columns
// stay. A database audited before gets the leaner triggers from the script.
TEST_F(AuditTrail, MailQueueRowsAreLoggedWithoutMessageOrAttachments)
{
    // Plays one failed mail attempt: queued, started, failed, deleted, hence four actions. The
    // attachment is 30,000 bytes, far over the length that heavy tolerates, and the message
    // contains the word it searches for.
    auto sendTask = [this] {
        conn->execScript(QStringLiteral(
            "INSERT INTO tasks (tasktype, attributes, attachment1, attachment1filename) VALUES ('EMAIL',"
            " '{\"smtp.message\":\"Veuillez trouver ci-joint\"}', convert_to(repeat('PDF', 10000), 'UTF8'),"
            " 'releve.pdf');"
            "UPDATE tasks SET started = now(), errormessage = 'Envoi en cours...';"
            "UPDATE tasks SET started = NULL, errormessage = 'smtpAuth: 535', failedattempts = 1;"
            "DELETE FROM tasks;"));
    };
    // Builds action:old error>new error:file name. coalesce(new_row, old_row) falls back to the
    // old row for a delete, so the last entry reads D:smtpAuth: 535>-:releve.pdf.
    const QString logged = QStringLiteral(
        "SELECT string_agg(action || ':' || coalesce((old_row::tasks).errormessage, '-') || '>'"
        " || coalesce((new_row::tasks).errormessage, '-') || ':'"
        " || coalesce((coalesce(new_row, old_row)::tasks).attachment1filename, '-'), ','"
        " ORDER BY idaction) FROM audit.logged_actions JOIN audit.logged_rows USING (idaction)");
    // Counts logged rows that still carry the content: the length catches the attachment, the LIKE
    // patterns the short message.
    const QString heavy =
        QStringLiteral("SELECT count(*) FROM audit.logged_rows WHERE length(coalesce(old_row, '')) > 1000"
                       " OR length(coalesce(new_row, '')) > 1000 OR old_row LIKE '%Veuillez%'"
                       " OR new_row LIKE '%Veuillez%'");
    sendTask();
    EXPECT_EQ(value(logged),
              QStringLiteral("I:->-:releve.pdf,U:->Envoi en cours...:releve.pdf,"
                             "U:Envoi en cours...>smtpAuth: 535:releve.pdf,D:smtpAuth: 535>-:releve.pdf"));
    EXPECT_EQ(value(heavy), QStringLiteral("0"));

    // Triggers of an earlier version: the script gives them their arguments.
    conn->execScript(
        QStringLiteral("DROP TRIGGER audit_insert ON tasks; CREATE TRIGGER audit_insert AFTER INSERT ON"
                       " tasks REFERENCING NEW TABLE AS changedrows FOR EACH STATEMENT EXECUTE"
                       " FUNCTION audit.log_changes()"));
    // Empties the log so that the checks after the script see only what the renewed triggers
    // write.
    conn->exec(QStringLiteral("TRUNCATE audit.logged_rows, audit.logged_actions"));
    conn->execScript(setup::readScriptFile(test::resourcePath(QStringLiteral("qelaudittrail.sql"))));
    // tgnargs is the number of arguments in the trigger definition. The insert, update and delete
    // triggers must each have four, including the insert trigger recreated above without any.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(tgnargs::text, ',') FROM pg_trigger WHERE tgrelid ="
                             " 'tasks'::regclass AND tgname LIKE 'audit_%' AND tgname <> 'audit_truncate'")),
        QStringLiteral("4,4,4"));
    sendTask();
    EXPECT_EQ(value(heavy), QStringLiteral("0"));
}

// The key of the stored passwords never reaches the log: a new database
// leaves its table out, and one audited by an earlier version loses the
// triggers and the rows they wrote when the script runs again.
TEST_F(AuditTrail, TheKeyOfTheStoredPasswordsIsNeverLogged)
{
    const QString keyRows =
        QStringLiteral("SELECT count(*) FROM audit.logged_actions a JOIN audit.logged_rows r"
                       " USING (idaction) WHERE a.table_name = 'secretkey'");
    const QString triggers =
        QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgrelid = 'secretkey'::regclass AND tgname LIKE"
                       " 'audit_%'");
    // Leaves one row behind, so it can run repeatedly. With one row present at the start, its
    // three statements touch one row each, which an audited table logs as three rows.
    auto changeKey = [this] {
        conn->exec(QStringLiteral("UPDATE secretkey SET keybytes = sha256(keybytes)"));
        conn->exec(QStringLiteral("DELETE FROM secretkey"));
        conn->exec(QStringLiteral("INSERT INTO secretkey (id, keybytes) VALUES (1, sha256('k'::bytea))"));
    };
    EXPECT_EQ(value(triggers), QStringLiteral("0"));
    changeKey();
    EXPECT_EQ(actions(), QString());

    // A database of an earlier version: the table was audited.
    conn->exec(QStringLiteral("SELECT audit.audit_table('secretkey')"));
    changeKey();
    // Proves that the table really was audited; without these rows the zero counts after the
    // script would show nothing.
    ASSERT_EQ(value(keyRows), QStringLiteral("3"));
    conn->execScript(setup::readScriptFile(test::resourcePath(QStringLiteral("qelaudittrail.sql"))));
    EXPECT_EQ(value(triggers), QStringLiteral("0"));
    EXPECT_EQ(value(keyRows), QStringLiteral("0"));
    // keyRows joins both log tables and would miss an action left without rows; actions() reads
    // logged_actions alone.
    EXPECT_EQ(actions(), QString());
    // Changing the key once more shows by effect that the triggers are gone.
    changeKey();
    EXPECT_EQ(actions(), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM audit.tableslist WHERE auditedtable = 'secretkey'")),
              QStringLiteral("0"));
}
