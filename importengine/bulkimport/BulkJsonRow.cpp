/*
 * Writes source rows as JSON text from prefixes prepared once per column, so a row only adds its
 * escaped cells. The object keeps state between rows: names, used names and prefixes grow together
 * when a row is wider than the known columns.
 */
#include "importengine/bulkimport/BulkJsonRow.h"

#include "appcore/core/TextRoutines.h"
#include "importengine/bulkimport/BulkColumnNames.h"

namespace zelmo::bulk
{

void AppendJsonStringBody(QString &out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // One such character sends the whole text through EscapeJsonString, which is why the loop
        // ends there; nothing has been appended before that point.
        if (u < 0x20 || u == u'"' || u == u'\\') {
            out += EscapeJsonString(text.toString());
            return;
        }
    }
    out += text;
}

BulkJsonRow::BulkJsonRow(const QStringList &names) : m_keys(DistinctJsonKeys(names))
{
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        m_used.insert(m_keys[i]);
        QString prefix = i == 0 ? QStringLiteral("\"") : QStringLiteral(",\"");
        AppendJsonStringBody(prefix, m_keys[i]);
        prefix += QLatin1String("\":\"");
        m_prefixes.push_back(prefix);
    }
}

void BulkJsonRow::addKeyFor(qsizetype column)
{
    const QString base = SpreadsheetColumnName(static_cast<int>(column)).toLower();
    QString key = base;
    // If a header is already called "c", the extra column at index 2 becomes "c_2".
    for (int n = 2; m_used.contains(key); ++n)
        key = base + QLatin1Char('_') + QString::number(n);
    m_used.insert(key);
    m_keys << key;
    m_prefixes.push_back(QStringLiteral(",\"") + key + QStringLiteral("\":\""));
}

QString BulkJsonRow::build(const std::vector<QStringView> &cells)
{
    QString out;
    out.reserve(256);
    out += QLatin1Char('{');
    // Names added by earlier rows count as well, so once a column has been added, later rows write
    // it even when empty.
    const qsizetype named = m_keys.size();
    bool first = true;
    for (qsizetype i = 0; i < static_cast<qsizetype>(cells.size()) || i < named; ++i) {
        const QStringView cell = i < static_cast<qsizetype>(cells.size()) ? cells[size_t(i)] : QStringView();
        if (i >= named) {
            if (cell.isEmpty())
                continue;
            // Skipped empty columns get a key too, because keys and prefixes are indexed by
            // column. With two names and only cell 3 filled beyond them, "c" and "d" are added but
            // just "d" is written.
            while (m_keys.size() <= i)
                addKeyFor(m_keys.size());
        }
        // The first member's prefix has no comma, except when the row holds
        // no named column at all.
        const QString &prefix = m_prefixes[size_t(i)];
        out += first && i > 0 ? QStringView(prefix).mid(1) : QStringView(prefix);
        first = false;
        AppendJsonStringBody(out, cell);
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace zelmo::bulk
