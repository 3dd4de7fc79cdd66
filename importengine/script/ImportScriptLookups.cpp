/*
 * Lets definition scripts query and change the importer's named lookup tables. Every routine first
 * goes through findTable, which logs a missing table, and then falls back to a neutral result or
 * does nothing, so a wrong table name doesn't end the script. The one error thrown here is for a
 * negative index in ScriptLookupGetKey.
 */
#include "appcore/core/UserInteraction.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/TImporter.h"
#include "importengine/script/ImportScriptFunctions.h"

namespace zelmo::importengine
{

namespace
{

// The table, or none after logging "<who>: Lookup table <name> not found".
TImpLookupTable *findTable(ImportScriptContext &ctx, const QString &name, const char *who)
{
    TImporter &imp = ctx.importer;
    TImpLookupTable *t = imp.LookupTables.FindByName(name);
    if (!t)
        imp.Log(QStringLiteral("%1: Lookup table %2 not found").arg(QLatin1String(who), name), false, 0);
    return t;
}

} // namespace

// The -1 tells a missing table apart from an empty one, which gives 0.
int ScriptLookupCount(ImportScriptContext &ctx, const QString &table)
{
    const TImpLookupTable *t = findTable(ctx, table, "codeLookup_Count");
    return t ? t->GetCount() : -1;
}

void ScriptLookupClear(ImportScriptContext &ctx, const QString &table)
{
    if (TImpLookupTable *t = findTable(ctx, table, "codeLookup_Clear"))
        t->Clear();
}

bool ScriptLookupHasKey(ImportScriptContext &ctx, const QString &table, const QString &key)
{
    const TImpLookupTable *t = findTable(ctx, table, "codeLookup_HasKey");
    return t && t->IndexOf(key) >= 0;
}

Variant ScriptLookupGet(ImportScriptContext &ctx, const QString &table, const QString &key)
{
    const TImpLookupTable *t = findTable(ctx, table, "codeLookup_Get");
    // The -1 stands for a missing table only; what an absent key gives is up to GetValue.
    return t ? t->GetValue(key) : Variant(-1);
}

QString ScriptLookupGetKey(ImportScriptContext &ctx, const QString &table, qint64 index)
{
    const TImpLookupTable *t = findTable(ctx, table, "codeLookup_GetKey");
    if (!t)
        return QString();
    // A negative index ends the script, while one past the end only shows a message and gives an
    // empty key. With 3 entries, index 3 reports max=2.
    if (index < 0)
        throw EImporterException(QStringLiteral("List index out of bounds (%1)").arg(index));
    if (index >= t->GetCount()) {
        ctx.importer.notifier().showMessage(QStringLiteral("Lookup_GetKey hors limite : [%1] %2 (max=%3)")
                                                .arg(table)
                                                .arg(index)
                                                .arg(t->GetCount() - 1));
        return QString();
    }
    // The index now lies between 0 and an int count, so narrowing it loses nothing.
    const QString key = t->GetKey(int(index));
    const int eq = int(key.indexOf(QLatin1Char('=')));
    // Cuts at the first "=": "A=B" gives "A", and an entry starting with "=" gives an empty key.
    return eq >= 0 ? key.left(eq) : key;
}

void ScriptLookupSet(ImportScriptContext &ctx, const QString &table, const QString &key, const Variant &value)
{
    if (TImpLookupTable *t = findTable(ctx, table, "codeLookup_Set"))
        t->SetValue(key, value);
}

void ScriptLookupDump(ImportScriptContext &ctx, const QString &table)
{
    const TImpLookupTable *t = findTable(ctx, table, "codeLookup_Dump");
    if (!t)
        return;
    TImporter &imp = ctx.importer;
    if (t->GetCount() == 0) {
        imp.Log(QStringLiteral("Lookup table %1 is empty").arg(table), false, 0);
        return;
    }
    for (int i = 0; i < t->GetCount(); ++i) {
        // The dump looks values up with the whole entry, without the cut at "=" that
        // ScriptLookupGetKey makes.
        const QString key = t->GetKey(i);
        imp.Log(key + QStringLiteral(" = ") + t->GetValue(key).toString(), false, 0);
    }
}

} // namespace zelmo::importengine
