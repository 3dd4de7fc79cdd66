#pragma once

#include <QObject>

#include <optional>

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

// The data of the payee card: the payee and its details (contract links
// and shares, balances per contract and closing, financial movements), the
// lists their drop-down columns show, and the copies made from the card: a
// linked contract (CloneContrat, keeping the payee links) and a movement.
class PayeeCardData : public QObject
{
    Q_OBJECT
public:
    explicit PayeeCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads payee `idbeneficiaire` (-1: none yet) and the artists to choose
    // from. Throws db::DbError.
    void open(qint64 idbeneficiaire);
    // Every contract, for the links' column. Throws db::DbError.
    void readContractList();
    // The payee's own contracts, for the balances' and movements' column.
    void readPayeeContracts();
    // Copies the contract of the focused link; on success the contract list
    // and the links are read again and the copy's key returned. A failure is
    // shown by the copy and nothing is read again.
    std::optional<int> cloneFocusedContract();
    // Copies the focused movement as saved (a pending edit is written
    // first) and reads the movements again. Throws db::DbError.
    void duplicateFocusedMovement();

    Dataset *qBenef = nullptr;
    Dataset *qLienContratBenef = nullptr;
    Dataset *TBenefContrats = nullptr;
    Dataset *fMVTS = nullptr;
    ResultRowSource *qArtists = nullptr;
    ResultRowSource *qContrats = nullptr;
    ResultRowSource *ql_contrats = nullptr;

private:
    db::Connection &m_connection;
};

} // namespace zelmo::entitylists
