// Imports a Believe catalogue export of 50 000 tracks on 5 000 releases the
// way the catalogue window does, twice, and compares each run with a floor
// measured in the same run:
//  - first import, into an empty catalogue: the same rows (releases,
//    titles, their codes, the track listing, the imports row) written by
//    plain prepared INSERTs in one transaction;
//  - re-import, into the catalogue the first one made (nothing new): reading
//    the file and cleaning its values alone, with no database.
// Best of three runs each.
//
//   scripts/with-test-pg.sh build/bench/bench_catalogue_import [tracks]   (default 50000)
//   server and resources: see DatabaseBenchSupport.h
//   goal: each ratio at most 2

#include "appcore/core/FieldExtraction.h"
#include "appcore/db/Query.h"
#include "appcore/db/TransactionGuard.h"
#include "bench/DatabaseBenchSupport.h"
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueRun.h"
#include "salesimports/catalogue/CatalogueText.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace zelmo;

namespace
{

// The row check at the end of main also depends on this count. Each first-import pass starts from
// emptied tables, so only the last one leaves an imports row, and each re-import then adds its
// own: 1 + 3 = 4 rows.
constexpr int kRuns = 3;
// The final check expects tracks / 10 releases by integer division, which matches the generated
// data when the track count is a multiple of ten.
constexpr int kTracksPerRelease = 10;
const QString kDatabase = QStringLiteral("zelmo_bench_catalogue");

// One line of the export, in its clean form. writeExport disguises some ISRCs on the way to the
// file, while plainInserts stores these values as they are.
struct Track {
    QString upc;
    QString album;
    QString albumArtist;
    QString isrc;
    QString title;
    QString artist;
};

// A distributor's catalogue: accented names, ISRCs written with hyphens in
// lower case now and then, a quoted album name holding the delimiter.
std::vector<Track> makeCatalogue(int tracks)
{
    std::vector<Track> rows;
    rows.reserve(size_t(tracks));
    for (int i = 0; i < tracks; ++i) {
        // Integer division puts ten consecutive tracks on a release: tracks 0 to 9 on release 0,
        // track 10 on release 1. plainInserts needs this grouping.
        const int release = i / kTracksPerRelease;
        Track t;
        // Ten zero-padded digits after the prefix make 13 characters: release 12 gives
        // 3760000000012.
        t.upc = QStringLiteral("376%1").arg(release, 10, 10, QLatin1Char('0'));
        t.album = release % 20 == 0 ? QStringLiteral("Album; édition %1").arg(release)
                                    : QStringLiteral("Album été %1").arg(release);
        t.albumArtist = QStringLiteral("Artiste n°%1").arg(release % 700);
        // The track index makes each ISRC distinct, so titles can be counted one per track: track
        // 42 gives FRQEL0000042.
        t.isrc = QStringLiteral("FRQEL%1").arg(i, 7, 10, QLatin1Char('0'));
        t.title = QStringLiteral("Titre %1 à l'écoute").arg(i);
        t.artist = t.albumArtist;
        rows.push_back(t);
    }
    return rows;
}

void writeExport(const QString &path, const std::vector<Track> &rows)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(f.errorString().toStdString());
    // The column order is fixed here and in readAndClean, which picks fields by position counted
    // from 1: UPC is 1 and ISRC is 5. Moving a column means changing both.
    QByteArray block =
        "\xEF\xBB\xBFUPC;Title;Artist;Label;ISRC;Track title;Track artist;Track version;# Tracks\r\n";
    int n = 0;
    for (const Track &t : rows) {
        // Every fourth line gets the untidy spelling: the fourth track's FRQEL0000003 is written
        // frqel-0000003. toLower() returns a copy, so the row itself stays clean for plainInserts.
        const QString isrc = ++n % 4 == 0 ? t.isrc.toLower().insert(5, QLatin1Char('-')) : t.isrc;
        // The first arg() call fills %1 to %6 in a single pass and leaves %7 for the number. The
        // empty field between %6 and %7 is the track version.
        block += QStringLiteral("%1;\"%2\";%3;Qel Records;%4;%5;%6;;%7\r\n")
                     .arg(t.upc, t.album, t.albumArtist, isrc, t.title, t.artist)
                     .arg(kTracksPerRelease)
                     .toUtf8();
    }
    f.write(block);
}

