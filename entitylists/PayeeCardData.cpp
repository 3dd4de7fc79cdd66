/*
 * Holds the payee card's record, its three editable details and its drop-down lists. The
 * constructor only describes the datasets: qBenef is the master, and the links, balances and
 * movements follow it through idbeneficiaire. open() then picks the payee, while the two contract
 * lists are filled by their own calls. The two copy commands write outside the datasets and
 * afterwards refresh what they changed.
 */
#include "entitylists/PayeeCardData.h"

#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "entitylists/CardDatasets.h"
#include "entitylists/CloneContrat.h"

#include <stdexcept>

namespace zelmo::entitylists
{

PayeeCardData::PayeeCardData(db::Connection &c, QObject *parent) : QObject(parent), m_connection(c)
{
    setObjectName(QStringLiteral("PayeeCardData"));
    const QString key = QStringLiteral("idbeneficiaire");
    qBenef =
        namedDataset(c, this, "qBenef",
                     QStringLiteral("SELECT * FROM beneficiaires WHERE idbeneficiaire = :idbeneficiaire"));
    qBenef->setUpdateTable(QStringLiteral("beneficiaires"), key);
    qBenef->setKeySequence(QStringLiteral("beneficiaires_id_seq"));

    // These three are lists to choose from, with no update table; they have no rows from the
    // server until their read method has run.
    qArtists = new ResultRowSource(this);
    qContrats = new ResultRowSource(this);
    ql_contrats = new ResultRowSource(this);

    // `ouvrir` is a constant text giving the grid a column to show on each row. `lettrage` and
    // `isactive` come from contrats, not from the link, so these three are made read-only below
    // and only the link's own columns are written.
    qLienContratBenef = namedDataset(
        c, this, "qLienContratBenef",
        QStringLiteral(
            "SELECT '...'::text AS ouvrir, lcb.idliencontratbenef, lcb.idcontrat, lcb.idbeneficiaire, "
            "lcb.proratan, lcb.proratad, "
            "lcb.sortorder, c.lettrage, c.isactive FROM liencontratbenef lcb "
            "JOIN contrats c ON c.idcontrat=lcb.idcontrat WHERE lcb.idbeneficiaire = :idbeneficiaire "
            "ORDER BY lcb.sortorder, c.numero"));
    qLienContratBenef->setUpdateTable(QStringLiteral("liencontratbenef"),
                                      QStringLiteral("idliencontratbenef"));
    qLienContratBenef->setKeySequence(QStringLiteral("liencontratbenef_idliencontratbenef_seq"));
    qLienContratBenef->setFieldReadOnly(QStringLiteral("ouvrir"), true);
    qLienContratBenef->setFieldReadOnly(QStringLiteral("lettrage"), true);
    qLienContratBenef->setFieldReadOnly(QStringLiteral("isactive"), true);
    qLienContratBenef->setFieldRequired(QStringLiteral("idcontrat"), true);
    qLienContratBenef->setFieldRequired(key, true);
    // Ties the links to the payee: the first key is the same column as the second, and the
    // :idbeneficiaire parameter of the statement carries the same name.
    qLienContratBenef->setMaster(qBenef, key, key);
    // The "Tri" column holds two characters on this card.
    qLienContratBenef->beforePost = [](Dataset &ds) {
        // Two characters such as "AB" pass and "ABC" throws before the row is written; an empty
        // value has size 0 and passes.
        if (ds.fieldValue(QStringLiteral("sortorder")).toString().size() > 2)
            throw std::runtime_error("Tri : deux caractères au plus");
    };

    // Rows closed on the same date are ordered by their key, so their order stays the same from
    // one read to the next.
    TBenefContrats =
        namedDataset(c, this, "TBenefContrats",
                     QStringLiteral("SELECT idsoldebenef, idbeneficiaire, idcontrat, solde, datecloture "
                                    "FROM benefcontrats WHERE idbeneficiaire = :idbeneficiaire "
                                    "ORDER BY datecloture, idsoldebenef"));
    TBenefContrats->setUpdateTable(QStringLiteral("benefcontrats"), QStringLiteral("idsoldebenef"));
    TBenefContrats->setKeySequence(QStringLiteral("benefcontrats_idsoldebenef_seq"));
    TBenefContrats->setMaster(qBenef, key, key);

    fMVTS = namedDataset(
        c, this, "fMVTS",
        QStringLiteral("SELECT idmvtfin, idbeneficiaire, montant, tva, isnet, idcontrat, dateope, "
                       "dateetat, libelle FROM mvtsfin WHERE idbeneficiaire = :idbeneficiaire "
                       "ORDER BY dateope, idmvtfin"));
    fMVTS->setUpdateTable(QStringLiteral("mvtsfin"), QStringLiteral("idmvtfin"));
    fMVTS->setKeySequence(QStringLiteral("mvtsfin_id_seq"));
    fMVTS->setMaster(qBenef, key, key);
}

void PayeeCardData::open(qint64 idbeneficiaire)
{
    // The parameter has to be set before the open, since the statement selects the payee by it.
    qBenef->setParam(QStringLiteral("idbeneficiaire"), Variant(idbeneficiaire));
    qBenef->open();
    qArtists->setResult(m_connection.exec(QStringLiteral(
        "SELECT idad, nom, prenom, concat_ws(' ', nom, prenom) AS nomprenom FROM artists ORDER BY nom")));
}

void PayeeCardData::readContractList()
{
    qContrats->setResult(m_connection.exec(
        QStringLiteral("SELECT idcontrat, numero, lettrage, isactive FROM contrats ORDER BY numero")));
}

void PayeeCardData::readPayeeContracts()
{
    // Without a current payee the key -1 stands for none. The join gives one row per link, so a
    // contract linked twice to the payee would be listed twice.
    ql_contrats->setResult(m_connection.exec(
        QStringLiteral("SELECT c.idcontrat, c.numero FROM contrats c JOIN liencontratbenef l ON "
                       "l.idcontrat=c.idcontrat WHERE l.idbeneficiaire = :idbeneficiaire ORDER BY c.numero"),
        {{QStringLiteral("idbeneficiaire"), Variant(qBenef->currentRow() < 0 ? -1 : qBenef->currentKey())}}));
}

std::optional<int> PayeeCardData::cloneFocusedContract()
{
    // Works on the link under the cursor and returns nothing in three cases: no current row, no
    // contract chosen in it, or a copy that did not succeed.
    const int row = qLienContratBenef->currentRow();
    if (row < 0)
        return std::nullopt;
    const Variant idcontrat = qLienContratBenef->value(row, QStringLiteral("idcontrat"));
    // A link still being typed has no contract to copy.
    if (idcontrat.isEmptyOrNull())
        return std::nullopt;
    // The copy shows its own failure; the lists stay as they were.
    const std::optional<int> copy = CloneContrat(m_connection, idcontrat.toInt());
    if (!copy)
        return std::nullopt;
    // Reached only when a copy exists. The contract list is read before the links, so a link to
    // the new contract finds its entry there. ql_contrats is not read again here.
    readContractList();
    qLienContratBenef->refresh();
    return copy;
}

void PayeeCardData::duplicateFocusedMovement()
{
    // The copy is made of the movement as saved.
    if (fMVTS->isEditing())
        fMVTS->post();
    // The server copies the stored row, which is why a pending edit is posted first. idmvtfin is
    // left out of the column list, as the copy needs a key of its own. A column added to mvtsfin
    // must be added to both lists here to be carried over. If the row is gone from the table, the
    // SELECT finds nothing and nothing is inserted.
    m_connection.exec(
        QStringLiteral(
            "INSERT INTO mvtsfin (idbeneficiaire,dateope,dateetat,libelle,montant,tva,isnet,idcontrat) "
            "SELECT idbeneficiaire,dateope,dateetat,libelle,montant,tva,isnet,idcontrat FROM mvtsfin "
            "WHERE idmvtfin=:idmvtfin"),
        {{QStringLiteral("idmvtfin"), Variant(fMVTS->currentKey())}});
    // The insert went past the dataset, so the copy shows only after this new read.
    fMVTS->refresh();
}

} // namespace zelmo::entitylists
