#pragma once

#include <QObject>

namespace zelmo
{
class Dataset;
class ResultRowSource;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// The data of the project card: the project, the releases and titles
// attached to it, its quantities per contract and closing, and the lists
// their drop-down columns show.
class ProjectCardData : public QObject
{
    Q_OBJECT
public:
    explicit ProjectCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads project `idprojet` (-1: none, before a new one is inserted).
    // Throws db::DbError.
    void open(qint64 idprojet);
    // The musical genres to choose from. Throws db::DbError.
    void readGenres();
    // The contracts with their payees, for the quantities' column. Throws db::DbError.
    void readContracts();

    Dataset *qProjets = nullptr;
    ResultRowSource *TGenresMusicaux = nullptr;
    Dataset *qSUP = nullptr;
    Dataset *qTitres = nullptr;
    Dataset *qVentesProjets = nullptr;
    ResultRowSource *qCTR = nullptr;

signals:
    // The project row was written: the other windows' project lists follow.
    void projectStored();

private:
    db::Connection &m_connection;
};

} // namespace zelmo::entitylists
