// What an on-post script of ten statements adds to an import run: the
// delimited sales statement of gen_sales.py imported with DoImport under a
// realistic definition (twelve fields found by their headers, helpers, a
// check), once without a script (the floor) and once with an on-post script
// on its zone, in the same process. Goal: a ratio of at most 1.5.
//
//   bench_script_onpost [sales_1m.csv]   (default /tmp/sales-data/sales_1m.csv)
#include "bench/SalesBenchDefinition.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/RunDetailLines.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// Ten statements of the kind definitions hold: field variables read and
// written, engine and text routines, script globals, a rare log line.
const char *onPost = R"xml(      <onpost>var
  total: Double;
  lines: Integer;
begin
  title := Trim(title);
  if units = 0 then units := 1;
  amount := Round(amount * 100000000) / 100000000;
  if Length(isrc) = 12 then PutString('isrc.codetype', 'ISRC');
  if country = 'UK' then country := 'GB';
  artists := StringReplace(artists, ' feat. ', ', ', []);
  total := total + amount;
  lines := lines + 1;
  if not (amount &gt;= 0) then debug('return: ' + title);
  source := Copy(source, 1, 20);
end.</onpost>
)xml";

qint64 cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct RunFigures {
    qint64 ms = 0;
    qint64 records = 0;
    int scriptFailures = 0;
};

RunFigures importOnce(const QString &definition, const QString &statement)
{
    TImporter imp;
    SalesRecordDeclaration sales(imp);
    imp.LoadFilter(definition);
    imp.AddFileName(statement);
    RunFigures r;
    const auto onLog = [&r](TImporter *, const QString &message, bool isDebug, int) {
        if (!isDebug && message.contains(QLatin1String(" at Main.")))
            ++r.scriptFailures;
    };
    const auto onPost = [&r](TImporter *, TImpZone *) { ++r.records; };
    // As a real import runs: the host keeps no per-field detail lines, so
    // the engine formats none, on both sides.
    SetDetailLines(imp, false);
    const qint64 start = cpuMs();
    imp.DoImport(false, 0, onLog, nullptr, onPost, nullptr, nullptr);
    r.ms = cpuMs() - start;
    return r;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString statement =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/sales-data/sales_1m.csv");
    if (!QFileInfo::exists(statement)) {
        std::fprintf(stderr, "%s missing: run gen_sales.py first\n", qPrintable(statement));
        return 2;
    }
    installImportScriptCompiler();
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.xml"));
    const QString scripted = dir.filePath(QStringLiteral("scripted.xml"));
    if (!writeFile(plain, QByteArray(salesbench::definitionHead) + salesbench::definitionTail) ||
        !writeFile(scripted, QByteArray(salesbench::definitionHead) + onPost + salesbench::definitionTail))
        return 2;

    // Alternate the two runs and keep the best of each: processor time, which
    // a busy machine disturbs less than the wall clock.
    RunFigures floor, withScript;
    floor.ms = withScript.ms = std::numeric_limits<qint64>::max();
    for (int round = 0; round < 2; ++round) {
        const RunFigures a = importOnce(plain, statement);
        const RunFigures b = importOnce(scripted, statement);
        if (a.ms < floor.ms)
            floor = a;
        if (b.ms < withScript.ms)
            withScript = b;
    }
    std::printf("file                         %s\n", qPrintable(statement));
    std::printf("records posted               %lld (with the script: %lld)\n",
                static_cast<long long>(floor.records), static_cast<long long>(withScript.records));
    std::printf("run without a script (floor) %8lld ms\n", static_cast<long long>(floor.ms));
    std::printf("run with the on-post script  %8lld ms\n", static_cast<long long>(withScript.ms));
    std::printf("script cost per record       %8.3f us\n",
                withScript.records ? 1000.0 * double(withScript.ms - floor.ms) / double(withScript.records)
                                   : 0.0);
    std::printf("failed script runs           %d\n", withScript.scriptFailures);
    std::printf("ratio                        %8.2f (goal <= 1.50)\n",
                floor.ms > 0 ? double(withScript.ms) / double(floor.ms) : 0.0);
    return 0;
}
