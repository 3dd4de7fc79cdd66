/*
 * Finds a row's display text from its key through an index built on the first lookup. Signals from
 * the source only mark the index stale, so a burst of changes costs one rebuild at the next
 * lookup.
 */
#include "appcore/data/LookupList.h"

namespace zelmo
{

LookupList::LookupList(RowSource *source, QString keyField, QStringList textFields, QObject *parent)
    : QObject(parent), m_source(source), m_keyField(std::move(keyField)), m_textFields(std::move(textFields))
{
    auto invalidate = [this] { m_built = false; };
    connect(source, &RowSource::sourceReset, this, invalidate);
    connect(source, &RowSource::rowsInserted, this, invalidate);
    connect(source, &RowSource::rowsRemoved, this, invalidate);
    // A changed row may hold a new key, so it invalidates the index as well.
    connect(source, &RowSource::rowChanged, this, invalidate);
}

void LookupList::rebuild() const
{
    m_rowByKey.clear();
    // Set before the early returns, so an absent key field is not searched for again until the
    // source signals.
    m_built = true;
    if (!m_source)
        return;
    const int keyIndex = m_source->fieldIndex(m_keyField);
    if (keyIndex < 0)
        return;
    for (int r = 0; r < m_source->rowCount(); ++r) {
        const Variant key = m_source->value(r, keyIndex);
        if (!key.isEmptyOrNull())
            m_rowByKey.insert(key.toString(), r);
    }
}

int LookupList::rowOf(const Variant &key) const
{
    if (key.isEmptyOrNull())
        return -1;
    if (!m_built)
        rebuild();
    return m_rowByKey.value(key.toString(), -1);
}

QString LookupList::text(const Variant &key) const
{
    const int row = rowOf(key);
    if (row < 0)
        return QString();
    QStringList parts;
    for (const QString &f : m_textFields)
        parts << m_source->value(row, f).toString();
    return parts.join(QStringLiteral(" - "));
}

} // namespace zelmo
