/*
 * Holds two datasets, the tags as master and the links of the focused tag as detail, and adds
 * links to that tag. link uses the current key without testing it, so linkRefusal has to be asked
 * first.
 */
#include "sqladmin/TagsData.h"

#include "appcore/data/Dataset.h"
#include "sqladmin/ConfigurationStore.h"
#include "sqladmin/ReferenceDeletes.h"

namespace zelmo::sqladmin
{

TagsData::TagsData(db::Connection &connection, QObject *parent)
    : QObject(parent), m_connection(connection), m_tags(new Dataset(connection, this)),
      m_links(new Dataset(connection, this))
{
    setObjectName(QStringLiteral("TagsData"));
    m_tags->setSql(QStringLiteral("SELECT idtag, name FROM tags ORDER BY name"));
    m_tags->setUpdateTable(QStringLiteral("tags"), QStringLiteral("idtag"));
    // Sorts by assettype, then assetname: releases ('S') come before titles ('T'). The name is the
    // release's when there is one, else the title's.
    m_links->setSql(QStringLiteral(
        "SELECT l.idtaglink, l.idtag, l.idtitre, l.idsupport, COALESCE(s.nom, t.nom)::varchar(200) AS "
        "assetname, "
        "CASE WHEN l.idsupport IS NULL THEN 'T' ELSE 'S' END AS assettype FROM taglinks l "
        "LEFT JOIN supports s ON s.idsupport = l.idsupport LEFT JOIN titres t ON t.idtitre = l.idtitre "
        "WHERE l.idtag = :idtag ORDER BY 6, 5"));
    guardReferenceDeletes(*m_tags, ReferenceTable::Tags);
    m_links->setUpdateTable(QStringLiteral("taglinks"), QStringLiteral("idtaglink"));
    m_links->setMaster(m_tags, QStringLiteral("idtag"), QStringLiteral("idtag"));
}

QString TagsData::linkRefusal() const
{
    if (m_tags->isEmpty())
        return QStringLiteral("Vous devriez d'abord créer un tag...");
    // A tag still being inserted has no stored row for a link to point at; a negative key is
    // treated alike.
    if (m_tags->state() == DatasetState::Insert || m_tags->currentKey() < 0)
        return QStringLiteral("Vous devez d'abord enregistrer le tag");
    return {};
}

int TagsData::link(const QVector<Variant> &titles, const QVector<Variant> &releases)
{
    int ran = 0;
    try {
        ran = linkTagToRows(m_connection, m_tags->currentKey(), titles, releases);
    } catch (...) {
        m_links->openOrRefresh();
        throw;
    }
    // When no statement ran the links have not changed, so the query is spared.
    if (ran > 0)
        m_links->openOrRefresh();
    return ran;
}

} // namespace zelmo::sqladmin
