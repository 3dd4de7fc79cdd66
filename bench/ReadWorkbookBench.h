/*
 * Times a full read of a workbook's first sheet and compares it with external programs doing the
 * bare inflating and parsing. The floor programs run first, then the reader under test runs in
 * this process, and a report of times, ratios and memory follows. The result is 0 after a report
 * and 2 when the workbook is missing; a failing floor program ends the process from within its
 * helper.
 */
#pragma once

// The body of the workbook reader benchmarks (xlsx and ods).

#include "ReadBenchSupport.h"

#include "importengine/model/TImporter.h"
#include "importengine/readers/TImporterSource.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zelmo::bench
{

inline int runWorkbookBench(int argc, char **argv, const QString &defaultPath, const QString &sheetEntry)
{
    using namespace zelmo::importengine;
    // Must exist before applicationDirPath() is called below.
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : defaultPath;
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s missing: run gen_sales.py first\n", qPrintable(path));
        return 2;
    }
    const QString floorProgram = expatCountProgram(QCoreApplication::applicationDirPath());
    const double floorSeconds = timeProgram(floorProgram, {QStringLiteral("-z"), path, sheetEntry});
    // The same work as two programs joined by a pipe (unzip inflating, expat
    // parsing on another processor): a floor some readers are measured against.
    const double pipelineSeconds = timeProgram(
        QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("unzip -p \"$1\" \"$2\" | \"$3\""),
                                    QStringLiteral("floor"), path, sheetEntry, floorProgram});

    QElapsedTimer timer;
    // Started before the importer is built, so opening the file counts, just as the floor times
    // include process start.
    timer.start();
    TImporter imp;
    imp.FileType = ftExcel;
    imp.Engine = eeCx;
    TImporterSource source(imp);
    source.OpenSourceFile(path);
    source.SelectSheet(0);
    const int last = source.LastLineIndex();
    const int columns = source.CountLineColumns(0);
    qint64 cells = 0;
    qint64 chars = 0;
    // The row is not an argument of GetStringAtPos: imp.Status() carries it, from 0 up to and
    // including last, while columns count from 1.
    for (imp.Status().ReportLine(0); imp.Status().currligne() <= last; imp.Status().NextLine()) {
        for (int c = 1; c <= columns; ++c) {
            const Variant v = source.GetStringAtPos(c, 0, 0, false);
            if (!v.isNull()) {
                chars += v.toString().size();
                ++cells;
            }
        }
    }
    const double ours = timer.nsecsElapsed() / 1e9;

    std::printf("file            %s (%d rows, %lld cells, %lld characters)\n", qPrintable(path), last + 1,
                static_cast<long long>(cells), static_cast<long long>(chars));
    std::printf("floor (expat)   %8.3f s (inflate and parse in one process)\n", floorSeconds);
    std::printf("floor (pipe)    %8.3f s (unzip -p | expat_count)\n", pipelineSeconds);
    std::printf("zelmo reader    %8.3f s\n", ours);
    // A reader taking 5 s against a 2 s floor prints 2.50x. The goals are only printed, and
    // missing them does not change the exit code.
    std::printf("ratio to floor  %8.2fx (goal <= 2.5)\n", ours / floorSeconds);
    std::printf("ratio to pipe   %8.2fx\n", ours / pipelineSeconds);
    std::printf("peak memory     %8.1f MB (goal < 300)\n", peakMemoryMb());
    return 0;
}

} // namespace zelmo::bench
