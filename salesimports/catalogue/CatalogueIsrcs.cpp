/*
 * Two hash tables map an ISRC to a title key, one filled from the titles' own column and one from
 * the code rows. Insertions go through addFirst and find normalises its argument the same way, so
 * case and outer spaces make no difference. readCodes stores nothing itself: its rows reach the
 * table only when handed to addCodes.
 */
#include "salesimports/catalogue/CatalogueIsrcs.h"

#include "appcore/db/Connection.h"

namespace zelmo::salesimports
{

namespace
{

void addFirst(QHash<QString, int> &hash, const QString &isrc, int idtitre)
{
    const QString key = isrc.trimmed().toUpper();
    // The first title stored keeps the ISRC, so the queries' sort order decides: if titles 12 and
    // 40 share one, 12 arrives first and 40 is dropped. Keys below 1 are refused because find uses
    // 0 for "none".
    if (key.isEmpty() || idtitre <= 0 || hash.contains(key))
        return;
    hash.insert(key, idtitre);
}

} // namespace

void CatalogueIsrcs::readTitles(db::Connection &connection)
{
    const db::ResultSet rows = connection.exec(
        QStringLiteral("SELECT isrc, idtitre FROM titres WHERE isrc IS NOT NULL AND btrim(isrc) <> '' "
                       "ORDER BY idtitre"));
    m_titles.reserve(m_titles.size() + rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r)
        addFirst(m_titles, rows.text(r, 0), rows.value(r, 1).toInt());
}

db::ResultSet CatalogueIsrcs::readCodes(db::Connection &connection)
{
    return connection.exec(QStringLiteral("SELECT code, idtitre FROM codes WHERE idtitre IS NOT NULL "
                                          "AND codetype = 'ISRC' AND code IS NOT NULL ORDER BY idcode"));
}

void CatalogueIsrcs::addCodes(const db::ResultSet &codes)
{
    m_codes.reserve(m_codes.size() + codes.rowCount());
    for (int r = 0; r < codes.rowCount(); ++r)
        addFirst(m_codes, codes.text(r, 0), codes.value(r, 1).toInt());
}

void CatalogueIsrcs::addTitle(const QString &isrc, int idtitre)
{
    addFirst(m_titles, isrc, idtitre);
}

void CatalogueIsrcs::addCode(const QString &isrc, int idtitre)
{
    addFirst(m_codes, isrc, idtitre);
}

int CatalogueIsrcs::find(const QString &isrc) const
{
    const QString key = isrc.trimmed().toUpper();
    if (key.isEmpty())
        return 0;
    // value() gives 0 for an absent ISRC, and no stored key is 0, so a zero here means the codes
    // lack it and the titles are tried next.
    if (const int id = m_codes.value(key))
        return id;
    return m_titles.value(key);
}

QString CatalogueIsrcs::foundLine(const QString &isrc, int idtitre)
{
    return QStringLiteral("ISRC %1 déjà au catalogue : titre %2").arg(isrc).arg(idtitre);
}

void CatalogueIsrcs::clear()
{
    m_titles.clear();
    m_codes.clear();
}

} // namespace zelmo::salesimports
