/*
 * Holds the list of campaigns and two detail lists that follow the current campaign through its
 * idcpub, and adds link rows for a batch of keys. The constructor sets SQL, keys and master links;
 * open() then reads the campaigns before the details, because the details take their :idcpub from
 * the current campaign. Both public link methods end in linkToCampaign, differing only in key
 * column, link table and the list to read again.
 */
#include "entitylists/CampaignsData.h"

#include "appcore/data/Dataset.h"
#include "entitylists/CardDatasets.h"
#include "entitylists/DroppedLinks.h"

#include <cmath>

namespace zelmo::entitylists
{

namespace
{

// A campaign's start and end keep their day only.
void keepDayOnly(Dataset &ds, const QString &field)
{
    const Variant v = ds.fieldValue(field);
    if (v.isEmptyOrNull())
        return;
    // A date-time counts days, with the time of day as the fraction, so floor drops the time:
    // 45000.75 becomes 45000.0. A value that is already whole is not assigned again.
    const double days = v.toDateTime();
    if (days != std::floor(days))
        ds.setFieldValue(field, Variant::fromDateTime(std::floor(days)));
}

} // namespace

CampaignsData::CampaignsData(db::Connection &c, QObject *parent) : QObject(parent), m_connection(c)
{
    setObjectName(QStringLiteral("CampaignsData"));

    fCP = namedDataset(
        c, this, "fCP",
        QStringLiteral("SELECT idcpub, libelle, prixnet, prixtarif, datedebut, datefin FROM cpubs "
                       "ORDER BY idcpub"));
    fCP->setUpdateTable(QStringLiteral("cpubs"), QStringLiteral("idcpub"));
    fCP->setKeySequence(QStringLiteral("cpubs_id_seq"));
    fCP->beforePost = [](Dataset &ds) {
        keepDayOnly(ds, QStringLiteral("datedebut"));
        keepDayOnly(ds, QStringLiteral("datefin"));
    };

    // The LEFT JOIN with COALESCE keeps a release that has no project and shows an empty project
    // name for it.
    qPubsSupp = namedDataset(
        c, this, "qPubsSupp",
        QStringLiteral(
            "SELECT ps.idpubssupp, ps.idsupport, s.nom, s.ref, COALESCE(p.nom,'')::VARCHAR(50) AS nomprojet "
            "FROM pubssupp ps JOIN supports s ON s.idsupport=ps.idsupport "
            "LEFT JOIN projets p ON p.idprojet=s.idprojet WHERE ps.idcpub = :idcpub ORDER BY ps.idpubssupp"));
    qPubsSupp->setUpdateTable(QStringLiteral("pubssupp"), QStringLiteral("idpubssupp"));
    qPubsSupp->setMaster(fCP, QStringLiteral("idcpub"), QStringLiteral("idcpub"));

    qPubsTitles = namedDataset(
        c, this, "qPubsTitles",
        QStringLiteral("SELECT pt.idpubstitles, pt.idtitre, t.nom, t.interprete FROM pubstitles pt "
                       "JOIN titres t USING (idtitre) WHERE pt.idcpub = :idcpub "
                       "ORDER BY pt.idpubstitles"));
    qPubsTitles->setUpdateTable(QStringLiteral("pubstitles"), QStringLiteral("idpubstitles"));
    qPubsTitles->setMaster(fCP, QStringLiteral("idcpub"), QStringLiteral("idcpub"));
}

void CampaignsData::open()
{
    fCP->open();
    qPubsSupp->open();
    qPubsTitles->open();
}

int CampaignsData::linkReleases(const QVector<qint64> &idsupports)
{
    return linkToCampaign(idsupports, QStringLiteral("idsupport"), QStringLiteral("pubssupp"), qPubsSupp);
}

int CampaignsData::linkTitles(const QVector<qint64> &idtitres)
{
    return linkToCampaign(idtitres, QStringLiteral("idtitre"), QStringLiteral("pubstitles"), qPubsTitles);
}

int CampaignsData::linkToCampaign(const QVector<qint64> &keys, const QString &keyColumn, const QString &table,
                                  Dataset *links)
{
    // A campaign not saved yet has no key to link to.
    if (!fCP->isOpen() || fCP->currentRow() < 0 || fCP->state() == DatasetState::Insert)
        return 0;
    // The key is read once, so the whole batch goes to the same campaign.
    const qint64 idcpub = fCP->currentKey();
    QVector<LinkRow> linkRows;
    for (qint64 key : keys)
        linkRows.append({{QStringLiteral("idcpub"), Variant(idcpub)}, {keyColumn, Variant(key)}});
    // %1 and %2 become the table and its key column; for releases the check reads "SELECT 1 FROM
    // pubssupp WHERE idcpub=:idcpub AND idsupport=:idsupport". The parameter names must match the
    // names in each LinkRow.
    const int inserted = linkDroppedRows(
        m_connection,
        {QStringLiteral("SELECT 1 FROM %1 WHERE idcpub=:idcpub AND %2=:%2").arg(table, keyColumn),
         QStringLiteral("INSERT INTO %1 (idcpub,%2) VALUES (:idcpub,:%2)").arg(table, keyColumn),
         {}},
        linkRows);
    if (inserted > 0)
        links->refresh();
    return inserted;
}

} // namespace zelmo::entitylists
