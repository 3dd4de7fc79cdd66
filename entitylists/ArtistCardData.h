#pragma once

#include <QObject>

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

// The data of the artist card: the artist or other rights holder, a new
// one awake ("En sommeil" unticked).
class ArtistCardData : public QObject
{
    Q_OBJECT
public:
    explicit ArtistCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads artist `idad` (-1: none, before a new one is inserted). Throws db::DbError.
    void open(qint64 idad);

    Dataset *qAd = nullptr;
};

} // namespace zelmo::entitylists
