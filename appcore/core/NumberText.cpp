#include "appcore/core/NumberText.h"

#include <QLocale>

#include <cmath>

namespace zelmo::numbertext
{

QString fromDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return QStringLiteral("0"); // -0 too
    // QString::number never uses the locale; 'f' with the shortest precision
    // gives the round-trip digits without an exponent.
    if (value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString fromInteger(qint64 value)
{
    return QString::number(value);
}

std::optional<double> toDouble(QStringView text)
{
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // QString::toDouble reads the C locale's form whatever the default locale.
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace zelmo::numbertext
