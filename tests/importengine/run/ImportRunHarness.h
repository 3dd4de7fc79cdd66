#pragma once

#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QStringList>

#include <memory>

namespace zelmo::importengine::test
{

// One run of the engine as the sales import drives it, with what it said:
// the posted records as JSON lines, the log ("D " before detail lines) and
// the progress events.
struct ImportRunHarness {
    ImportRunHarness()
    {
        installImportScriptCompiler();
        imp = std::make_unique<TImporter>();
        sales = std::make_unique<SalesRecordDeclaration>(*imp);
    }

    impProcessResultStatus run(const QString &definition, const QStringList &files, bool checkOnly = false,
                               int maxLigne = 0)
    {
        imp->LoadFilter(definition);
        imp->ResetFileNames();
        for (const QString &f : files)
            imp->AddFileName(f);
        return imp->DoImport(
            checkOnly, maxLigne,
            [this](TImporter *, const QString &m, bool isDebug, int) {
                log << (isDebug ? QStringLiteral("D ") : QString()) + m;
            },
            [this](TImporter *sender, impProgressEventType pet) {
                events << pet;
                if (abortAtLine >= 0 && pet == petNewline && sender->currligne >= abortAtLine)
                    sender->UserAbort = true;
            },
            [this](TImporter *sender, TImpZone *zone) {
                if (zone->fLevel == sales->sales)
                    records << QString::fromUtf8(PostedRecordJson(*sender, *zone));
                else
                    otherRecords << QString::fromUtf8(PostedRecordJson(*sender, *zone));
            },
            nullptr, nullptr);
    }

    // Log lines that are not detail lines.
    QStringList userLog() const
    {
        QStringList out;
        for (const QString &l : log) {
            if (!l.startsWith(QLatin1String("D ")))
                out << l;
        }
        return out;
    }

    std::unique_ptr<TImporter> imp;
    std::unique_ptr<SalesRecordDeclaration> sales;
    QStringList records;
    QStringList otherRecords;
    QStringList log;
    QList<impProgressEventType> events;
    int abortAtLine = -1;
};

} // namespace zelmo::importengine::test
