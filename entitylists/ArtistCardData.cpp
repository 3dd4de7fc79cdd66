/*
 * Holds the dataset behind an artist card: the constructor sets its query, update table, key
 * sequence and default value, and open() then loads the single artist asked for.
 */
#include "entitylists/ArtistCardData.h"

#include "appcore/data/Dataset.h"
#include "entitylists/CardDatasets.h"

namespace zelmo::entitylists
{

ArtistCardData::ArtistCardData(db::Connection &connection, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ArtistCardData"));
    qAd = namedDataset(connection, this, "qAd", QStringLiteral("SELECT * FROM artists WHERE idad=:idad"));
    qAd->setUpdateTable(QStringLiteral("artists"), QStringLiteral("idad"));
    qAd->setKeySequence(QStringLiteral("ad_id_seq"));
    qAd->setDefaultValue(QStringLiteral("ensommeil"), Variant(false));
}

void ArtistCardData::open(qint64 idad)
{
    // The query's :idad needs its value before the dataset is opened.
    qAd->setParam(QStringLiteral("idad"), Variant(idad));
    qAd->open();
}

} // namespace zelmo::entitylists
