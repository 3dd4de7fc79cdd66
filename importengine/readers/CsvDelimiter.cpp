/*
 * Picks a line's delimiter by counting each candidate character in it and keeping the one with the
 * highest count.
 */
#include "importengine/readers/CsvDelimiter.h"

#include <QRegularExpression>

namespace zelmo::readers
{

QChar DetectCsvDelimiter(const QString &line, const QString &candidates)
{
    static const QRegularExpression tabWord(QStringLiteral("tab|\\$09"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString list = candidates.isEmpty() ? QStringLiteral(",;\t;|") : candidates;
    list.replace(tabWord, QStringLiteral("\t"));
    // Cut after the words became TABs, so "tab" uses only one of the fifty places.
    list.truncate(50);

    QChar best(0);
    qsizetype bestCount = 0;
    for (const QChar c : std::as_const(list)) {
        const qsizetype count = line.count(c);
        if (count > bestCount) {
            best = c;
            bestCount = count;
        }
    }
    return best;
}

} // namespace zelmo::readers