// The floor of the first import: the rows it writes, by plain INSERTs.
void plainInserts(db::Connection &conn, const std::vector<Track> &rows, const QString &path)
{
    db::TransactionGuard transaction(conn);
    const int idimport =
        conn.selectValue(QStringLiteral("INSERT INTO imports (type, subtype, filename, dateimport) VALUES "
                                        "('CATALOGUE', 'BELIEVE', :f, current_date) RETURNING idimport"),
                         {{QStringLiteral("f"), path}})
            .toInt();
    // The four statements are set up once, before the loop, and only rebound for each row, so
    // their SQL text never changes between executions.
    db::Query release(conn);
    release.setSql(
        QStringLiteral("INSERT INTO supports (idimport, nom, codeean, label, interprete, nbtitres) "
                       "VALUES (:idimport, :nom, :upc, 'Qel Records', :artist, :n) RETURNING idsupport"));
    db::Query title(conn);
    title.setSql(
        QStringLiteral("INSERT INTO titres (nom, isrc, interprete, label, upc, idimport, date_saisie) "
                       "VALUES (:nom, :isrc, :artist, 'Qel Records', :upc, :idimport, localtimestamp) "
                       "RETURNING idtitre"));
    db::Query code(conn);
    code.setSql(
        QStringLiteral("INSERT INTO codes (idtitre, idsupport, idimport, codetype, code, provider, title, "
                       "artist) VALUES (:idtitre, :idsupport, :idimport, :type, :code, 'BELIEVE', :title, "
                       ":artist)"));
    db::Query link(conn);
    link.setSql(
        QStringLiteral("INSERT INTO titresupport (idtitre, idsupport) VALUES (:idtitre, :idsupport)"));
    // The one code query serves releases and titles alike, so every parameter is bound again on
    // each call and nothing carries over from the previous row. A release code passes a null
    // idtitre, a title code a null idsupport.
    const auto addCode = [&](const Variant &idtitre, const Variant &idsupport, const char *type,
                             const QString &value, const QString &name, const QString &artist) {
        code.bind(QStringLiteral("idtitre"), idtitre);
        code.bind(QStringLiteral("idsupport"), idsupport);
        code.bind(QStringLiteral("idimport"), idimport);
        code.bind(QStringLiteral("type"), QString::fromLatin1(type));
        code.bind(QStringLiteral("code"), value);
        code.bind(QStringLiteral("title"), name);
        code.bind(QStringLiteral("artist"), artist);
        code.execute();
    };
    // Holds the current release's key for all of its tracks. lastUpc starts empty and no generated
    // UPC is, so the first track always inserts a release before its link needs the key.
    int idsupport = 0;
    QString lastUpc;
    for (const Track &t : rows) {
        // A release is written only when the UPC changes, which relies on its tracks being
        // consecutive; shuffled rows would insert the same release several times.
        if (t.upc != lastUpc) {
            release.bind(QStringLiteral("idimport"), idimport);
            release.bind(QStringLiteral("nom"), t.album);
            release.bind(QStringLiteral("upc"), t.upc);
            release.bind(QStringLiteral("artist"), t.albumArtist);
            release.bind(QStringLiteral("n"), kTracksPerRelease);
            release.execute();
            idsupport = release.firstValue().toInt();
            addCode(Variant::null(), idsupport, "UPC", t.upc, t.album, t.albumArtist);
            lastUpc = t.upc;
        }
        title.bind(QStringLiteral("nom"), t.title);
        title.bind(QStringLiteral("isrc"), t.isrc);
        title.bind(QStringLiteral("artist"), t.artist);
        title.bind(QStringLiteral("upc"), t.upc);
        title.bind(QStringLiteral("idimport"), idimport);
        title.execute();
        const int idtitre = title.firstValue().toInt();
        addCode(idtitre, Variant::null(), "ISRC", t.isrc, t.title, t.artist);
        // Track 10 on release 1 gives 3760000000001+FRQEL0000010. A release of ten tracks thus
        // writes 21 codes: its own UPC and two per title.
        addCode(idtitre, Variant::null(), "UPC+ISRC", t.upc + QLatin1Char('+') + t.isrc, t.title, t.artist);
        link.bind(QStringLiteral("idtitre"), idtitre);
        link.bind(QStringLiteral("idsupport"), idsupport);
        link.execute();
    }
    transaction.commit();
}

