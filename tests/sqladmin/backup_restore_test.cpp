/*
 * Exercises the backup and restore of a PostgreSQL database from naming to replay. The first two
 * tests check pure string functions; the others use a fixture that builds a scratch database and a
 * connected TDM, then drives DatabaseBackup or the backup and restore windows. Small shell scripts
 * stand in for pg_dump where its arguments, exit code or error output matter, while the round
 * trips use real dumps or the zipped script. Results are judged by per-table digests, by the files
 * left in the start-up folder, and by the toasts, messages and questions gathered in one
 * RecordingInteraction. Answers to questions must be queued there before a restore is clicked.
 */
#include "appcore/db/Connection.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/UnattendedBackup.h"
#include "sqladmin/BackupArchive.h"
#include "sqladmin/BackupTools.h"
#include "sqladmin/DatabaseBackup.h"
#include "sqladmin/DatabaseRestore.h"
#include "sqladmin/ui/AdministrationRegistration.h"
#include "sqladmin/ui/TFBackup.h"
#include "sqladmin/ui/TFRestore.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"
#include "tests/support/TlsTestServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

using sqladmin::DatabaseBackup;
using sqladmin::DatabaseRestore;
using test::RecordingInteraction;

// The name is prefix, database and start time joined by underscores under the folder, without an
// extension; the backup run adds .backup or .zip later.
TEST(BackupNames, DefaultAndRelativeNames)
{
    // A fixed time with one-digit month, day, minute and second shows the zero padding: 2 May 2023
    // at 14:03:07 becomes 20230502140307, so names of one database sort by time.
    const QDateTime start(QDate(2023, 5, 2), QTime(14, 3, 7));
    // The folder comes with a trailing slash here and without one below; either way exactly one
    // slash stands before the file name.
    EXPECT_EQ(sqladmin::defaultBackupName(QStringLiteral("/w/"), QStringLiteral("ABC"),
                                          QStringLiteral("base1"), start),
              QStringLiteral("/w/ABC_base1_20230502140307"));
    // A missing prefix falls back to "zelmo", so the name doesn't start with a bare underscore.
    EXPECT_EQ(sqladmin::defaultBackupName(QStringLiteral("/w"), QString(), QStringLiteral("b"), start),
              QStringLiteral("/w/zelmo_b_20230502140307"));
    // The prefix names the file, never a folder.
    EXPECT_EQ(
        sqladmin::defaultBackupName(QStringLiteral("/w"), QStringLiteral("../x"), QStringLiteral("b"), start),
        QStringLiteral("/w/_x_b_20230502140307"));
    // Each separator turns into an underscore, the leading one too: /srv/share/x gives
    // _srv_share_x, and the absolute path can't replace /w.
    EXPECT_EQ(sqladmin::defaultBackupName(QStringLiteral("/w"), QStringLiteral("/srv/share/x"),
                                          QStringLiteral("b"), start),
              QStringLiteral("/w/_srv_share_x_b_20230502140307"));
    EXPECT_EQ(
        sqladmin::defaultBackupName(QStringLiteral("/w"), QStringLiteral("a/b"), QStringLiteral("b"), start),
        QStringLiteral("/w/a_b_b_20230502140307"));
    // The dots are dropped and leave an empty prefix, which is then joined as it is: "" + "_b_" +
    // time. The "zelmo" fallback applies to a prefix that was not given, not to one emptied by the
    // replacement.
    EXPECT_EQ(
        sqladmin::defaultBackupName(QStringLiteral("/w"), QStringLiteral(".."), QStringLiteral("b"), start),
        QStringLiteral("/w/_b_20230502140307"));
    // A relative name lands in the given folder; an absolute one, as in the next check, ignores
    // that folder.
    EXPECT_EQ(sqladmin::resolveBackupName(QStringLiteral("nightly"), QStringLiteral("/start/")),
              QStringLiteral("/start/nightly"));
    EXPECT_EQ(sqladmin::resolveBackupName(QStringLiteral("/abs/nightly"), QStringLiteral("/start/")),
              QStringLiteral("/abs/nightly"));
}

