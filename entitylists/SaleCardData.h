#pragma once

#include "appcore/core/Variant.h"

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

// Refuses (std::runtime_error "Vous devez choisir un support OU un titre")
// a sales line without exactly one of a release and a title (NULL and -1
// count as missing).
void checkSalesLineTarget(const Variant &idsupport, const Variant &idtitre);

// The data of the sale card: the sales line, written only when it points
// to exactly one release or one title, and the releases and titles its
// drop-down lists offer.
class SaleCardData : public QObject
{
    Q_OBJECT
public:
    explicit SaleCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads the releases and titles to choose from. Throws db::DbError.
    void readLists();
    // Reads sales line `idvente`. Throws db::DbError.
    void open(qint64 idvente);
    // Writes the line if it is being edited; the release-or-title rule throws.
    void postEdits();

    Dataset *qVEN = nullptr;
    ResultRowSource *qSupports = nullptr;
    ResultRowSource *qTitres = nullptr;

private:
    db::Connection &m_connection;
};

} // namespace zelmo::entitylists
