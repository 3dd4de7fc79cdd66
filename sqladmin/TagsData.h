#pragma once

#include "appcore/core/Variant.h"

#include <QObject>
#include <QVector>

namespace zelmo
{
class Dataset;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::sqladmin
{

// The data of the Configuration's "Tags" page: the tags (one in use is never
// deleted) and the titles and releases linked to the focused one.
class TagsData : public QObject
{
    Q_OBJECT
public:
    explicit TagsData(db::Connection &connection, QObject *parent = nullptr);

    // Why rows cannot be linked to the focused tag now ("Vous devriez
    // d'abord créer un tag...", "Vous devez d'abord enregistrer le tag");
    // empty when they can.
    QString linkRefusal() const;
    // Links the titles, then the releases, to the focused tag (linkTagToRows)
    // and reads the links again when a statement ran. Throws db::DbError; the
    // links are read again and the ones made before stay.
    int link(const QVector<Variant> &titles, const QVector<Variant> &releases);

    Dataset *tags() const { return m_tags; }
    Dataset *links() const { return m_links; }

private:
    db::Connection &m_connection;
    Dataset *m_tags;
    Dataset *m_links;
};

} // namespace zelmo::sqladmin
