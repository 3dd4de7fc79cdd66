// Every folder under tests/fixtures/import/ is one case: a definition, its
// statement files and what the run must give. case.ini names the files
// ("files", in order), the expected result ("result", the status name) and
// final status text ("status"), and optionally the line at which the host
// asks to stop ("abortAtLine"). expected.jsonl holds the posted records, one
// per line; expected_log.txt, when present, lines that must appear in the
// log in that order. ZELMO_UPDATE_GOLDEN=1 rewrites expected.jsonl.

#include "ImportRunHarness.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace zelmo::importengine::test
{

namespace
{

const char *statusName(impProcessResultStatus s)
{
    switch (s) {
    case prsOk:
        return "prsOk";
    case prsUserAbort:
        return "prsUserAbort";
    case prsHeadersNotFound:
        return "prsHeadersNotFound";
    case prsFatalError:
        return "prsFatalError";
    case prsNothingImported:
        return "prsNothingImported";
    case prsFileLoadError:
        return "prsFileLoadError";
    }
    return "?";
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const QString &n : QDir(zelmo::test::fixturePath(QStringLiteral("import")))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names.push_back(n.toStdString());
    return names;
}

} // namespace

class GoldenImport : public ::testing::TestWithParam<std::string>
{
};

TEST_P(GoldenImport, PostsTheExpectedRecords)
{
    const QDir dir(zelmo::test::fixturePath(QStringLiteral("import/") + QString::fromStdString(GetParam())));
    QSettings ini(dir.filePath(QStringLiteral("case.ini")), QSettings::IniFormat);
    QStringList files;
    for (const QString &f : ini.value(QStringLiteral("files")).toStringList())
        files << dir.filePath(f.trimmed());
    ImportRunHarness h;
    h.abortAtLine = ini.value(QStringLiteral("abortAtLine"), -1).toInt();
    // A shipped definition is named by its place beside the program.
    const QString shipped = ini.value(QStringLiteral("definition")).toString();
    const impProcessResultStatus result =
        h.run(shipped.isEmpty() ? dir.filePath(QStringLiteral("definition.xml"))
                                : zelmo::test::resourcePath(shipped),
              files);

    const QString expectedPath = dir.filePath(QStringLiteral("expected.jsonl"));
    if (qEnvironmentVariableIsSet("ZELMO_UPDATE_GOLDEN")) {
        QFile out(expectedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &r : h.records)
            out.write(r.toUtf8() + '\n');
    }
    EXPECT_EQ(readLines(expectedPath), h.records) << h.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_STREQ(ini.value(QStringLiteral("result")).toString().toUtf8().constData(), statusName(result));
    EXPECT_EQ(ini.value(QStringLiteral("status")).toString(), h.imp->Status().status_action());
    // The last line of the log is the run's final status text.
    ASSERT_FALSE(h.log.isEmpty());
    EXPECT_EQ(h.log.last(), h.imp->Status().status_action());

    qsizetype from = 0;
    for (const QString &wanted : readLines(dir.filePath(QStringLiteral("expected_log.txt")))) {
        qsizetype at = from;
        while (at < h.log.size() && !h.log[at].contains(wanted))
            ++at;
        EXPECT_LT(at, h.log.size()) << "log line not found (in order): " << wanted.toStdString() << "\n"
                                    << h.log.join(QLatin1Char('\n')).toStdString();
        from = at < h.log.size() ? at + 1 : from;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenImport, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace zelmo::importengine::test
