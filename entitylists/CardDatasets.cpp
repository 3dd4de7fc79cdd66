/*
 * Creates a dataset under `parent` with its name and SQL set; keys, master links and opening are
 * left to the caller.
 */
#include "entitylists/CardDatasets.h"

#include "appcore/data/Dataset.h"

namespace zelmo::entitylists
{

Dataset *namedDataset(db::Connection &connection, QObject *parent, const char *name, const QString &sql)
{
    auto *ds = new Dataset(connection, parent);
    ds->setObjectName(QLatin1String(name));
    ds->setSql(sql);
    return ds;
}

} // namespace zelmo::entitylists
