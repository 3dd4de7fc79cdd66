/*
 * Compares version texts by splitting each into a leading integer, groups of decimals and trailing
 * letters, then deciding on the first part that differs. The program's own version texts are kept
 * in one constant object.
 */
#include "appcore/startup/AppVersion.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace zelmo
{

namespace
{

struct ParsedVersion {
    qint64 major = 0;
    QStringList decimals;
    QString letters;
};

std::optional<ParsedVersion> parseVersion(const QString &text)
{
    // "7.035z" gives 7, one group "035" and "z". The limit of nine digits keeps the leading number
    // well within qint64.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,9})((?:\.\d+)*)([A-Za-z]*)$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    ParsedVersion v;
    v.major = m.captured(1).toLongLong();
    // The capture starts with a dot, so splitting ".035" yields an empty first piece that has to
    // be skipped.
    v.decimals = m.captured(2).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // Lower case makes "7.035Z" equal to "7.035z".
    v.letters = m.captured(3).toLower();
    return v;
}

int sign(int x)
{
    return (x > 0) - (x < 0);
}

} // namespace

std::optional<int> compareAppVersions(const QString &a, const QString &b)
{
    const std::optional<ParsedVersion> x = parseVersion(a), y = parseVersion(b);
    if (!x || !y)
        return std::nullopt;
    if (x->major != y->major)
        return x->major < y->major ? -1 : 1;
    const qsizetype groups = std::max(x->decimals.size(), y->decimals.size());
    // A missing group reads as an empty text and is padded to zeros, so "7" equals "7.0".
    for (qsizetype i = 0; i < groups; ++i) {
        // Decimals: padded on the right so that "1" reads as "100" next to "035".
        QString p = x->decimals.value(i), q = y->decimals.value(i);
        const qsizetype width = std::max(p.size(), q.size());
        p = p.leftJustified(width, QLatin1Char('0'));
        q = q.leftJustified(width, QLatin1Char('0'));
        // With equal widths, text order is numeric order whatever the number of digits: "100"
        // comes after "035".
        if (const int c = p.compare(q); c != 0)
            return sign(c);
    }
    return sign(x->letters.compare(y->letters));
}

const AppVersionTexts &appVersionTexts()
{
    static const AppVersionTexts texts{
        QStringLiteral("7.035z").left(10),
        QStringLiteral("3836 "),
        QStringLiteral("7.035z.3836 "),
        QStringLiteral("20230503"),
    };
    return texts;
}

} // namespace zelmo