TEST(BackupScripts, OnlyWholeOwnerStatementsAreLeftOut)
{
    // The script mixes three statements that must go (plain, lower case with a quoted role, and
    // one preceded by a comment line) with three that must stay although they contain the same
    // words: in a trailing comment, in a dollar-quoted body and in a string literal. A filter
    // working line by line would damage the function body, whose second line looks exactly like a
    // real owner statement.
    const QString script = QStringLiteral(
        "ALTER TABLE x OWNER TO y;\n"
        "alter sequence s owner to \"Some One\";\n"
        "-- a comment\nALTER FUNCTION f() OWNER TO y;\n"
        "ALTER TABLE x ADD COLUMN c integer; -- owner to nobody\n"
        "CREATE FUNCTION g() RETURNS void LANGUAGE plpgsql AS $$ BEGIN\nALTER TABLE x OWNER TO y;\nEND $$;\n"
        "INSERT INTO t VALUES ('ALTER x OWNER TO y');\n");
    const QString kept = sqladmin::withoutOwnerStatements(script);
    EXPECT_FALSE(kept.contains(QStringLiteral("ALTER TABLE x OWNER TO y;\n\"")));
    // Matching ignores case and copes with a role name that is quoted and holds a space.
    EXPECT_FALSE(kept.contains(QStringLiteral("sequence")));
    EXPECT_FALSE(kept.contains(QStringLiteral("FUNCTION f()")));
    EXPECT_TRUE(kept.contains(QStringLiteral("ADD COLUMN c integer")));
    // The body is compared with its line breaks, so the filter must hand kept text through
    // unchanged and not merely keep its words.
    EXPECT_TRUE(kept.contains(QStringLiteral("BEGIN\nALTER TABLE x OWNER TO y;\nEND $$")));
    EXPECT_TRUE(kept.contains(QStringLiteral("VALUES ('ALTER x OWNER TO y')")));
}

// Every table of the schema but the work tables, each with a digest of its rows.
QStringList tableDigests(db::Connection &c)
{
    // quote_ident makes each name ready to be pasted into the FROM clause below, where a bound
    // parameter can't stand. The tables filtered out are those the backup also leaves out, so
    // digests taken before a backup and after its restore can be compared directly. The fixed
    // order lets two lists be compared as a whole.
    const db::ResultSet tables = c.exec(QStringLiteral(
        "SELECT quote_ident(relname) FROM pg_class WHERE relnamespace = 'public'::regnamespace "
        "AND relkind = 'r' AND relname NOT LIKE 'tmp%' AND relname <> 'debug' ORDER BY relname"));
    QStringList out;
    // Each entry reads "table count:md5". Rows are sorted by their text before hashing, so a
    // restore that stores them in another physical order gives the same digest. For an empty table
    // string_agg returns null, and null would swallow the count in the concatenation too; coalesce
    // turns it into "", giving for instance "t 0:".
    for (int r = 0; r < tables.rowCount(); ++r) {
        const QString t = tables.text(r, 0);
        out << t + QLatin1Char(' ') +
                   c.selectValue(
                        QStringLiteral("SELECT count(*) || ':' || coalesce(md5(string_agg(x::text, '|' "
                                       "ORDER BY x::text)), '') FROM %1 x")
                            .arg(t))
                       .toString();
    }
    return out;
}

