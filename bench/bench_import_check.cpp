// zelmo-import-check over the delimited sales statement of gen_sales.py with a
// realistic definition (12 fields found by their headers, three helpers, one
// check), against the reader alone on the same file in the same run: the
// importer's source reading every field of every line with the same engine.
//
//   bench_import_check [sales_1m.csv [sales_100k.csv]]   (default /tmp/sales-data/...)
//   goal: the run takes at most 3 times the reader alone, and its peak memory
//   does not grow with the number of lines (compared with the 100k file).

#include "ReadBenchSupport.h"
#include "bench/SalesBenchDefinition.h"

#include "importengine/model/TImporter.h"
#include "importengine/readers/TImporterSource.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/run/TImporterRunState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// Wall time and processor time: on a shared, loaded machine the processor
// time is the steadier of the two.
struct Timing {
    double seconds = 0;
    double cpuSeconds = 0;
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class Stopwatch
{
public:
    Stopwatch() : m_cpu(processCpuSeconds()) { m_wall.start(); }
    Timing elapsed() const { return {m_wall.nsecsElapsed() / 1e9, processCpuSeconds() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

struct ChildRun : Timing {
    double peakMb = 0;
};

// Runs the program with stdout to /dev/null and returns its time and peak memory.
ChildRun runChild(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        std::vector<QByteArray> storage{program.toLocal8Bit()};
        for (const QString &a : args)
            storage.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ChildRun r;
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peakMb = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", qPrintable(program), status);
        std::exit(2);
    }
    return r;
}

// The reader alone: every field of every line read by the importer's source.
Timing readerAlone(const QString &path)
{
    const Stopwatch watch;
    TImporter imp;
    imp.FileType = ftCSV;
    imp.Engine = eeStreamReader;
    imp.csvDelim = u';';
    imp.strsep = u'"';
    TImporterSource source(imp);
    source.OpenSourceFile(path);
    const int last = source.LastLineIndex();
    imp.Status().ReportLine(0);
    const int columns = source.CountLineColumns(0);
    qint64 chars = 0;
    for (imp.Status().ReportLine(0); imp.Status().currligne() <= last; imp.Status().NextLine()) {
        for (int c = 1; c <= columns; ++c)
            chars += source.GetStringAtPos(c, 0, 0, false).toString().size();
    }
    if (chars == 0)
        std::fprintf(stderr, "nothing read\n");
    return watch.elapsed();
}

// The reader giving the definition's twelve values with their types, as the
// run asks for them (ValueForZoneField), without any of the run's work.
Timing typedReader(const QString &path, const QString &definition)
{
    const Stopwatch watch;
    TImporter imp;
    SalesRecordDeclaration sales(imp);
    imp.LoadFilter(definition);
    TImpZone *zone = imp.Zones.GetItem(0);
    static const int columns[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
    for (int i = 0; i < zone->fFields.Count(); ++i)
        zone->fFields.GetItem(i)->fStart = columns[i];
    TImporterSource source(imp);
    source.OpenSourceFile(path);
    const int last = source.LastLineIndex();
    imp.RunState().FirstLineNumberAfterHeaders = 1;
    qint64 values = 0;
    // Line 0 (the header) too: the stream engine reads its lines in order.
    for (imp.Status().ReportLine(0); imp.Status().currligne() <= last; imp.Status().NextLine()) {
        for (TImpZoneField *f : zone->fFields)
            values += source.ValueForZoneField(*f).isNull() ? 0 : 1;
    }
    if (values == 0)
        std::fprintf(stderr, "nothing read\n");
    return watch.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString big =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/sales-data/sales_1m.csv");
    const QString small =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/sales-data/sales_100k.csv");
    for (const QString &p : {big, small}) {
        if (!QFileInfo::exists(p)) {
            std::fprintf(stderr, "%s missing: run gen_sales.py first\n", qPrintable(p));
            return 2;
        }
    }
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/zelmo-import-check");
    if (!QFileInfo::exists(tool)) {
        std::fprintf(stderr, "%s missing: build the zelmo-import-check target\n", qPrintable(tool));
        return 2;
    }
    QTemporaryDir dir;
    const QString definition = dir.filePath(QStringLiteral("bench_sales.xml"));
    QFile def(definition);
    if (!def.open(QIODevice::WriteOnly) ||
        def.write(QByteArray(salesbench::definitionHead) + salesbench::definitionTail) < 0)
        return 2;
    def.close();

    // Best of three for each: the machine may be shared, and the quickest
    // pass is the one least disturbed.
    constexpr int passes = 3;
    Timing reader{1e9, 1e9}, typed{1e9, 1e9}, cutter{1e9, 1e9};
    ChildRun run;
    run.seconds = run.cpuSeconds = 1e9;
    const auto keepBest = [](auto &best, const auto &pass) {
        best.seconds = std::min(best.seconds, pass.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, pass.cpuSeconds);
    };
    for (int pass = 0; pass < passes; ++pass) {
        keepBest(reader, readerAlone(big));
        {
            const Stopwatch watch;
            if (bench::cutEveryField(big).first == 0)
                std::fprintf(stderr, "nothing cut\n");
            keepBest(cutter, watch.elapsed());
        }
        keepBest(typed, typedReader(big, definition));
        const ChildRun r = runChild(tool, {definition, big});
        keepBest(run, r);
        run.peakMb = std::max(run.peakMb, r.peakMb);
    }
    const ChildRun runSmall = runChild(tool, {definition, small});

    std::printf("file                 %s (best of %d passes)\n", qPrintable(big), passes);
    std::printf("                         wall    processor\n");
    std::printf("CSV field cutter     %8.3f s %8.3f s (bench_read_csv's plain cutter, nothing built)\n",
                cutter.seconds, cutter.cpuSeconds);
    std::printf("reader alone         %8.3f s %8.3f s\n", reader.seconds, reader.cpuSeconds);
    std::printf("reader, typed values %8.3f s %8.3f s (the twelve values as the run reads them)\n",
                typed.seconds, typed.cpuSeconds);
    std::printf("zelmo-import-check   %8.3f s %8.3f s (peak %.1f MB)\n", run.seconds, run.cpuSeconds,
                run.peakMb);
    std::printf("ratio to reader      %8.2fx  %8.2fx (goal <= 3)\n", run.seconds / reader.seconds,
                run.cpuSeconds / reader.cpuSeconds);
    std::printf("ratio to typed reader%8.2fx  %8.2fx\n", run.seconds / typed.seconds,
                run.cpuSeconds / typed.cpuSeconds);
    // The reader above builds a text per field; the cutter builds none, so
    // this ratio shows what the run itself costs.
    std::printf("ratio to CSV cutter  %8.2fx  %8.2fx\n", run.seconds / cutter.seconds,
                run.cpuSeconds / cutter.cpuSeconds);
    std::printf("peak memory 100k     %8.1f MB (1m/100k %.2f, goal about 1)\n", runSmall.peakMb,
                run.peakMb / runSmall.peakMb);
    return 0;
}
