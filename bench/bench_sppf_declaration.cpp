// The SPPF declaration on a year of 1 000 000 sales lines and on a titles
// workbook of 100 000 rows, each against a floor measured in the same run:
//   - the releases and titles queries together, against a plain
//     GROUP BY idsupport and GROUP BY idtitre over the same lines;
//   - filling the titles workbook (every quantity cell set, half the rows
//     counted), against unzipping and zipping the same package with libzip.
//
//   bench_sppf_declaration   (the ZELMO_TEST_PG* server: scripts/with-test-pg.sh)
//   goal: each at most 3 times its floor

#include "appcore/data/MemoryRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/export/WorkbookBuffer.h"
#include "bench/DatabaseBenchSupport.h"
#include "salesimports/sppf/SppfFill.h"
#include "salesimports/sppf/SppfQueries.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <cstdio>
#include <vector>

using namespace zelmo;

namespace
{

// This name goes unquoted into the DROP DATABASE at the end of main, so it has to stay a plain
// lower-case identifier.
const QString kDatabase = QStringLiteral("zelmo_bench_sppf");
// Shared by all four measurements, so that each result and its floor are the best of the same
// number of runs.
constexpr int kRuns = 3;
// Only printed in the report: the number of lines really inserted is the generate_series bound at
// the end of kSalesSql, and the two have to change together.
constexpr int kSales = 1000000;
constexpr int kTitleRows = 100000;

// Countries and distributors go in before the sales, which look countries up by code; min(idpays)
// keeps that lookup to one row if a code occurs twice. Every 500th release is a box holding the
// next three (500 holds 501, 502 and 503), except 20000, which has none after it. Line g = 1 sells
// 2 units of release 2 and title 2 for 2 * (0.1 + 0.1) = 0.4 on 2025-01-02, in FXX, through
// distributor 902. Each 50th line has a null isstream, and g % 365 keeps every date within 2025.
const char *kSalesSql = R"(
INSERT INTO pays (idpays, pays, code3l)
SELECT 9000 + n, c, c FROM unnest(ARRAY['FRA','FXX','DO*','DEU']) WITH ORDINALITY AS u(c, n)
WHERE NOT EXISTS (SELECT 1 FROM pays p WHERE p.code3l = u.c);
INSERT INTO distributeurs (iddistributeur, nom, idtypedistributeur, isdigital)
VALUES (901, 'Physique', 1, false), (902, 'Numérique', 4, true), (903, 'Streaming', 30, true);
INSERT INTO supports (idsupport, nom, codeean, uniquesppfid, declarsppf, iscoffret)
SELECT g, 'Support ' || g, lpad(g::text, 13, '0'), 'SP' || g, true, g % 500 = 0 FROM generate_series(1, 20000) g;
INSERT INTO coffrets (idcoffret, idsupport)
SELECT g, g + k FROM generate_series(500, 20000, 500) g, generate_series(1, 3) k WHERE g + k <= 20000;
INSERT INTO titres (idtitre, nom, isrc, declarsppf)
SELECT g, 'Titre ' || g, 'FRXXX' || lpad(g::text, 7, '0'), true FROM generate_series(1, 100000) g;
INSERT INTO ventes (idsupport, idtitre, qte, montant, datevente, idpays, iddistributeur, isstream, issynchro)
SELECT 1 + g % 20000, 1 + g % 100000, 1 + g % 5, (1 + g % 5) * (0.1 + (g % 7) * 0.1),
       DATE '2025-01-01' + (g % 365),
       (SELECT min(idpays) FROM pays WHERE code3l = CASE WHEN g % 4 = 0 THEN 'DEU' WHEN g % 4 = 1 THEN 'FXX' ELSE 'FRA' END),
       901 + g % 3, CASE WHEN g % 50 = 0 THEN NULL ELSE false END, false
FROM generate_series(1, 1000000) g;
ANALYZE;
)";

