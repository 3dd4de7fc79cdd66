// Cuts every field of a delimited sales statement and compares the time with
// Python's csv module and with `cat` on the same file, in the same run. Two
// figures: the reader alone (the list engine's lines cut into fields), and
// the importer reading every field as a value (GetStringAtPos).
//
//   bench_read_csv [sales_1m.csv]      (from gen_sales.py; default /tmp/sales-data/sales_1m.csv)
//   goal: at least 3 times as fast as Python's csv module

#include "ReadBenchSupport.h"

#include "importengine/model/TImporter.h"
#include "importengine/readers/CsvFieldCutter.h"
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/TImporterSource.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace zelmo;
using namespace zelmo::importengine;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/sales-data/sales_1m.csv");
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s missing: run gen_sales.py first\n", qPrintable(path));
        return 2;
    }

    const double catSeconds = bench::timeProgram(QStringLiteral("cat"), {path});
    const double pythonSeconds = bench::timeProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\nn=0\nwith open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                        "    for row in csv.reader(f, delimiter=';'):\n        n += len(row)\nprint(n)"),
         path});

    QElapsedTimer timer;
    timer.start();
    const auto [cutFields, cutChars] = bench::cutEveryField(path);
    const double readerSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    TImporter imp;
    imp.FileType = ftCSV;
    imp.Engine = eeFileRead;
    imp.strsep = u'"';
    TImporterSource source(imp);
    source.OpenSourceFile(path);
    const double openSeconds = timer.nsecsElapsed() / 1e9;
    const int last = source.LastLineIndex();
    // A run learns the columns from the header line and then reads each field by its column.
    const int columns = source.CountLineColumns(0);
    qint64 fields = 0;
    qint64 chars = 0;
    for (imp.Status().ReportLine(0); imp.Status().currligne() <= last; imp.Status().NextLine()) {
        for (int c = 1; c <= columns; ++c) {
            chars += source.GetStringAtPos(c, 0, 0, false).toString().size();
            ++fields;
        }
    }
    const double ours = timer.nsecsElapsed() / 1e9;

    std::printf("file            %s (%lld lines, %lld fields, %lld characters)\n", qPrintable(path),
                static_cast<long long>(last + 1), static_cast<long long>(fields),
                static_cast<long long>(chars));
    std::printf("cat             %8.3f s\n", catSeconds);
    std::printf("python csv      %8.3f s\n", pythonSeconds);
    std::printf("reader: cut     %8.3f s (%lld fields, %lld characters)\n", readerSeconds,
                static_cast<long long>(cutFields), static_cast<long long>(cutChars));
    std::printf("importer values %8.3f s (of which opening %.3f s)\n", ours, openSeconds);
    std::printf("reader speed vs python   %8.2fx (goal >= 3)\n", pythonSeconds / readerSeconds);
    std::printf("importer speed vs python %8.2fx\n", pythonSeconds / ours);
    std::printf("reader ratio to cat      %8.2fx\n", readerSeconds / catSeconds);
    std::printf("peak memory     %8.1f MB\n", bench::peakMemoryMb());
    return 0;
}
