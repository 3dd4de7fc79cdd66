#pragma once

#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "importengine/run/SalesRecordDeclaration.h"
#include "importengine/run/TImporterRunState.h"
#include "importengine/script/ImportScriptCompiler.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <vector>

namespace zelmo::importengine::test
{

// One run of the engine as the sales import drives it, with what it said:
// the posted records as JSON lines, the log ("D " before detail lines) and
// the progress events. Like the sales import, it keeps each sales record's
// bound fields under the record's serial, so that a script can load a
// record back into its zone (reload) and write it again (resave); a resaved
// record's JSON line is replaced, keeping its original serial and line.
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
                if (abortAtLine >= 0 && pet == petNewline && sender->Status().currligne() >= abortAtLine)
                    sender->Status().AskToStop();
            },
            [this](TImporter *sender, TImpZone *zone) {
                if (zone->fLevel == sales->sales) {
                    records << QString::fromUtf8(json.record(*sender, *zone));
                    rows.push_back({zone->fLevel->Serial, int(records.size() - 1), {}});
                    currentRow = int(rows.size() - 1);
                    storeRow(rows.back(), *zone);
                } else {
                    otherRecords << QString::fromUtf8(json.record(*sender, *zone));
                }
            },
            [this](TImporter *, TImpZone *zone, int serial) { return reload(*zone, serial); },
            [this](TImporter *sender, TImpZone *zone) { resave(*sender, *zone); });
    }

    // A posted sales record as the host holds it.
    struct HostRow {
        int serial;
        int record; // its line in `records`
        QHash<QString, Variant> values;
    };

    static void storeRow(HostRow &row, const TImpZone &zone)
    {
        for (const TImpZoneField *f : zone.fFields) {
            if (f->fFieldDef && f->fFieldDef->IsStorable() && !f->Value.isNull())
                row.values.insert(f->fFieldDef->fname, f->Value);
        }
    }

    bool reload(TImpZone &zone, int serial)
    {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].serial != serial)
                continue;
            for (TImpZoneField *f : zone.fFields) {
                if (f->fFieldDef && f->fFieldDef->IsStorable())
                    f->Value = rows[i].values.value(f->fFieldDef->fname);
            }
            currentRow = int(i);
            return true;
        }
        return false;
    }

    void resave(const TImporter &sender, const TImpZone &zone)
    {
        if (currentRow < 0)
            return;
        HostRow &row = rows[std::size_t(currentRow)];
        storeRow(row, zone);
        // The new line keeps the record's "_zone" ... "_line" as first posted.
        static const QRegularExpression header(QStringLiteral("^\\{.*?\"_line\":-?\\d+"));
        const QString fresh = QString::fromUtf8(json.record(sender, zone));
        const QString original = records[row.record];
        records[row.record] =
            header.match(original).captured(0) + fresh.mid(header.match(fresh).capturedEnd());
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
    PostedRecordJsonWriter json;
    QStringList records;
    QStringList otherRecords;
    QStringList log;
    QList<impProgressEventType> events;
    std::vector<HostRow> rows;
    int currentRow = -1;
    int abortAtLine = -1;
};

} // namespace zelmo::importengine::test
