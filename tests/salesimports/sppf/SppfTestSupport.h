/*
 * Prepares the database and workbooks for the SPPF tests and turns results into lines of text that
 * can be compared with golden files. A test loads the sales, copies the workbooks and runs the
 * analysis; SppfQueries::open() then needs that analysis to know which queries to open. Rows and
 * workbooks are dumped as text for expectGolden(), while zipMembers() compares packages part by
 * part. Several helpers record a gtest failure and return, so the calling test continues after
 * them.
 */
#pragma once

#include "appcore/data/Dataset.h"
#include "appcore/db/Connection.h"
#include "importengine/readers/ZipArchive.h"
#include "salesimports/sppf/SppfAnalysis.h"
#include "salesimports/sppf/SppfQueries.h"
#include "tests/support/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <zip.h>

#include <map>

namespace zelmo::test
{

inline QString sppfFixture(const QString &name)
{
    return fixturePath(QStringLiteral("sppf/") + name);
}

// An analysis that shows nothing but reports to the interaction the test
// installed.
struct QuietSppfFeedback : salesimports::SppfAnalysisFeedback {
    // The interaction is fetched once, at construction, so the test must have installed its own
    // before this object is built.
    QuietSppfFeedback() { setInteraction(userInteraction()); }
    QStringList lines;
    void info(const QString &text) override { lines << text; }
    void titlesProgressMaximum(int) override {}
    void titlesProgress(int) override {}
    void keepAlive() override {}
};

inline void loadSppfSales(db::Connection &c)
{
    QFile sql(sppfFixture(QStringLiteral("sales.sql")));
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly));
    c.execScript(QString::fromUtf8(sql.readAll()));
}

// Copies the two fixture workbooks into `dir`.
inline salesimports::SppfFiles copySppfWorkbooks(const QString &dir)
{
    salesimports::SppfFiles files{dir + QStringLiteral("/supports.xlsx"),
                                  dir + QStringLiteral("/titres.xlsx")};
    // QFile::copy does not overwrite, so `dir` must not already hold files of these names. It also
    // carries the permissions over: from a read-only source tree the copies would be read-only,
    // and the fill could not save them without the calls below.
    QFile::copy(sppfFixture(QStringLiteral("supports.xlsx")), files.supports);
    QFile::copy(sppfFixture(QStringLiteral("titres.xlsx")), files.titres);
    QFile::setPermissions(files.supports, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(files.titres, QFile::ReadOwner | QFile::WriteOwner);
    return files;
}

// The four queries of the window, opened as the analysis leaves them.
struct SppfQueries {
    Dataset releases;
    Dataset titles;
    explicit SppfQueries(db::Connection &c) : releases(c), titles(c)
    {
        releases.setSql(salesimports::sppfReleasesSql());
        titles.setSql(salesimports::sppfTitlesSql());
    }
    // A query whose workbook was not loaded stays closed, and callers use isOpen() to tell. The
    // period has to be bound before open() runs the statement.
    void open(const salesimports::SppfAnalysisResult &analysis, int year)
    {
        if (analysis.supportsLoaded) {
            salesimports::bindSppfPeriod(releases, year);
            releases.open();
        }
        if (analysis.titresLoaded) {
            salesimports::bindSppfPeriod(titles, year);
            titles.open();
        }
    }
};

// Every row of a source, its named fields joined by '|'.
inline QStringList dumpRows(const RowSource &rows, const QStringList &fields)
{
    QStringList lines;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList cells;
        for (const QString &f : fields) {
            const Variant v = rows.value(r, f);
            // Null and empty values both print as NULL, so a golden file cannot tell them apart.
            cells << (v.isEmptyOrNull() ? QStringLiteral("NULL") : v.toString());
        }
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// What python3-openpyxl reads of a workbook: every cell with a value, a bold
// or a coloured font.
inline QStringList dumpWorkbook(const QString &path)
{
    QProcess python;
    // The system's interpreter comes first because the python3-openpyxl package installs for it;
    // another python3 found through PATH may lack the module.
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    python.start(interpreter, {sppfFixture(QStringLiteral("dump_workbook.py")), path});
    // On a timeout or a script error the failure is recorded and the dump is empty, so a golden
    // comparison that follows usually fails too.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-openpyxl failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Compares with the golden file (or writes it when ZELMO_WRITE_GOLDEN is set).
inline void expectGolden(const QStringList &lines, const QString &golden)
{
    const QString path = sppfFixture(QStringLiteral("golden/") + golden);
    // Being set is enough, even to an empty value. The file is then replaced and nothing is
    // compared, so the new content must be checked by reading its diff.
    if (qEnvironmentVariableIsSet("ZELMO_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    // Empty lines are dropped from the expected side only, so `lines` must not contain empty
    // entries.
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString())
        << golden.toStdString();
}

// Every member of a zip package with its inflated bytes.
inline std::map<QString, QByteArray> zipMembers(const QString &path)
{
    // Comparing inflated bytes means that a part compressed differently, but with the same
    // content, counts as unchanged.
    std::map<QString, QByteArray> members;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!z) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return members;
    }
    // libzip supplies the member names and the application's own reader the bytes.
    readers::ZipArchive archive(path);
    for (zip_int64_t i = 0, n = zip_get_num_entries(z, 0); i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        members[name] = archive.read(name);
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
    return members;
}

} // namespace zelmo::test