// The floor of the re-import: the file read and its values cleaned, no database.
int readAndClean(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(f.errorString().toStdString());
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The export ends with a line break, so the last element is an empty string. It must yield no
    // ISRC, or the count returned would exceed the number of tracks.
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    int kept = 0;
    const QChar sep = QLatin1Char(';');
    const QChar quote = QLatin1Char('"');
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString isrc = salesimports::CleanIsrc(icwq(line, 5, sep, quote));
        const QString upc = salesimports::UnquoteField(icwq(line, 1, sep, quote));
        // The lengths of all nine cleaned fields feed the result, so none of the cleaning is work
        // whose outcome goes unused.
        int length = isrc.size() + upc.size();
        for (int n : {2, 3, 4, 6, 7, 8, 9})
            length += salesimports::UnquoteField(icwq(line, n, sep, quote)).size();
        if (!isrc.isEmpty() && length > 0)
            ++kept;
    }
    return kept;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tracks = argc > 1 ? std::atoi(argv[1]) : 50000;
    try {
        // PostgreSQL cannot drop the database a session is connected to, so a second connection,
        // to postgres, creates and removes the bench database.
        db::Connection admin(
            bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_catalogue")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_catalogue")));
        conn.connect();
        bench::createProgramSchema(conn);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalogue.txt"));
        const std::vector<Track> rows = makeCatalogue(tracks);
        writeExport(path, rows);

        // Has to run before each pass, as leftover rows would turn a first import into a
        // re-import. The CHECKPOINT writes out the previous pass's dirty pages so that they weigh
        // less on the next one.
        const auto emptyCatalogue = [&] {
            conn.exec(QStringLiteral("TRUNCATE supports, titres, titresupport, codes, imports; CHECKPOINT"));
        };
        salesimports::CatalogueFeedback feedback;
        bool imported = true;
        const auto import = [&] {
            // The call stands left of && on purpose: with imported first, one failure would
            // short-circuit the later passes and time an import that never ran.
            imported = salesimports::runCatalogueImport(conn, salesimports::CatalogueFormat::Believe, path,
                                                        false, feedback) &&
                       imported;
        };

        const double insertsFloor =
            bench::bestOf(kRuns, emptyCatalogue, [&] { plainInserts(conn, rows, path); });
        // Must follow the floor: its last pass leaves the importer's own rows in the tables, and
        // the re-import below has to find those, not the ones from plainInserts.
        const double first = bench::bestOf(kRuns, emptyCatalogue, import);
        // A catalogue is re-imported long after its first import: the
        // database has settled by then (vacuumed and analysed), which here
        // also keeps the server's own background vacuum out of the timings.
        conn.exec(QStringLiteral("VACUUM ANALYZE supports, titres, titresupport, codes, imports"));
        int kept = 0;
        const double readFloor = bench::bestOf(
            kRuns, [] {}, [&] { kept = readAndClean(path); });
        // Nothing is emptied between these passes, so each one meets the full catalogue.
        const double again = bench::bestOf(
            kRuns, [] {}, import);

        const auto count = [&](const char *table) {
            return conn.selectValue(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)).toInt();
        };
        // Taken after the re-imports, so a title or release they duplicated shows up here. For
        // 50000 tracks it expects 50000 titles and links, 5000 releases and 4 imports rows.
        const bool complete =
            imported && kept == tracks && count("titres") == tracks && count("titresupport") == tracks &&
            count("supports") == tracks / kTracksPerRelease && count("imports") == 1 + kRuns;
        std::printf("tracks: %d on %d releases (rows stored as expected: %s)\n", tracks,
                    tracks / kTracksPerRelease, complete ? "yes" : "NO");
        std::printf("first import\n  plain INSERTs of the same rows (floor): %.3f s\n  import: %.3f s\n"
                    "  ratio: %.2f (goal: at most 2.00)\n",
                    insertsFloor, first, first / insertsFloor);
        std::printf(
            "re-import, nothing new\n  reading and cleaning the file (floor): %.3f s\n  import: %.3f s\n"
            "  ratio: %.2f (goal: at most 2.00)\n",
            readFloor, again, again / readFloor);

        // Closed first because PostgreSQL refuses to drop a database in use; FORCE ends sessions
        // that still remain.
        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        // The exit code reflects the stored rows only; a ratio above the goal is printed but still
        // returns 0.
        return complete ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_catalogue_import: %s\n", e.what());
        return 1;
    }
}
