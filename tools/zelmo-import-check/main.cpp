// zelmo-import-check [--debug] [--max-lines N] [--check-only] DEFINITION FILE...
//
// Declares the sales record as the sales import does, loads DEFINITION, runs
// the engine over the files and prints each posted "sales" record as one JSON
// line on stdout; the log goes to stderr ("%d: %s" for lines tied to a line
// of a file), each failure once. Exit status: 0 for a successful run, 1 for
// a run that ended with another status (a statement file that cannot be
// read included, whatever its kind), 2 for a wrong command line, a
// definition that cannot be loaded, or an error raised while running.

#include "appcore/core/UserInteraction.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "importengine/run/RunDetailLines.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/script/ImportScriptCompiler.h"
#include "tools/common/CommandLineTool.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <pugixml.hpp>

#include <cstdio>
#include <exception>
#include <string>

using namespace zelmo::importengine;

namespace
{

const char UsageText[] =
    "usage: zelmo-import-check [--debug] [--max-lines N] [--check-only] DEFINITION FILE...\n";

int usage()
{
    return zelmo::tools::usage(UsageText);
}

// The engine's message boxes: the tool prints each error itself, once.
class SilentInteraction : public zelmo::UserInteraction
{
public:
    void showMessage(const QString &, zelmo::MessageKind, const QString &) override {}
    zelmo::Answer ask(const QString &, zelmo::Buttons, const QString &) override
    {
        return zelmo::Answer::Cancel;
    }
    bool askPassword(const QString &, const QString &, QString *) override { return false; }
    void toast(const QString &, const QString &, zelmo::ToastLength) override {}
};

// A readable XML file that holds no `filter` element is some other document
// (the loader itself takes any root, and reads nothing from it).
QString notADefinition(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString(); // the loader says why
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())) ||
        !document.document_element())
        return QString();
    if (document.document_element().child("filter"))
        return QString();
    return QStringLiteral(
               "%1 n'est pas une définition d'import : l'élément <%2> ne contient pas d'élément <filter>")
        .arg(path, QString::fromUtf8(document.document_element().name()));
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
        else if (opt == QLatin1String("--help")) {
            std::fputs(UsageText, stdout);
            return 0;
        } else if (opt == QLatin1String("--max-lines") && !args.isEmpty()) {
            bool ok = false;
            maxLines = args.takeFirst().toInt(&ok);
            if (!ok || maxLines < 0) {
                zelmo::tools::printFailure(QStringLiteral("--max-lines: a number of lines is expected"));
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (args.size() < 2)
        return usage();

    // Records go out in large writes: a statement has millions of lines.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    installImportScriptCompiler();
    SilentInteraction silent;
    bool running = false;
    TImporter imp;
    imp.setNotifier(&silent);
    try {
        SalesRecordDeclaration sales(imp);
        const QString refused = notADefinition(args.first());
        if (!refused.isEmpty()) {
            zelmo::tools::printFailure(refused);
            return 2;
        }
        imp.LoadFilter(args.first());
        imp.ResetFileNames();
        for (const QString &file : args.mid(1))
            imp.AddFileName(file);
        SetDetailLines(imp, debug);

        const auto onLog = [debug](TImporter *sender, const QString &message, bool isDebug, int) {
            if (isDebug && !debug)
                return;
            const QString line =
                sender ? QStringLiteral("%1: %2").arg(sender->Status().currligne() + 1).arg(message)
                       : message;
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        };
        PostedRecordJsonWriter json;
        std::string line;
        const auto onPost = [&sales, &json, &line](TImporter *sender, TImpZone *zone) {
            if (zone->fLevel != sales.sales)
                return;
            line.clear();
            json.appendRecord(*sender, *zone, line);
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        };
        running = true;
        const impProcessResultStatus result =
            imp.DoImport(checkOnly, maxLines, onLog, nullptr, onPost, nullptr, nullptr);
        std::fflush(stdout);
        return result == prsOk ? 0 : 1;
    } catch (const EImporterException &e) {
        std::fflush(stdout);
        // A workbook that cannot be read stops the run with an error where a
        // text file ends it with a status: the same failure, the same exit.
        if (running && imp.Status().status_lastresult() == prsFileLoadError) {
            return zelmo::tools::fail(QStringLiteral("Erreur de lecture du fichier : ") + e.message());
        }
        zelmo::tools::printFailure(e.message());
    } catch (const EConvertError &e) {
        std::fflush(stdout);
        zelmo::tools::printFailure(e.message());
    } catch (const std::exception &e) {
        std::fflush(stdout);
        zelmo::tools::printFailure(QString::fromUtf8(e.what()));
    }
    return 2;
}