const char *kWorkRows = R"(
INSERT INTO tmpSupportsSppf (codeean, codesppf, nom, ligne)
SELECT lpad(g::text, 13, '0'), CASE WHEN g % 3 = 0 THEN 'SP' || g ELSE '' END, 'Support ' || g, g + 3
FROM generate_series(1, 20000) g;
INSERT INTO tmpTitresSppf (codeisrc, codesppf, nom, ligne)
SELECT 'FRXXX' || lpad(g::text, 7, '0'), 'C' || g, 'Titre ' || g, g + 1 FROM generate_series(1, 100000) g;
ANALYZE tmpSupportsSppf; ANALYZE tmpTitresSppf;
)";

// The order matters: main takes the first two entries as the bounds of the GROUP BY queries, so
// datemin and datemax have to stay ahead of datemid.
db::Params period()
{
    const salesimports::SppfPeriod p = salesimports::sppfPeriod(2025);
    return {{QStringLiteral("datemin"), p.datemin},
            {QStringLiteral("datemax"), p.datemax},
            {QStringLiteral("datemid"), p.datemid}};
}

FieldDef field(const char *name, Variant::Type type)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    return f;
}

// A titles workbook as SPPF sends it: the header, then one title a row.
void writeTitresWorkbook(const QString &path)
{
    WorkbookBuffer book;
    book.addText(0, QStringLiteral("EXTITR"));
    book.addText(4, QStringLiteral("BP1CHR"));
    book.addText(19, QStringLiteral("EXISRC"));
    book.addText(24, QStringLiteral("QTEVN1"));
    book.addText(26, QStringLiteral("QTEVN2"));
    book.endRow();
    for (int i = 1; i <= kTitleRows; ++i) {
        book.addText(0, QStringLiteral("Titre %1").arg(i));
        book.addText(4, QStringLiteral("C%1").arg(i));
        book.addText(7, QStringLiteral("Artiste %1").arg(i % 1000));
        // Padded to seven digits with zeros, as lpad does in the SQL: title 42 gives FRXXX0000042
        // in both places.
        book.addText(19, QStringLiteral("FRXXX%1").arg(i, 7, 10, QLatin1Char('0')));
        // Every third title starts with a quantity of 5 and the others with 0. Column 26 has a
        // heading but no cell in the title rows.
        book.addNumber(24, i % 3 == 0 ? 5 : 0);
        book.endRow();
    }
    book.save(path);
}

