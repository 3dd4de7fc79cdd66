/*
 * Splits version texts into major, minor, patch and suffix, and orders two of them by the first
 * part that differs. A malformed text is reported and makes the comparison false.
 */
#include "appcore/services/VersionCompare.h"

#include "appcore/core/UserInteraction.h"

#include <QRegularExpression>

namespace zelmo
{

bool ParseVersion(const QString &version, VersionParts &parts, UserInteraction &interaction)
{
    // The patch is matched lazily so that trailing non-digits fall to the suffix: "10.2.3b" gives
    // 10, 2, 3 and "b".
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(.*?))?(\\D*)?$"));
    const QRegularExpressionMatch m = pattern.match(version);
    if (!m.hasMatch() || m.capturedLength(0) == 0) {
        interaction.showMessage(QStringLiteral("Bad version format : %1").arg(version), MessageKind::Error);
        return false;
    }
    parts = {m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
    return true;
}

bool IsNewerVersion(const QString &a, const QString &b, UserInteraction &interaction)
{
    VersionParts va;
    VersionParts vb;
    if (!ParseVersion(a, va, interaction) || !ParseVersion(b, vb, interaction))
        return false;
    const auto number = [](const QString &text) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        return ok ? n : 0;
    };
    // Compared as numbers, 1.10 is newer than 1.9. A missing patch counts as 0, so 1.2 equals
    // 1.2.0.
    const qlonglong numbersA[] = {number(va.major), number(va.minor), number(va.patch)};
    const qlonglong numbersB[] = {number(vb.major), number(vb.minor), number(vb.patch)};
    for (int i = 0; i < 3; ++i) {
        if (numbersA[i] != numbersB[i])
            return numbersA[i] > numbersB[i];
    }
    return QString::compare(va.suffix, vb.suffix, Qt::CaseSensitive) > 0;
}

} // namespace zelmo
