#pragma once

#include <QList>
#include <QObject>
#include <QString>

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

// The data of the Configuration window's own pages: the settings row and
// the reference tables (release types and categories, distributors, country
// groups and their countries, price categories, translations, currencies,
// countries, permissions, distributor types) with their rules: the
// settings' contribution bases lie between 1 and 100, a new distributor
// takes "*" and 100 %, a reference row in use is never deleted. Each write
// of a table other windows list is announced, by the name of that list.
class ConfigurationData : public QObject
{
    Q_OBJECT
public:
    // `owner`: the database owner role, whose members the permissions offer.
    ConfigurationData(db::Connection &connection, const QString &owner, QObject *parent = nullptr);

    struct Edited {
        Dataset *dataset;
        QString name;
    };
    // The datasets the pages edit, in their creation order.
    const QList<Edited> &edited() const { return m_edited; }
    // An edited dataset, or a list ("qUsers", "qPaysLookup"), by name; null
    // when there is none.
    Dataset *dataset(const QString &name) const;

signals:
    // The settings row was written.
    void configStored();
    // A table behind shared list `lookup` ("qPays", ...) changed.
    void lookupChanged(const QString &lookup);

private:
    Dataset *newDataset(const QString &name, const QString &sql, const QString &table, const QString &key,
                        const QString &sequence = QString());

    db::Connection &m_connection;
    QList<Edited> m_edited;
};

} // namespace zelmo::sqladmin
