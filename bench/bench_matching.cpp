// The matching of a million-line import, with `ventes` under audit as
// start-up leaves it, against floors measured in the same run on the same
// lines and state:
//   automatic matching (release and title steps) against one hash-join
//   UPDATE ventes ... FROM codes on the ISRC;
//   create mode on an empty catalogue (titles and releases) against one
//   INSERT ... SELECT DISTINCT of the title groups plus one UPDATE ... FROM
//   of the lines.
//
//   bench_matching [statement.csv]
//     default: ../shared/bench's sales_1m.csv (make it with gen_sales.py) in
//     ZELMO_BENCH_DATA, imported through the shipped
//     "digital-statement-csv" definition
//   server: the ZELMO_TEST_PG* variables (scripts/with-test-pg.sh sets them)
//   goal: each within 3 times its floor

#include "DatabaseBenchSupport.h"

#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "salesimports/SalesImportBatch.h"
#include "salesimports/SalesMatchingLoops.h"

#include <QFileInfo>

#include <cstdio>

using namespace zelmo;

namespace
{

// A database of its own, recreated at the start of each run, so the TRUNCATE statements below
// never touch other data.
const QString kDatabase = QStringLiteral("zelmo_bench_matching");

// Stands in for the user in create mode: progress is dropped, and a group the loops ask about gets
// Abort, so no run can wait for an answer.
struct SilentHost : salesimports::MatchLoopHost {
    void progress(int, int) override {}
    salesimports::IdentifyAnswer identifyRelease(const salesimports::ReleaseGroup &, int, int) override
    {
        return {salesimports::IdentifyResult::Abort};
    }
    salesimports::IdentifyAnswer identifyTitle(const salesimports::TitleGroup &, int, int) override
    {
        return {salesimports::IdentifyResult::Abort};
    }
};

// Puts the sales lines back to their state before matching. Both the matching and its floor pick
// lines that have no title yet, so without this a second pass would find nothing to do.
void unlinkLines(db::Connection &conn)
{
    // The WHERE clause leaves alone lines that are already unlinked. The audit tables are emptied
    // after the UPDATE, because under audit the UPDATE adds rows of its own, and each pass should
    // start with an empty log.
    conn.execScript(QStringLiteral("UPDATE ventes SET idtitre=NULL, idsupport=NULL, idcode=NULL "
                                 "WHERE idcode IS NOT NULL OR idtitre IS NOT NULL OR idsupport IS NOT NULL; "
                                 "TRUNCATE audit.logged_rows, audit.logged_actions"));
    // PostgreSQL refuses VACUUM inside a transaction block, so it is sent on its own. It makes the
    // space of the old row versions reusable and refreshes the statistics, so that one pass
    // doesn't slow the next.
    conn.exec(QStringLiteral("VACUUM ANALYZE ventes"));
}

// The statement's ISRCs and UPCs registered under the signature, one title
// or release each.
void registerCatalogue(db::Connection &conn)
{
    // Reads the codes from ventes, so it must run after the import. Lines with a NULL or empty
    // code register nothing. DISTINCT gives one title per ISRC, so a line finds at most one ISRC
    // code. The provider 'BEN' has to equal the signature of the distributor that main inserts.
    conn.execScript(QStringLiteral(
        "TRUNCATE codes, titres, supports; "
        "INSERT INTO titres (nom, isrc) SELECT 'T'||isrc, isrc FROM (SELECT DISTINCT isrc FROM ventes "
        "WHERE COALESCE(isrc,'')<>'') i; "
        "INSERT INTO codes (idtitre, codetype, code, provider) SELECT idtitre, 'ISRC', isrc, 'BEN' FROM "
        "titres; "
        "INSERT INTO supports (nom, codeean) SELECT 'S'||upc, upc FROM (SELECT DISTINCT upc FROM ventes "
        "WHERE COALESCE(upc,'')<>'') u; "
        "INSERT INTO codes (idsupport, codetype, code, provider) SELECT idsupport, 'UPC', codeean, 'BEN' "
        "FROM supports; ANALYZE codes"));
}

// The starting point of create mode. The lines are unlinked first, so none keeps the id of a title
// or release that the TRUNCATE removes; the entries of the previous pass must go, or the next
// would match them instead of creating them.
void emptyCatalogue(db::Connection &conn)
{
    unlinkLines(conn);
    conn.execScript(QStringLiteral("TRUNCATE codes, titres, supports"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        const QString data = qEnvironmentVariable("ZELMO_BENCH_DATA", QStringLiteral("sales-data"));
        // The first argument wins; without one, the file is looked for in the data directory.
        const QString file = args.value(0, QDir(data).filePath(QStringLiteral("sales_1m.csv")));
        // Checked before the server is contacted, so a missing file leaves the existing database
        // as it was.
        if (!QFileInfo::exists(file)) {
            std::fprintf(stderr, "%s: not found (gen_sales.py --out DIR, then ZELMO_BENCH_DATA=DIR)\n",
                         qPrintable(file));
            return 2;
        }
        {
            // The session is opened on the postgres database because PostgreSQL can't drop the
            // database a session is connected to.
            db::Connection admin(
                bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_matching")));
            admin.connect();
            bench::recreateDatabase(admin, kDatabase);
        }
        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_matching")));
        conn.connect();
        bench::createProgramSchema(conn);
        // Auditing is switched on before the import, so every measured write to ventes carries its
        // cost. Distributor 1 is the one the import settings name.
        conn.execScript(
            QStringLiteral("SELECT audit.audit_table('ventes'); "
                           "INSERT INTO distributeurs (iddistributeur, nom, signature, isrcisunique, "
                           "upcisuniversal) VALUES (1, 'Bench', 'BEN', true, false)"));

        salesimports::SalesImportBatchSettings s;
        s.iddistributeur = 1;
        s.definitionFile = QDir(bench::resourcesDir())
                               .filePath(QStringLiteral("Filters/digital-statement-csv.zelmosalesfilter"));
        s.files = {file};
        // One file is handed in, and its import is read from the front of the result.
        // registerCatalogue comes afterwards because it needs the imported lines.
        const auto created = salesimports::RunSalesImportBatch(conn, s);
        const int idimport = created.front().idimport;
        const salesimports::MatchingImport import = salesimports::readMatchingImport(conn, idimport);
        registerCatalogue(conn);

        qint64 linked = 0;
        // The matching and its floor both get unlinkLines as their preparation, so they work on
        // the same lines in the same state.
        const double automatic = bench::bestOf(
            2, [&] { unlinkLines(conn); },
            [&] {
                // Overwritten by each pass, so the figure printed is that of the last one: lines
                // linked to a release plus lines linked to a title.
                linked = salesimports::MatchReleasesAuto(conn, import) +
                         salesimports::MatchTitlesAuto(conn, import);
            });
        const double autoFloor = bench::bestOf(
            2, [&] { unlinkLines(conn); },
            [&] {
                // Covers the title step by ISRC alone, in one statement, while the measured
                // matching also links releases.
                conn.exec(
                    QStringLiteral("UPDATE ventes v SET idtitre=c.idtitre, idcode=c.idcode FROM codes c "
                                   "WHERE c.codetype='ISRC' AND c.code=v.isrc AND v.idimport=:i "
                                   "AND v.tors='T' AND v.idtitre IS NULL"),
                    {{QStringLiteral("i"), idimport}});
            });

        QueryHelpers helpers(conn);
        CodeCaches caches(conn, helpers);
        SilentHost host;
        int entries = 0;
        const double create = bench::bestOf(
            2, [&] { emptyCatalogue(conn); },
            [&] {
                entries = salesimports::TitlesMatchAndCreate(conn, caches, import, false, host).created +
                          salesimports::ReleasesMatchAndCreate(conn, caches, import, false, host).created;
            });
        const double createFloor = bench::bestOf(
            2, [&] { emptyCatalogue(conn); },
            [&] {
                // The ids are drawn outside the DISTINCT subquery; inside it, each line would get
                // its own number and no two would be equal. NULL and '' count as the same artist
                // or ISRC, so two lines that differ only in that form one group with one id. Since
                // the ids are known beforehand, the UPDATE can link the lines without reading
                // titres. The temporary table would last for the whole session, so it is dropped
                // for the next pass to create again.
                conn.execScript(QStringLiteral(
                    "CREATE TEMP TABLE floorgroups AS SELECT nextval('titres_idtitre_seq') AS id, g.* FROM "
                    "(SELECT DISTINCT title, COALESCE(artists,'') AS artists, COALESCE(isrc,'') AS isrc FROM "
                    "ventes WHERE tors='T' AND idtitre IS NULL) g; "
                    "INSERT INTO titres (idtitre, nom, interprete, isrc) SELECT id, title, artists, isrc "
                    "FROM "
                    "floorgroups; "
                    "UPDATE ventes v SET idtitre=g.id FROM floorgroups g WHERE v.tors='T' AND v.idtitre IS "
                    "NULL "
                    "AND v.title=g.title AND COALESCE(v.artists,'')=g.artists AND "
                    "COALESCE(v.isrc,'')=g.isrc; "
                    "DROP TABLE floorgroups"));
            });

        std::printf("lines            %lld\n", static_cast<long long>(created.front().lines));
        std::printf("automatic        %.2f s, %lld lines linked\n", automatic,
                    static_cast<long long>(linked));
        std::printf("floor            %.2f s (one UPDATE ... FROM codes on the ISRC)\n", autoFloor);
        std::printf("ratio            %.2f (goal: 3 or less)\n", automatic / autoFloor);
        std::printf("create mode      %.2f s, %d titles and releases created\n", create, entries);
        std::printf("floor            %.2f s (INSERT ... SELECT DISTINCT + UPDATE ... FROM)\n", createFloor);
        std::printf("ratio            %.2f (goal: 3 or less)\n", create / createFloor);
        // Unlike a printed goal, this one sets the exit status: 9 s over a floor of 4 s is 2.25
        // and passes, 10 s over 3 s is 3.33 and gives 1. Both ratios must hold for 0.
        return automatic / autoFloor <= 3 && create / createFloor <= 3 ? 0 : 1;
    } catch (const std::exception &e) {
        // A failure of the set-up or of a statement ends with 2, which keeps it apart from a
        // missed goal.
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
