// zelmo-import-check [--debug] [--max-lines N] [--check-only] DEFINITION FILE...
//
// Declares the sales record as the sales import does, loads DEFINITION, runs
// the engine over the files and prints each posted "sales" record as one JSON
// line on stdout; the log goes to stderr ("%d: %s" for lines tied to a line
// of a file). Exit status: 0 for a successful run, 1 for a run that ended
// with another status, 2 when loading or running raised an error.

#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <string_view>

using namespace zelmo::importengine;

namespace
{

int usage()
{
    std::fputs("usage: zelmo-import-check [--debug] [--max-lines N] [--check-only] DEFINITION FILE...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool debug = false;
    bool checkOnly = false;
    int maxLines = 0;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--debug"))
            debug = true;
        else if (opt == QLatin1String("--check-only"))
            checkOnly = true;
        else if (opt == QLatin1String("--max-lines") && !args.isEmpty())
            maxLines = args.takeFirst().toInt();
        else
            return usage();
    }
    if (args.size() < 2)
        return usage();

    // Records go out in large writes: a statement has millions of lines.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    installImportScriptCompiler();
    try {
        TImporter imp;
        SalesRecordDeclaration sales(imp);
        imp.LoadFilter(args.first());
        imp.ResetFileNames();
        for (const QString &file : args.mid(1))
            imp.AddFileName(file);
        imp.RunState = std::make_shared<TImporterRunState>(imp);
        imp.RunState->debugLines = debug;

        const auto onLog = [debug](TImporter *sender, const QString &message, bool isDebug, int) {
            if (isDebug && !debug)
                return;
            const QString line =
                sender ? QStringLiteral("%1: %2").arg(sender->currligne + 1).arg(message) : message;
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        };
        const auto onPost = [&sales](TImporter *sender, TImpZone *zone) {
            if (zone->fLevel != sales.sales)
                return;
            const std::string_view json = PostedRecordJsonView(*sender, *zone);
            std::fwrite(json.data(), 1, json.size(), stdout);
            std::fputc('\n', stdout);
        };
        const impProcessResultStatus result =
            imp.DoImport(checkOnly, maxLines, onLog, nullptr, onPost, nullptr, nullptr);
        std::fflush(stdout);
        return result == prsOk ? 0 : 1;
    } catch (const EImporterException &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    } catch (const EConvertError &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}
