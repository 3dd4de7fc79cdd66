/*
 * Turns header texts into names for the bulk import: JSON member names, unique headers to write
 * back, and preview captions. The functions share no state and keep the order and number of the
 * columns they are given.
 */
#include "importengine/bulkimport/BulkColumnNames.h"

#include "appcore/core/TextRoutines.h"

#include <QSet>

#include <vector>

namespace zelmo::bulk
{

QString NormaliseColumnName(const QString &header)
{
    const QString folded = StripAccents(header).toLower();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        const char16_t u = c.unicode();
        // Accents must already be folded here, otherwise an accented letter would be dropped
        // instead of kept as its base letter. A header made only of other characters gives an
        // empty name.
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_')
            out += c;
    }
    return out;
}

QStringList MakeHeadersUnique(const QStringList &names)
{
    QStringList out;
    QSet<QString> taken;
    for (const QString &raw : names) {
        QString name = raw.trimmed();
        if (name.isEmpty())
            name = QStringLiteral("col");
        if (taken.contains(name)) {
            // Generated names count as taken too: "a", "a1", "a" gives "a", "a1", "a2".
            int n = 1;
            while (taken.contains(name + QString::number(n)))
                ++n;
            name += QString::number(n);
        }
        taken.insert(name);
        out << name;
    }
    return out;
}

QStringList DistinctJsonKeys(const QStringList &names)
{
    // Every name stays with the first column that holds it; the repeats are
    // renamed once all first holders are known.
    QSet<QString> used;
    QStringList out = names;
    std::vector<qsizetype> repeats;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (used.contains(names[i]))
            repeats.push_back(i);
        else
            used.insert(names[i]);
    }
    // For "a", "a", "a_2" the set already holds "a" and "a_2", so the second column becomes "a_3"
    // and the third keeps its name.
    for (const qsizetype i : repeats) {
        int n = 2;
        QString candidate;
        do
            candidate = names[i] + QLatin1Char('_') + QString::number(n++);
        while (used.contains(candidate));
        used.insert(candidate);
        out[i] = candidate;
    }
    return out;
}

QString PreviewColumnCaption(int p, const QString &rawHeader)
{
    return SpreadsheetColumnName(p) + QLatin1Char('.') + QString::number(p + 1) + QLatin1Char(' ') +
           rawHeader;
}

} // namespace zelmo::bulk