// Gives each test its own scratch database, program folder and start-up folder, plus a connected
// TDM whose user interaction is recorded instead of shown. Members are destroyed in reverse order
// of declaration, so dm goes before the database it is connected to and before the folders and the
// interaction it was given; keep dm last.
class BackupTest : public ::testing::Test
{
protected:
    // The order matters: the scratch database must exist before its name goes into the arguments,
    // and values must be filled before TDM is constructed from them.
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        test::prepareTestEnvironment();
        database = std::make_unique<test::ScratchDatabase>(test::schemaTemplate());
        values = test::startupValuesFor(folder, start.path());
        dm = std::make_unique<TDM>(values, interaction);
        QStringList args = test::argumentsFor(database->name());
        // A password with a recognisable value, so that a test can look for it in the arguments
        // and the environment pg_dump receives.
        args << QStringLiteral("pwd=s3cret-pw");
        dm->DMCreate(args);
        ASSERT_TRUE(dm->isConnected());
        // Start-up may have left messages; several tests compare the whole list, so it has to hold
        // only what the backup or restore adds.
        interaction.messages.clear();
    }

    db::Connection &c() { return dm->PgConnection1(); }

    // A pg_dump in the program folder that records its arguments and
    // environment and ends with `code`.
    void stubPgDump(int code)
    {
        // One arg() call fills both places of %1, the next one the exit code. The first
        // redirection truncates the record and the second appends, so after several runs
        // recorded() shows the last one only. The script never writes the file named after -f.
        const QString record = start.filePath(QStringLiteral("record.txt"));
        folder.write(QStringLiteral("pg_dump"),
                     QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"ARG:$a\"; done > '%1'\n"
                                    "env | grep '^PG' >> '%1'\nexit %2\n")
                         .arg(record)
                         .arg(code)
                         .toUtf8());
        QFile::setPermissions(folder.filePath(QStringLiteral("pg_dump")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Gives one entry per line: arguments first, marked "ARG:", then the PG variables as
    // NAME=value. The list is empty when the stub has not run, so callers check its size before
    // indexing.
    QStringList recorded()
    {
        QFile f(start.filePath(QStringLiteral("record.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Loads the demo data, then puts a row into two work tables so that they are not empty when
    // the backup has to leave them out. A failing ASSERT here ends only this helper, not the test
    // that called it.
    void seed()
    {
        ASSERT_EQ(test::loadDemo(database->conninfo()), "");
        c().exec(QStringLiteral("INSERT INTO debug (t) VALUES ('work row')"));
        c().exec(QStringLiteral("INSERT INTO tmperrors (msg) VALUES ('work row')"));
    }

    RecordingInteraction interaction;
    test::ProgramFolder folder;
    // The start-up folder sits in a folder of its own, so that what lands
    // beside it can be told from other tests' temporary files.
    QTemporaryDir around;
    // Initialised from around, which must therefore stay declared before it.
    QTemporaryDir start{around.filePath(QStringLiteral("start-XXXXXX"))};
    std::unique_ptr<test::ScratchDatabase> database;
    StartupValues values;
    std::unique_ptr<TDM> dm;
};

// An empty name asks for the default one, built from the configured prefix, the database name and
// the time. As the time can't be foreseen, the expected file name is worked out from the recorded
// arguments.
TEST_F(BackupTest, PgDumpGetsItsArgumentsAndThePasswordOnlyInItsEnvironment)
{
    stubPgDump(0);
    c().exec(QStringLiteral("UPDATE config SET prefixbackup = 'ABC'"));
    // The window frees itself on success, so it is created on the heap and watched through a
    // QPointer, which turns null once the object is destroyed.
    QPointer<sqladmin::TFBackup> window = new sqladmin::TFBackup(*dm);
    window->show();
    ASSERT_TRUE(window->DoBackup(QString()));
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull()); // closed and freed

    const QStringList lines = recorded();
    QStringList args;
    for (const QString &l : lines)
        if (l.startsWith(QStringLiteral("ARG:")))
            args << l.mid(4);
    // Index 4 is the value of -f, after -v, -F, c and -f. Without a port the list has 17 entries,
    // with one 19.
    ASSERT_GE(args.size(), 15);
    // pg_dump writes to a temporary name beside the backup, which takes
    // the final name once the tool succeeded.
    const QString part = args[4];
    ASSERT_TRUE(part.endsWith(QStringLiteral(".part")));
    const QString file = part.left(part.lastIndexOf(QLatin1Char('.'), part.size() - 6));
    // -p is passed only when the settings carry a port, so the expected list has to follow the
    // same rule.
    QStringList port;
    if (c().settings().port > 0)
        port << QStringLiteral("-p") << QString::number(c().settings().port);
    EXPECT_TRUE(
        file.startsWith(start.path() + QStringLiteral("/ABC_") + database->name() + QLatin1Char('_')));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".backup")));
    // Comparing the complete list fixes the order as well: the three -T patterns exclude the work
    // tables and the sequences of debug, and the database name comes last.
    EXPECT_EQ(args, (QStringList{"-v", "-F", "c", "-f", part, "-U", test::pgServer().user, "-T", "tmp*", "-T",
                                 "debug", "-T", "debug_*_seq", "-Z9", "-h", test::pgServer().host}) +
                        port + QStringList{database->name()});
    EXPECT_FALSE(args.join(' ').contains(QStringLiteral("s3cret-pw")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PGPASSWORD=s3cret-pw")));
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(interaction.toasts[0].title, QStringLiteral("Sauvegarde effectuée"));
    EXPECT_EQ(interaction.toasts[0].text, file);
    EXPECT_TRUE(interaction.messages.isEmpty());
    // The stub wrote nothing to the -f file, yet the final name exists: the backup creates the
    // temporary file itself before renaming it, and with it decides who may read it.
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// Any user may change the prefix in the configuration: it names the file,
// never its folder, which stays the start-up folder.
TEST_F(BackupTest, ThePrefixIsCleanedAsAFileNameAndTheBackupStaysInTheStartupFolder)
{
    // This stub skips its arguments up to -f and writes to the one after it, so a real file turns
    // up wherever the backup chose to put it.
    folder.write(QStringLiteral("pg_dump"), "#!/bin/sh\n"
                                            "while [ \"$1\" != -f ]; do shift; done\n"
                                            "echo dump > \"$2\"\n");
    QFile::setPermissions(folder.filePath(QStringLiteral("pg_dump")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir startDir(start.path());
    QDir parent(start.path());
    ASSERT_TRUE(parent.cdUp());
    // The parent is the fixture's surrounding folder. A prefix that escaped upwards would add an
    // entry here, which the comparison at the end of the test would show.
    const QStringList before = parent.entryList(QDir::Files | QDir::Hidden);
    // The cleaned form includes the underscore that joins the prefix to the database name: "../x"
    // becomes "_x", then "_x_" before the name.
    const struct {
        const char *prefix;
        const char *cleaned;
    } cases[] = {{"../x", "_x_"}, {"/srv/share/x", "_srv_share_x_"}, {"a/b", "a_b_"}};
    for (const auto &k : cases) {
        c().exec(QStringLiteral("UPDATE config SET prefixbackup = :p"),
                 {{QStringLiteral("p"), Variant(QString::fromUtf8(k.prefix))}});
        DatabaseBackup backup(*dm);
        QString file;
        ASSERT_TRUE(backup.run(QString(), &file))
            << k.prefix << interaction.messages.join('\n').toStdString();
        const QFileInfo written(file);
        EXPECT_EQ(written.absolutePath(), startDir.absolutePath()) << k.prefix;
        EXPECT_TRUE(written.fileName().startsWith(QString::fromUtf8(k.cleaned) + database->name() + u'_'))
            << k.prefix << " " << file.toStdString();
        EXPECT_TRUE(written.exists()) << k.prefix;
    }
    // One backup per case and nothing else: no temporary file stays behind, and the three cleaned
    // prefixes differ, so no case overwrites another even within the same second.
    EXPECT_EQ(startDir.entryList(QDir::Files | QDir::Hidden).size(), 3);
    EXPECT_EQ(parent.entryList(QDir::Files | QDir::Hidden), before);
}

// Covers one failure on both ways in: the window reports it to the user as a message, the
// unattended run only through its result and the standard error output.
TEST_F(BackupTest, AFailedPgDumpIsNoSuccessAndTheUnattendedRunSaysSo)
{
    // Makes the backup reachable through runUnattendedBackup, which is called below with nothing
    // but a name.
    sqladmin::registerAdministration(*dm);
    stubPgDump(3);
    sqladmin::TFBackup *window = new sqladmin::TFBackup(*dm);
    EXPECT_FALSE(window->DoBackup(QStringLiteral("nightly")));
    EXPECT_EQ(interaction.messages,
              QStringList{QStringLiteral(
                  "Il semble qu'une erreur se soit produite pendant la sauvegarde : résultat = 3")});
    EXPECT_TRUE(interaction.toasts.empty());
    const QStringList args = recorded();
    ASSERT_GE(args.size(), 5);
    // The entries still carry the "ARG:" mark here. The relative name was resolved against the
    // start-up folder and given its extension before the temporary suffix.
    EXPECT_TRUE(
        args[4].startsWith(QStringLiteral("ARG:") + start.filePath(QStringLiteral("nightly.backup."))));
    // The stub's own record is the only file left, so the failed run removed its temporary file.
    EXPECT_EQ(QDir(start.path()).entryList(QDir::Files), QStringList{QStringLiteral("record.txt")});

    // backup= : the same failure gives false (exit code 1), then success gives true.
    interaction.messages.clear();
    EXPECT_FALSE(runUnattendedBackup(QStringLiteral("nightly")));
    EXPECT_TRUE(interaction.messages.isEmpty()); // went to the standard error output
    stubPgDump(0);
    EXPECT_TRUE(runUnattendedBackup(QStringLiteral("nightly")));
    // Empties the registration, which is global and would otherwise outlast this test and its dm.
    registerUnattendedBackup({});
}

// Owner read and write, nothing for the group or the others.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
QFileDevice::Permissions permissionsOf(const QString &file)
{
    // ReadUser/WriteUser repeat the owner's bits for the current user; only
    // the owner, group and other bits tell who may read.
    return QFile::permissions(file) &
           (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

// A pg_dump that fails as one does on a full disk: part of the archive
// written, the reason on its error output, exit code 1.
TEST_F(BackupTest, ACutDumpLeavesNoFileAndTheMessageSaysWhy)
{
    // A complete backup under the very name the failing run asks for. Writing straight to the
    // final name would destroy it, which is why the dump goes to a temporary file first.
    const QString previous = start.filePath(QStringLiteral("nightly.backup"));
    {
        QFile f(previous);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier complete backup");
    }
    // Writes 64 KiB before failing, so there is a partial file to remove, and prints a progress
    // line before the error so that the choice of line for the message can be seen.
    folder.write(QStringLiteral("pg_dump"),
                 "#!/bin/sh\n"
                 "while [ \"$1\" != -f ]; do shift; done\n"
                 "head -c 65536 /dev/zero > \"$2\"\n"
                 "echo 'pg_dump: reading tables' >&2\n"
                 "echo 'pg_dump: error: could not write to output file: No space left on device' >&2\n"
                 "exit 1\n");
    QFile::setPermissions(folder.filePath(QStringLiteral("pg_dump")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DatabaseBackup backup(*dm);
    EXPECT_FALSE(backup.run(QStringLiteral("nightly")));
    // The message joins the exit code with the error line; the "reading tables" progress line is
    // left out.
    EXPECT_EQ(interaction.messages,
              QStringList{QStringLiteral("Il semble qu'une erreur se soit produite pendant la sauvegarde : "
                                         "résultat = 1\npg_dump: error: could not write to output file: No "
                                         "space left on device")});
    EXPECT_TRUE(interaction.toasts.empty());
    // The cut archive is gone and the earlier backup of that name is whole.
    EXPECT_EQ(QDir(start.path()).entryList(QDir::Files), QStringList{QStringLiteral("nightly.backup")});
    QFile f(previous);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("an earlier complete backup"));
}

// The real pg_dump on a disk too small for the dump, when this machine lets
// the test mount one.
TEST_F(BackupTest, RealPgDumpOnAFullDiskLeavesNoFile)
{
    QTemporaryDir mountPoint;
    QProcess mount;
    // 16 KiB is far less than the dump of the demo data needs. Mounting usually takes special
    // rights, so a refusal skips the test instead of failing it.
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=16k"), QStringLiteral("tmpfs"), mountPoint.path()});
    if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Unmounts on every way out of the test, failed assertions included. Being declared after
    // mountPoint, it is destroyed first, so the folder is no longer a mount point when
    // QTemporaryDir removes it.
    struct Unmount {
        QString path;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
    } unmount{mountPoint.path()};
    seed();
    DatabaseBackup backup(*dm);
    // The absolute path bypasses the start-up folder and puts both the temporary and the final
    // file on the small disk.
    EXPECT_FALSE(backup.run(QDir(mountPoint.path()).filePath(QStringLiteral("full"))));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("No space left on device")))
        << interaction.messages[0].toStdString();
    EXPECT_TRUE(QDir(mountPoint.path()).entryList(QDir::Files).isEmpty());
}

// A full round trip through a second database, followed by a damaged archive against the same
// target. Rows are compared by digest and the schema by catalogue snapshot.
TEST_F(BackupTest, RealPgDumpRestoresIntoAFreshDatabase)
{
    seed();
    DatabaseBackup backup(*dm);
    QString file;
    ASSERT_TRUE(backup.run(QStringLiteral("real"), &file)) << interaction.messages.join('\n').toStdString();
    ASSERT_TRUE(file.endsWith(QStringLiteral(".backup")));
    EXPECT_EQ(permissionsOf(file), kOwnerOnly);
    EXPECT_EQ(QDir(start.path()).entryList(QDir::Files), QStringList{QStringLiteral("real.backup")});

    QProcess list;
    // --list prints the archive's table of contents without needing a database. The tool is looked
    // up for the server's version.
    list.start(sqladmin::findPgTool(QStringLiteral("pg_restore"), QString(), c().serverVersion()),
               {QStringLiteral("--list"), file});
    ASSERT_TRUE(list.waitForFinished(60000));
    const QString contents = QString::fromUtf8(list.readAllStandardOutput());
    EXPECT_TRUE(contents.contains(QStringLiteral("TABLE DATA public titres")));
    // No space follows "tmp", so the check covers each table whose name starts that way; "debug"
    // in the next check is closed by a space and means that one name.
    EXPECT_FALSE(contents.contains(QStringLiteral(" public tmp")));
    EXPECT_FALSE(contents.contains(QStringLiteral(" public debug ")));

    const QStringList digests = tableDigests(c());
    // The target: a database of its own, already holding the schema as the
    // program builds it at start-up.
    test::ScratchDatabase target(test::schemaTemplate());
    StartupValues targetValues = test::startupValuesFor(folder, start.path());
    TDM targetDm(targetValues, interaction);
    targetDm.DMCreate(test::argumentsFor(target.name()));
    ASSERT_TRUE(targetDm.isConnected());
    const QStringList snapshotBefore = test::catalogueSnapshot(target.conninfo());

    interaction.answers = {Answer::Yes};
    sqladmin::TFRestore window(targetDm);
    // The window lives on the stack; with the attribute left on, closing it would delete an object
    // that was not allocated with new.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.EBackupFile()->setText(file);
    window.BRestoreClick();
    EXPECT_EQ(interaction.questions.size(), 1);
    EXPECT_TRUE(interaction.questions[0].startsWith(QStringLiteral("ATTENTION\r\nVous vous apprêtez")));
    EXPECT_EQ(window.LStatus()->text(), QStringLiteral("Terminé"));
    ASSERT_FALSE(interaction.toasts.empty());
    EXPECT_EQ(interaction.toasts.back().text, QStringLiteral("Restauration effectuée"));
    EXPECT_EQ(tableDigests(targetDm.PgConnection1()), digests);
    EXPECT_EQ(test::catalogueSnapshot(target.conninfo()), snapshotBefore);
    // The restore replaces the tables the program holds open, so they must be open again
    // afterwards for the program to go on working.
    EXPECT_TRUE(targetDm.globalTables().isOpen());

    // A damaged archive is refused before anything is dropped.
    const QString corrupt = start.filePath(QStringLiteral("corrupt.backup"));
    QFile::copy(file, corrupt);
    // Cut short: the table of contents reads, the data does not.
    ASSERT_TRUE(QFile::resize(corrupt, QFileInfo(file).size() * 6 / 10));
    // Makes the target differ from the archive. Without this change, a restore that wrongly went
    // through could leave the same digests as one that did nothing.
    targetDm.PgConnection1().exec(QStringLiteral("UPDATE config SET prefixbackup = 'kept'"));
    const QStringList before = tableDigests(targetDm.PgConnection1());
    interaction.answers = {Answer::Yes};
    interaction.messages.clear();
    // Toasts of the first restore are still in the list, so the check is that the count stays the
    // same, not that it is zero.
    const size_t toasts = interaction.toasts.size();
    window.EBackupFile()->setText(corrupt);
    window.BRestoreClick();
    EXPECT_EQ(interaction.toasts.size(), toasts);
    EXPECT_FALSE(interaction.messages.isEmpty()) << window.LStatus()->text().toStdString();
    // The window no longer shows the end of the first restore.
    EXPECT_EQ(window.LStatus()->text(), QStringLiteral("Échec de la restauration"));
    EXPECT_EQ(tableDigests(targetDm.PgConnection1()), before);
}

// Covers the fallback without PostgreSQL's tools: the backup writes an SQL script, zips it as
// "backup.sql", and the restore replays it over the connection.
TEST_F(BackupTest, WithoutPgDumpTheZippedScriptRestoresTheSameRows)
{
    seed();
    DatabaseBackup backup(*dm);
    // An empty path means no pg_dump is available, which selects the script and the .zip
    // extension.
    backup.setPgDumpPath(QString());
    QString file;
    ASSERT_TRUE(backup.run(QStringLiteral("nightly"), &file));
    EXPECT_EQ(file, start.filePath(QStringLiteral("nightly.zip")));
    EXPECT_EQ(permissionsOf(file), kOwnerOnly);
    EXPECT_EQ(QDir(start.path()).entryList(QDir::Files), QStringList{QStringLiteral("nightly.zip")});
    // The script is only an intermediate; left in either folder it would be an unzipped copy of
    // the data.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("backup.sql"))));
    EXPECT_FALSE(QFile::exists(start.filePath(QStringLiteral("backup.sql"))));
    const QStringList digests = tableDigests(c());

    // Change the database, then restore the zip into it.
    c().exec(QStringLiteral("DELETE FROM titres WHERE idtitre IN (SELECT idtitre FROM titres LIMIT 3)"));
    c().exec(QStringLiteral("UPDATE config SET prefixbackup = 'changed'"));
    // Guards the test itself: if the changes above had no effect, the comparison after the restore
    // would prove nothing.
    ASSERT_NE(tableDigests(c()), digests);

    interaction.answers = {Answer::Yes};
    sqladmin::TFRestore window(*dm);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.EBackupFile()->setText(file);
    window.BRestoreClick();
    // Replay errors are written to this memo, so empty text means that each statement went
    // through.
    EXPECT_EQ(window.m()->toPlainText(), QString());
    EXPECT_EQ(tableDigests(c()), digests);
    EXPECT_EQ(interaction.toasts.back().text, QStringLiteral("Restauration effectuée"));
    // Sequences are back where they stood.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM titres WHERE idtitre > "
                                             "(SELECT last_value FROM titres_idtitre_seq)"))
                  .toInt64(),
              0);

    // An archive without "backup.sql" is refused, whatever lies around.
    folder.write(QStringLiteral("backup.sql"), "DELETE FROM titres;");
    const QString other = start.filePath(QStringLiteral("other.zip"));
    sqladmin::writeSingleEntryZip(other, QStringLiteral("notes.txt"),
                                  folder.filePath(QStringLiteral("backup.sql")));
    interaction.answers = {Answer::Yes};
    window.EBackupFile()->setText(other);
    // The missing entry surfaces as an exception from the click itself, unlike the damaged dump,
    // which ends in a message.
    EXPECT_THROW(window.BRestoreClick(), std::runtime_error);
    EXPECT_EQ(tableDigests(c()), digests);
    EXPECT_TRUE(dm->globalTables().isOpen());
}

// A replay goes on after a failing statement and reports the errors at the end, instead of
// stopping at the first one.
TEST_F(BackupTest, ReplayErrorsAreListedAndCounted)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("s.sql"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five statements, one expected error. The insert into nosuchtable fails; the owner change
    // names a missing role and would be a second error if it were not left out before the replay.
    // The last insert shows that the replay continued.
    f.write("CREATE TABLE zz (n text);\nINSERT INTO zz VALUES ('Un');\nINSERT INTO nosuchtable VALUES (1);\n"
            "ALTER TABLE zz OWNER TO nosuchrole;\nINSERT INTO zz VALUES ('Deux');\n");
    f.close();
    const QString zip = start.filePath(QStringLiteral("s.zip"));
    sqladmin::writeSingleEntryZip(zip, QStringLiteral("backup.sql"), script);
    interaction.answers = {Answer::Yes};
    sqladmin::TFRestore window(*dm);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.EBackupFile()->setText(zip);
    window.BRestoreClick();
    const QStringList memo = window.m()->toPlainText().split(QLatin1Char('\n'));
    // One line for the failed statement and one for the total.
    ASSERT_EQ(memo.size(), 2) << memo.join('\n').toStdString();
    EXPECT_TRUE(memo[0].contains(QStringLiteral("nosuchtable")));
    EXPECT_EQ(memo[1], QStringLiteral("Restauration terminée avec 1 erreur(s)"));
    // "Un" from before the error and "Deux" from after it: the failure neither undid the earlier
    // row nor blocked the later one.
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM zz")).toInt64(), 2);
    // The notice and the status name the errors: no "Restauration effectuée".
    ASSERT_FALSE(interaction.toasts.empty());
    EXPECT_EQ(interaction.toasts.back().text, QStringLiteral("Restauration terminée avec 1 erreur(s)"));
    EXPECT_EQ(window.LStatus()->text(), QStringLiteral("Terminé avec 1 erreur(s)"));

    // Anything but Yes to the warning changes nothing.
    interaction.answers = {Answer::Cancel};
    window.BRestoreClick();
    EXPECT_EQ(c().selectValue(QStringLiteral("SELECT count(*) FROM zz")).toInt64(), 2);
}

// pg_dump opens a connection of its own, so the TLS settings of the program's connection, pass
// phrase included, have to reach it as well.
TEST_F(BackupTest, BackupOverTlsWithAPassPhraseKey)
{
    test::TlsTestServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // Starts from a copy of the current settings and replaces what differs. The password is
    // cleared, so the client certificate and its key have to do the identification.
    db::ConnectionSettings tls = c().settings();
    tls.host = QStringLiteral("localhost");
    tls.port = server.port();
    tls.database = QStringLiteral("postgres");
    tls.user = QStringLiteral("postgres");
    tls.password.clear();
    tls.sslMode = QStringLiteral("verify-ca");
    tls.sslRootCert = server.caFile();
    tls.sslCert = server.clientCertFile();
    tls.sslKey = server.clientKeyFile();
    tls.sslPassword = test::TlsTestServer::keyPassPhrase();
    // The settings are exchanged while the connection is closed and take effect with the next
    // connect; the backup then reads them from this connection.
    c().disconnect();
    c().setSettings(tls);
    c().connect();
    ASSERT_TRUE(c().isOpen());

    DatabaseBackup backup(*dm);
    QString file;
    ASSERT_TRUE(backup.run(QStringLiteral("overtls"), &file))
        << interaction.messages.join('\n').toStdString();
    EXPECT_GT(QFileInfo(file).size(), 0);
    // The private service file that carried the pass phrase is gone.
    {
        // Builds the tool environment directly from the same settings, because the one used inside
        // run() can't be reached from here. The block bounds its life: the service file exists
        // while env does and is removed with it.
        sqladmin::PgToolEnvironment env(tls);
        const QString service = env.variables().value(QStringLiteral("PGSERVICEFILE"));
        ASSERT_TRUE(QFile::exists(service));
        EXPECT_EQ(QFile::permissions(service) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        EXPECT_EQ(env.variables().value(QStringLiteral("PGSSLROOTCERT")), server.caFile());
        EXPECT_EQ(env.variables().value(QStringLiteral("PGSSLMODE")), QStringLiteral("verify-ca"));
        // Carries the path out of the block, so that the file's absence can be checked once env is
        // destroyed.
        file = service;
    }
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
} // namespace zelmo
