#pragma once

#include <QList>
#include <QObject>

namespace zelmo
{
class Dataset;
class MemoryRowSource;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// The data of the contract card: the contract and its details (payees and
// their shares, abatements by release category, equivalences, provisions,
// castings, titles with their ratio, sales channels, tier tables), the lists
// their drop-down columns show, the defaults of new rows and the write
// hooks. A new contract is saved together with its default tier; a new
// channel manages releases and titles and pays on 100 %.
class ContractCardData : public QObject
{
    Q_OBJECT
public:
    explicit ContractCardData(db::Connection &connection, QObject *parent = nullptr);

    // Reads contract `idcontrat` (-1: none, before a new one is inserted)
    // with the details and lists the general tab shows.
    void open(qint64 idcontrat);
    // The contract's key, -1 while none is stored.
    qint64 contractKey() const;
    // Writes, then drops, the rows being edited: the contract first, then
    // its details.
    void postEdits();
    void cancelEdits();
    // The default tier stays: false while it is the focused one.
    bool mayDeleteFocusedTier() const;
    // Set once the contract is inserted, cleared by its first save.
    bool isCreation() const { return m_creation; }

    Dataset *qContrats = nullptr;
    Dataset *qSocietes = nullptr;
    Dataset *qNaturesContrats = nullptr;
    Dataset *qContratsParents = nullptr;
    Dataset *qArtists = nullptr;
    Dataset *qLienContratBenef = nullptr;
    Dataset *qBeneficiaires = nullptr;
    Dataset *qLienContratCategorie = nullptr;
    Dataset *fEQ = nullptr;
    Dataset *qProvisions = nullptr;
    Dataset *qCast = nullptr;
    Dataset *qSup = nullptr;
    Dataset *qTitreContrat = nullptr;
    Dataset *qTitres = nullptr;
    Dataset *fCAN = nullptr;
    Dataset *qBasePrix = nullptr;
    Dataset *qPays = nullptr;
    Dataset *qPaliers = nullptr;
    // A channel's sign of quantities: all, returns only, sales only.
    MemoryRowSource *quantitySigns = nullptr;

private:
    QList<Dataset *> written() const;
    void buildContract(db::Connection &c);
    void buildChannels(db::Connection &c);

    bool m_creation = false;
};

} // namespace zelmo::entitylists
