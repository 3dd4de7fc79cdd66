/*
 * Reads a typed date by matching one of two anchored patterns and letting QDate judge the day, and
 * checks unfinished input against a looser pattern.
 */
#include "appcore/core/TypedDate.h"

#include <QRegularExpression>

namespace zelmo
{

std::optional<QDate> parseTypedDate(const QString &text)
{
    static const QRegularExpression withSlashes(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = withSlashes.match(t);
    if (!m.hasMatch())
        m = digitsOnly.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    // QDate takes year, month, day, so the captures go in reverse: "5/3/2024" gives QDate(2024, 3,
    // 5).
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool canBecomeTypedDate(const QString &text)
{
    // An empty text passes, so the field can be cleared.
    static const QRegularExpression partial(QStringLiteral("^[0-9/]{0,10}$"));
    return partial.match(text.trimmed()).hasMatch();
}

} // namespace zelmo
