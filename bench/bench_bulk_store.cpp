// Stores a 500 000-row CSV the way the bulk importer does (read the file,
// build one JSON object per row, keep the rows aside, one COPY into
// `bulkdata` with its `imports` row, COMMIT) and compares it with the floor:
// a plain COPY of the same JSON lines, built beforehand, with the same
// imports row in the same kind of transaction. Best of three runs each, first
// with `bulkdata` outside the audit trail (the server's share is smallest
// there), then under it, as the start-up leaves every table.
//
//   scripts/with-test-pg.sh build/bench/bench_bulk_store [rows]   (default 500000)
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   resources: ZELMO_RESOURCES_DIR, else the program folder beside this one
//   goal: the bulk import within 2 times the plain COPY

#include "appcore/bulkimport/BulkImportStore.h"
#include "appcore/db/Connection.h"
#include "appcore/db/CopyIn.h"
#include "appcore/db/TransactionGuard.h"
#include "bench/DatabaseBenchSupport.h"
#include "importengine/bulkimport/BulkImportRun.h"
#include "importengine/bulkimport/BulkSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace zelmo;

namespace
{

constexpr int kRuns = 3;
const QString kDatabase = QStringLiteral("zelmo_bench_bulk");

// A distributor's statement: codes, texts with accents, a quoted title
// holding the delimiter now and then, amounts with a decimal comma.
void writeStatement(const QString &path, int rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(f.errorString().toStdString());
    QByteArray block = "ISRC;UPC;Titre;Artiste;Pays;Quantité;Montant;Date\n";
    for (int i = 1; i <= rows; ++i) {
        block += QStringLiteral("FRQEL21%1;37601234%2;%3;Artiste n°%4;FR;%5;%6,%7;2024-%8-15\n")
                     .arg(i % 37000, 5, 10, QLatin1Char('0'))
                     .arg(i % 9000, 5, 10, QLatin1Char('0'))
                     .arg(i % 50 == 0 ? QStringLiteral("\"Titre; édition %1\"").arg(i % 37000)
                                      : QStringLiteral("Titre été %1").arg(i % 37000))
                     .arg(i % 3000)
                     .arg(i % 5 + 1)
                     .arg(i % 10)
                     .arg(i % 10000, 4, 10, QLatin1Char('0'))
                     .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                     .toUtf8();
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 500000;
    try {
        db::Connection admin(
            bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_bulk_store")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_bulk_store")));
        conn.connect();
        bench::createProgramSchema(conn);

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("statement.csv"));
        writeStatement(csv, rows);

        // The floor's lines: the very JSON the import sends, built beforehand.
        std::vector<QString> lines;
        lines.reserve(size_t(rows));
        {
            bulk::BulkSource source(csv, {});
            bulk::RunBulkImport(nullptr, csv, source, 1, {},
                                {[](QObject *, const QString &, const QString &) {},
                                 [&](QObject *, int, const QString &json) { lines.push_back(json); },
                                 [](QObject *, bool) {}});
        }

        const auto plainCopy = [&] {
            db::TransactionGuard transaction(conn);
            const Variant id = conn.selectValue(
                QStringLiteral("INSERT INTO imports (type,filename,tabname) values ('BulkImport',:f,'') "
                               "RETURNING idimport"),
                {{QStringLiteral("f"), csv}});
            db::CopyIn copy(
                conn, QStringLiteral("bulkdata"),
                {QStringLiteral("idimport"), QStringLiteral("rownumber"), QStringLiteral("data")});
            std::vector<Variant> row(3);
            row[0] = id;
            int n = 0;
            for (const QString &line : lines) {
                row[1] = Variant(++n);
                row[2] = Variant(line);
                copy.writeRow(row);
            }
            copy.finish();
            transaction.commit();
        };
        int sent = 0;
        const auto bulkImport = [&] {
            bulkimport::BulkImportStore store(conn);
            bulk::BulkSource source(csv, {});
            sent = bulk::RunBulkImport(
                nullptr, csv, source, 1, {},
                {[&](QObject *, const QString &f, const QString &t) { store.start(f, t); },
                 [&](QObject *, int n, const QString &json) { store.post(n, json); },
                 [&](QObject *, bool ok) { store.stop(ok); }});
        };

        std::printf("rows: %d (file %.1f MB)\n", rows, QFileInfo(csv).size() / 1e6);
        bool allStored = true;
        for (const bool audited : {false, true}) {
            if (audited)
                conn.exec(QStringLiteral("SELECT audit.audit_table('bulkdata')"));
            const auto emptyTables = [&] {
                conn.exec(QStringLiteral(
                    "TRUNCATE bulkdata, imports, audit.logged_actions, audit.logged_rows; CHECKPOINT"));
            };
            const double plain = bench::bestOf(kRuns, emptyTables, plainCopy);
            const double bulk = bench::bestOf(kRuns, emptyTables, bulkImport);
            const qint64 stored = conn.selectValue(QStringLiteral("SELECT count(*) FROM bulkdata")).toInt64();
            allStored = allStored && stored == rows && sent == rows;
            std::printf("%s (rows sent %d, stored %lld)\n",
                        audited ? "bulkdata under the audit trail" : "bulkdata without audit", sent,
                        static_cast<long long>(stored));
            std::printf("  plain COPY of the JSON lines (floor): %.3f s\n", plain);
            std::printf("  bulk import of the CSV:               %.3f s\n", bulk);
            std::printf("  ratio: %.2f (goal: at most 2.00)\n", bulk / plain);
        }

        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return allStored ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_bulk_store: %s\n", e.what());
        return 1;
    }
}
