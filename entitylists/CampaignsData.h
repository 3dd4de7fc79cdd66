#pragma once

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

namespace zelmo::entitylists
{

// The data of the advertising campaigns window: the campaigns (their start
// and end keep their day only) and, for the current one, the releases and
// titles it promotes.
class CampaignsData : public QObject
{
    Q_OBJECT
public:
    explicit CampaignsData(db::Connection &connection, QObject *parent = nullptr);

    // Reads the campaigns and the current one's links. Throws db::DbError.
    void open();
    // Links releases or titles to the current campaign, each once; the link
    // list is read again when one was added. A campaign not saved yet takes
    // none. Returns the links added; a failing insert is shown and the next
    // key still linked.
    int linkReleases(const QVector<qint64> &idsupports);
    int linkTitles(const QVector<qint64> &idtitres);

    Dataset *fCP = nullptr;
    Dataset *qPubsSupp = nullptr;
    Dataset *qPubsTitles = nullptr;

private:
    int linkToCampaign(const QVector<qint64> &keys, const QString &keyColumn, const QString &table,
                       Dataset *links);

    db::Connection &m_connection;
};

} // namespace zelmo::entitylists
