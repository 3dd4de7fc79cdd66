/*
 * Gives cards their data services and keeps the drop-down copies of shared lookups up to date.
 * sharedLookup registers each copy it makes under the lookup's name, and refreshSharedLookup walks
 * that registry to hand the new rows to the copies still alive.
 */
#include "entitylists/ui/CardContext.h"

#include "appcore/data/ResultRowSource.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/startup/TDM.h"

#include <QMultiHash>
#include <QPointer>

namespace zelmo::entitylists
{

CardContext CardContext::of(TDM &dm)
{
    return {&dm.PgConnection1(), &dm.helpers(), &dm.globalTables()};
}

namespace
{

// Every live copy of a shared lookup, by the lookup's name.
QMultiHash<QString, QPointer<ResultRowSource>> &liveCopies()
{
    static QMultiHash<QString, QPointer<ResultRowSource>> copies;
    return copies;
}

} // namespace

ResultRowSource *sharedLookup(const CardContext &context, const QString &name, QObject *parent)
{
    auto *rows = new ResultRowSource(parent);
    if (context.lookups && context.lookups->isOpen())
        rows->setResult(context.lookups->lookup(name));
    // Registered even when the lookups are closed and the copy is empty, so a later refresh can
    // still fill it.
    liveCopies().insert(name, rows);
    return rows;
}

void refreshSharedLookup(const CardContext &context, const QString &name)
{
    if (!context.lookups || !context.lookups->isOpen())
        return;
    context.lookups->refreshLookup(name);
    auto &copies = liveCopies();
    // Entries with the same key are adjacent in the hash, so the walk stops at the first other
    // key. A QPointer turns null when its window destroys the copy; such entries are dropped here,
    // and erase already returns the next position.
    for (auto it = copies.find(name); it != copies.end() && it.key() == name;) {
        if (it.value().isNull()) {
            it = copies.erase(it);
        } else {
            it.value()->setResult(context.lookups->lookup(name));
            ++it;
        }
    }
}

} // namespace zelmo::entitylists
