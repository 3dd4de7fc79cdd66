// The sales import from statement file to committed `ventes` (pre-import,
// adjustments, validation, with `ventes` under audit as start-up leaves it)
// against a floor measured in the same run: the import engine alone over the
// same file plus a plain COPY of the same lines into an empty table LIKE
// ventes. Prints both times, their ratio and the peak memory of a run.
//
//   bench_sales_import [statement.csv [definition]]
//     default: ../shared/bench's sales_1m.csv (make it with gen_sales.py) in
//     ZELMO_BENCH_DATA, and the shipped "digital-statement-csv" definition
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   goal: within 2 times the floor (best of three runs each)
//
//   bench_sales_import --peak FILE DEFINITION prints only the peak memory of
//   one import, in a process of its own (the parent compares two sizes).

#include "appcore/db/Connection.h"
#include "appcore/db/CopyIn.h"
#include "appcore/db/ParameterBinding.h"
#include "appcore/setup/SqlScriptRunner.h"
#include "bench/DatabaseBenchSupport.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/script/ImportScriptCompiler.h"
#include "salesimports/SalesImportBatch.h"
#include "salesimports/SalesLineColumns.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

using namespace zelmo;

namespace
{

const QString kDatabase = QStringLiteral("zelmo_bench_sales");

db::ConnectionSettings settings(const QString &database)
{
    return bench::benchSettings(database, QStringLiteral("bench_sales_import"));
}

// The schema as start-up leaves it: set-up scripts, then every table but the
// work tables under audit.
void createDatabase()
{
    db::Connection admin(settings(QStringLiteral("postgres")));
    admin.connect();
    admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS ") + kDatabase);
    admin.execScript(QStringLiteral("CREATE DATABASE ") + kDatabase);
    db::Connection conn(settings(kDatabase));
    conn.connect();
    conn.exec(QStringLiteral("SELECT set_config('myvars.schema', 'public', false)"));
    conn.exec(QStringLiteral("BEGIN"));
    setup::SqlScriptRunner runner(conn);
    for (const char *file :
         {"qelCommonFunctions.sql", "sql-functions.sql", "upgradedb-zelmo.sql", "qelaudittrail.sql"}) {
        const setup::ScriptRunResult r =
            runner.runFile(QDir(bench::resourcesDir()).filePath(QLatin1String(file)));
        if (!r.ok())
            throw std::runtime_error(
                QStringLiteral("%1: %2").arg(QLatin1String(file), r.lastError).toStdString());
    }
    conn.execScript(QStringLiteral(
        "SELECT upgradedb(); SELECT addaudittrailsupport(); "
        "SELECT audit.audit_table(tablename) FROM (SELECT tablename FROM pg_tables WHERE schemaname = "
        "'public' "
        "AND tablename NOT IN ('debug', 'pays', 'sprd') AND tablename NOT LIKE 'tmp%' "
        "EXCEPT SELECT auditedtable FROM audit.tableslist) t; "
        "INSERT INTO distributeurs (iddistributeur, nom, signature) VALUES (1, 'Bench', 'BEN'); COMMIT"));
}

// The process's own high-water mark: getrusage's figure would keep the
// parent's, inherited through fork.
long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double importSeconds(db::Connection &conn, const QString &file, const QString &definition, qint64 *lines)
{
    conn.execScript(
        QStringLiteral("TRUNCATE ventes, imports; TRUNCATE audit.logged_rows, audit.logged_actions"));
    salesimports::SalesImportBatchSettings s;
    s.iddistributeur = 1;
    s.definitionFile = definition;
    s.files = {file};
    QElapsedTimer t;
    t.start();
    const auto created = salesimports::RunSalesImportBatch(conn, s);
    const double seconds = t.elapsed() / 1000.0;
    *lines = created.empty() ? 0 : created.front().lines;
    return seconds;
}

// The engine alone over the file, records handed to a host that keeps nothing.
double engineSeconds(const QString &file, const QString &definition)
{
    importengine::installImportScriptCompiler();
    importengine::TImporter imp;
    importengine::SalesRecordDeclaration sales(imp);
    imp.LoadFilter(definition);
    imp.AddFileName(file);
    QElapsedTimer t;
    t.start();
    imp.DoImport(
        false, -1, nullptr, nullptr, [](importengine::TImporter *, importengine::TImpZone *) {}, nullptr,
        nullptr);
    return t.elapsed() / 1000.0;
}

// A plain COPY of the imported lines into an empty table LIKE ventes.
double copySeconds(db::Connection &conn)
{
    const QStringList columns = salesimports::salesLineColumnNames();
    QByteArray text;
    qint64 rows = 0;
    conn.forEachRow(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(" FROM ventes"),
                    {}, [&](const db::ResultSet &row) {
                        for (int c = 0; c < columns.size(); ++c) {
                            if (c > 0)
                                text += '\t';
                            db::appendCopyField(text, row.value(0, c));
                        }
                        text += '\n';
                        ++rows;
                        return true;
                    });
    conn.execScript(QStringLiteral(
        "DROP TABLE IF EXISTS floorcopy; CREATE TABLE floorcopy (LIKE ventes INCLUDING DEFAULTS)"));
    QElapsedTimer t;
    t.start();
    db::CopyIn copy(conn, QStringLiteral("floorcopy"), columns);
    copy.writeEncodedRows(text.constData(), text.size(), rows);
    copy.finish();
    return t.elapsed() / 1000.0;
}

long childPeak(const QString &file, const QString &definition)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), file, definition});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString defaultDefinition =
        QDir(bench::resourcesDir())
            .filePath(QStringLiteral("Filters/digital-statement-csv.zelmosalesfilter"));
    try {
        if (args.value(0) == QLatin1String("--peak")) {
            db::Connection conn(settings(kDatabase));
            conn.connect();
            qint64 lines = 0;
            importSeconds(conn, args.value(1), args.value(2), &lines);
            std::printf("%ld\n", peakKilobytes());
            return 0;
        }
        const QString data = qEnvironmentVariable("ZELMO_BENCH_DATA", QStringLiteral("sales-data"));
        const QString file = args.value(0, QDir(data).filePath(QStringLiteral("sales_1m.csv")));
        const QString definition = args.value(1, defaultDefinition);
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "%s: not found (gen_sales.py --out DIR, then ZELMO_BENCH_DATA=DIR)\n",
                         qPrintable(file));
            return 2;
        }
        createDatabase();
        db::Connection conn(settings(kDatabase));
        conn.connect();
        double best = 1e9, floorEngine = 1e9, floorCopy = 1e9;
        qint64 lines = 0;
        for (int run = 0; run < 3; ++run) {
            best = std::min(best, importSeconds(conn, file, definition, &lines));
            floorEngine = std::min(floorEngine, engineSeconds(file, definition));
            floorCopy = std::min(floorCopy, copySeconds(conn));
        }
        const double floor = floorEngine + floorCopy;
        std::printf("lines            %lld\n", static_cast<long long>(lines));
        std::printf("import           %.2f s (%.2f s per million lines)\n", best,
                    best * 1e6 / std::max<qint64>(lines, 1));
        std::printf("floor            %.2f s (engine %.2f s + COPY %.2f s)\n", floor, floorEngine, floorCopy);
        std::printf("ratio            %.2f against the floor of %.2f s (goal: 2 or less)\n", best / floor,
                    floor);
        const QString small = QFileInfo(file).dir().filePath(QStringLiteral("sales_100k.csv"));
        if (QFileInfo::exists(small) && small != file) {
            const long peakSmall = childPeak(small, definition);
            const long peakLarge = childPeak(file, definition);
            std::printf("peak memory      %ld MB at %s, %ld MB at %s\n", peakSmall / 1024,
                        qPrintable(QFileInfo(small).fileName()), peakLarge / 1024,
                        qPrintable(QFileInfo(file).fileName()));
        }
        return best / floor <= 2 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
