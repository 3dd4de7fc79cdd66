#pragma once

#include "appcore/db/Connection.h"

#include <QString>

namespace zelmo::salesimports
{

class CatalogueFeedback;

// The artists, contracts and payees the payees import writes, each found
// again when it exists so that importing a workbook twice creates nothing
// the second time. Every reuse is logged, naming what was reused.
class PayeesImportRows
{
public:
    PayeesImportRows(db::Connection &connection, CatalogueFeedback &feedback);

    // The artist of the contract numbered `number` (the lowest key); a
    // contract without a number belongs to the row only when its artist is
    // named `artist`. 0 when there is none.
    int artistOfContract(const QString &number, const QString &artist);
    // The artist named `artist` (the lowest key), 0 when there is none.
    int artistNamed(const QString &artist);
    // The artist of a contract numbered `number` that already pays this
    // payee under an artist named `artist`; 0 when there is none.
    int artistOfPayee(const QString &number, const QString &artist, const QString &accountNumber,
                      const QString &payee);
    // Whether the artist already has this payee (same accounting number and
    // name).
    bool payeeOf(int idad, const QString &accountNumber, const QString &payee);

    // A new artist and its contract; returns the artist.
    int createArtistAndContract(const QString &artist, const QString &number);
    // A new contract of the artist; returns the artist.
    int createContract(int idad, const QString &number);
    // A new payee with the columns of `values` (idad, numerocomptable, nom,
    // enanglais, adr1 to adr5, objetdecompte, proratan, charges).
    void createPayee(const db::Params &values);

private:
    void log(const QString &line);

    db::Connection &m_connection;
    CatalogueFeedback &m_feedback;
};

} // namespace zelmo::salesimports
