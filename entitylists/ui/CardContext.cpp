#include "entitylists/ui/CardContext.h"

#include "appcore/data/ResultRowSource.h"
#include "appcore/startup/GlobalTables.h"
#include "appcore/startup/TDM.h"

namespace zelmo::entitylists
{

CardContext CardContext::of(TDM &dm)
{
    return {&dm.PgConnection1(), &dm.helpers(), &dm.globalTables()};
}

ResultRowSource *sharedLookup(const CardContext &context, const QString &name, QObject *parent)
{
    auto *rows = new ResultRowSource(parent);
    if (context.lookups && context.lookups->isOpen())
        rows->setResult(context.lookups->lookup(name));
    return rows;
}

} // namespace zelmo::entitylists
