#pragma once

#include <QString>

class QObject;

namespace zelmo
{
class Dataset;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// A dataset over `sql` with its object name: a card and its tests find it
// by that name.
Dataset *namedDataset(db::Connection &connection, QObject *parent, const char *name, const QString &sql);

} // namespace zelmo::entitylists
