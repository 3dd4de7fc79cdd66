// The shell scripts that start a local server and load the demo data work
// from a checkout whose path holds a blank.
#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Goes one level up from the resource folder. cleanPath resolves the ".." in the text of the path,
// without looking at the disk.
QString sourceRoot()
{
    return QDir::cleanPath(test::resourcePath(QString()) + QStringLiteral("/.."));
}

// Copies the files of the checkout named by `paths` below `target`.
bool copyFromCheckout(const QString &target, const QStringList &paths)
{
    const QDir root(sourceRoot());
    for (const QString &path : paths) {
        const QString to = QDir(target).filePath(path);
        // QFile::copy neither creates folders nor overwrites an existing file, so the parent
        // folder is made first. The first failure ends the copying and leaves the earlier files in
        // place.
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(root.filePath(path), to))
            return false;
        // The copy gets the permission bits of its source, such as the execute bit of a script.
        QFile::setPermissions(to, QFile::permissions(root.filePath(path)));
    }
    return true;
}

struct ScriptRun {
    // Stays -1 unless the process ended by itself, so a crash cannot be taken for the success code
    // 0.
    int exitCode = -1;
    QString output;
};

// The arguments travel as a list, not as one command line, so a path with a blank reaches bash as
// a single argument without any quoting on this side.
ScriptRun runBash(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Error output is joined with normal output, so the text a failing test prints also holds what
    // the script's tools complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("bash"), arguments);
    // Waits up to three minutes, as the scripts may create and start a whole server.
    process.waitForFinished(180'000);
    ScriptRun run;
    // After a crash exitCode() has no meaning, so the crash is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

// A folder with a blank in its name that the server's account can reach
// when the tests run as root.
QString folderWithABlank(const QTemporaryDir &base, const QString &name)
{
    // QTemporaryDir makes its folder accessible to the owner alone. Read and traverse rights for
    // group and others let another account get to what lies below it. The named folder itself is
    // not created here, only its path is returned.
    QFile::setPermissions(base.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    return QDir(base.path()).filePath(name);
}

} // namespace

TEST(DeveloperScripts, ClusterStartsInAFolderWithABlank)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString cluster = folderWithABlank(base, QStringLiteral("local pg"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PG_BINDIR is overridden only when the test variable holds something; otherwise the inherited
    // environment stays as it is.
    if (!qEnvironmentVariableIsEmpty("ZELMO_PG_BINDIR"))
        environment.insert(QStringLiteral("PG_BINDIR"), qEnvironmentVariable("ZELMO_PG_BINDIR"));
    // With "bash -c" the first argument after the command text becomes $0 and the next one $1:
    // here the script to source and the cluster folder. Exit code 1 means the cluster could not be
    // created, 2 that it did not start. The status of psql is saved before the server is stopped,
    // because the stop would otherwise replace it.
    const ScriptRun run =
        runBash({QStringLiteral("-c"),
                 QStringLiteral(". \"$0\"; pg_init_cluster \"$1\" || exit 1; port=$(pg_free_port); "
                                "pg_start_cluster \"$1\" \"$port\" || exit 2; "
                                "psql -X -h 127.0.0.1 -p \"$port\" -U postgres -d postgres -tAc "
                                "'SELECT 40 + 2'; status=$?; pg_stop_cluster \"$1\"; exit $status"),
                 QDir(sourceRoot()).filePath(QStringLiteral("scripts/pg-cluster.sh")), cluster},
                environment);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // The server does the sum, so the 42 shows that a query was answered and not just that the
    // shell commands returned 0.
    EXPECT_TRUE(run.output.contains(QStringLiteral("42"))) << run.output.toStdString();
}

TEST(DeveloperScripts, DemoLoadsFromACheckoutWithABlank)
{
    ZELMO_REQUIRE_PG();
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString checkout = folderWithABlank(base, QStringLiteral("zelmo checkout"));
    // These are the files the demo script has to work with in the copied checkout. If it starts to
    // read another resource, that file must be added here as well.
    ASSERT_TRUE(copyFromCheckout(
        checkout,
        {QStringLiteral("scripts/load-demo.sh"), QStringLiteral("resources/qelCommonFunctions.sql"),
         QStringLiteral("resources/sql-functions.sql"), QStringLiteral("resources/upgradedb-zelmo.sql"),
         QStringLiteral("resources/qelaudittrail.sql"), QStringLiteral("resources/decomptes-1.0.sql"),
         QStringLiteral("resources/decomptes-new.sql"), QStringLiteral("tests/fixtures/demo/demo.sql")}));
    test::ScratchDatabase database;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PGPORT is the variable PostgreSQL's client tools read for the port, so the script reaches
    // the test server without a port argument.
    environment.insert(QStringLiteral("PGPORT"), QString::number(test::pgServer().port));
    const ScriptRun run = runBash(
        {QDir(checkout).filePath(QStringLiteral("scripts/load-demo.sh")), database.name()}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    // Reads the result back through the program's own connection class, independently of what the
    // script printed.
    db::Connection connection(test::programSettings(database.name()));
    connection.connect();
    EXPECT_GE(connection.selectValue(QStringLiteral("SELECT count(*) FROM artists")).toInt(), 5);
}