// Every member inflated and deflated again into a new package.
void unzipAndZip(const QString &from, const QString &to)
{
    int error = 0;
    zip_t *in = zip_open(QFile::encodeName(from).constData(), ZIP_RDONLY, &error);
    zip_t *out = zip_open(QFile::encodeName(to).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!in || !out)
        throw std::runtime_error("cannot open the packages");
    // zip_source_buffer is given 0 for its free flag, so libzip neither copies nor frees the
    // bytes, and it reads them only in zip_close. They have to live until then. When the vector
    // grows, the QByteArray objects move but their heap data stays where it is, so the pointers
    // already handed over remain valid.
    std::vector<QByteArray> keep;
    for (zip_int64_t i = 0, n = zip_get_num_entries(in, 0); i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(in, zip_uint64_t(i), 0, &st);
        zip_file_t *f = zip_fopen_index(in, zip_uint64_t(i), 0);
        // st.size is the inflated size, and zip_fread delivers inflated data, so one read of that
        // length covers the member.
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        keep.push_back(bytes);
        zip_source_t *src =
            zip_source_buffer(out, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(out, st.name, src, ZIP_FL_OVERWRITE);
    }
    // The members are compressed and written here, not in zip_file_add, so this call has to stay
    // inside the timed function.
    zip_close(out);
    // The source package was only read, so it is released without any attempt to write it back.
    zip_discard(in);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        // PostgreSQL does not let a session drop the database it is connected to, so creating and
        // dropping go through a second connection, to postgres.
        db::Connection admin(bench::benchSettings(QStringLiteral("postgres"), QStringLiteral("bench_sppf")));
        admin.connect();
        bench::recreateDatabase(admin, kDatabase);
        db::Connection conn(bench::benchSettings(kDatabase, QStringLiteral("bench_sppf")));
        conn.connect();
        bench::createProgramSchema(conn);
        conn.execScript(QString::fromUtf8(kSalesSql));
        for (const QString &statement : salesimports::sppfWorkTablesSql())
            conn.exec(statement);
        conn.execScript(QString::fromUtf8(kWorkRows));

        const db::Params params = period();
        int releases = 0;
        int titles = 0;
        // Both queries run inside one timed call, to be set against the two GROUP BYs timed
        // together below. The empty function is the untimed preparation, of which there is none
        // here. The row counts kept are those of the last run.
        const double queries = bench::bestOf(
            kRuns, [] {},
            [&] {
                releases = conn.exec(salesimports::sppfReleasesSql(), params).rowCount();
                titles = conn.exec(salesimports::sppfTitlesSql(), params).rowCount();
            });
        // The GROUP BY statements have no :datemid placeholder, so they get only the two bounds.
        const db::Params bounds{params[0], params[1]};
        const double groupBy = bench::bestOf(
            kRuns, [] {},
            [&] {
                conn.exec(
                    QStringLiteral("SELECT idsupport, sum(qte) FROM ventes WHERE datevente BETWEEN :datemin "
                                   "AND :datemax GROUP BY idsupport"),
                    bounds);
                conn.exec(
                    QStringLiteral("SELECT idtitre, sum(qte) FROM ventes WHERE datevente BETWEEN :datemin "
                                   "AND :datemax GROUP BY idtitre"),
                    bounds);
            });
        std::printf("sales lines: %d; releases listed: %d, titles listed: %d\n", kSales, releases, titles);
        std::printf("queries\n  GROUP BY idsupport and idtitre (floor): %.3f s\n  both queries: %.3f s\n"
                    "  ratio: %.2f (goal: at most 3.00)\n",
                    groupBy, queries, queries / groupBy);

        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("original.xlsx"));
        const QString work = dir.filePath(QStringLiteral("titres.xlsx"));
        const QString copy = dir.filePath(QStringLiteral("copy.xlsx"));
        writeTitresWorkbook(original);

        MemoryRowSource rows;
        // The fields are matched by position with the values pushed below, so a field added or
        // moved here needs the same change there.
        rows.setFields({field("nom", Variant::Type::Text), field("isrc", Variant::Type::Text),
                        field("iserror", Variant::Type::Boolean), field("declarsppf", Variant::Type::Boolean),
                        field("ligne", Variant::Type::Integer), field("qtedigsem1", Variant::Type::Integer),
                        field("qtedigsem2", Variant::Type::Integer)});
        QVector<QVector<Variant>> values;
        for (int i = 1; i <= kTitleRows; i += 2)
            values.push_back({Variant(QStringLiteral("Titre")), Variant(QStringLiteral("FRXXX")),
                              Variant(false), Variant(true), Variant(i + 1), Variant(i % 17),
                              Variant(i % 5)});
        rows.setRows(values);
        // Stands in for the analysis step: the titles workbook is declared loaded, with its header
        // at index 0, where writeTitresWorkbook puts it. The request holds a pointer to rows,
        // which therefore has to outlive the fill.
        salesimports::SppfFillRequest request;
        request.files.titres = work;
        request.overwrite = true;
        request.analysis.titresLoaded = true;
        request.analysis.headerT = 0;
        request.titles = &rows;
        request.errorWorkbook = dir.filePath(QStringLiteral("errors.xlsx"));
        // Each run fills a fresh copy, since a second fill of the same file would start from cells
        // already set. The remove comes first because QFile::copy refuses to replace an existing
        // file. Neither step is timed.
        const double fill = bench::bestOf(
            kRuns,
            [&] {
                QFile::remove(work);
                QFile::copy(original, work);
            },
            [&] { salesimports::fillSppfWorkbooks(request); });
        const double zipFloor = bench::bestOf(
            kRuns, [&] { QFile::remove(copy); }, [&] { unzipAndZip(original, copy); });
        std::printf(
            "titles workbook of %d rows\n  unzip and zip the package (floor): %.3f s\n  fill: %.3f s\n"
            "  ratio: %.2f (goal: at most 3.00)\n",
            kTitleRows, zipFloor, fill, fill / zipFloor);

        // Closed before the drop so that this session does not hold the database; FORCE ends any
        // other session still on it.
        conn.disconnect();
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(kDatabase));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_sppf_declaration: %s\n", e.what());
        return 1;
    }
}
