#pragma once

// Timing and process helpers shared by the reader benchmarks.

#include "importengine/readers/CsvFieldCutter.h"
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/TextEncoding.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zelmo::bench
{

// Folder of the shared workload generator and floors, beside the checkout
// (../shared/bench); ZELMO_BENCH_DIR overrides it.
inline QString sharedBenchDir()
{
    const QByteArray env = qgetenv("ZELMO_BENCH_DIR");
    return env.isEmpty() ? QStringLiteral(ZELMO_SHARED_BENCH_DIR) : QString::fromLocal8Bit(env);
}

// Seconds taken by a program run to its end; exits the benchmark when it fails.
inline double timeProgram(const QString &program, const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        std::exit(2);
    }
    return timer.nsecsElapsed() / 1e9;
}

// Builds the expat floor next to the benchmark when it is not there yet.
inline QString expatCountProgram(const QString &buildDir)
{
    const QString exe = buildDir + QStringLiteral("/expat_count");
    QProcess cc;
    cc.start(QStringLiteral("cc"),
             {QStringLiteral("-O2"), QStringLiteral("-DWITH_LIBZIP"), QStringLiteral("-o"), exe,
              sharedBenchDir() + QStringLiteral("/expat_count.c"), QStringLiteral("-lexpat"),
              QStringLiteral("-lzip")});
    if (!cc.waitForFinished(-1) || cc.exitCode() != 0) {
        std::fprintf(stderr, "cannot build expat_count: %s\n", cc.readAllStandardError().constData());
        std::exit(2);
    }
    return exe;
}

// Peak resident memory of this process so far, in MB.
inline double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The plain CSV field cutter over a semicolon file: every field of every
// line cut where it stands, nothing built. Gives the fields and characters cut.
inline std::pair<qint64, qint64> cutEveryField(const QString &path)
{
    qint64 fields = 0;
    qint64 chars = 0;
    readers::FileReadTextSource lines(path, readers::TextEncoding(), false, readers::LineRepair::None);
    readers::CsvFieldCutter cutter;
    QString scratch;
    const int count = lines.lineCount();
    for (int i = 0; i < count; ++i) {
        cutter.cut(lines.lineView(i, scratch), u';', u'"');
        for (qsizetype f = 0; f < cutter.count(); ++f)
            chars += cutter.field(f).size();
        fields += cutter.count();
    }
    return {fields, chars};
}

} // namespace zelmo::bench
