/*
 * Rounds amounts to cents and records in a text file the cases where rounding and cutting
 * disagree. The amount is rounded first, then both results are turned into text and compared, and
 * a difference leads to one appended line. One mutex covers the folder setting and the file
 * append, so lines from several threads do not mix. A separate conversion brings a double to four
 * decimals by way of eight.
 */
#include "appcore/core/MoneyRounding.h"

#include "appcore/core/Cp1252Codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QtDebug>

#include <cmath>
#include <stdexcept>

namespace zelmo
{

namespace
{

// Guards logFolderOverride and the writing of the log. It is not recursive, so code that already
// holds it must call logFolderLocked and not RoundingLogFolder, which would deadlock.
QMutex logMutex;
QString logFolderOverride;

// Callers hold logMutex.
QString logFolderLocked()
{
    return logFolderOverride.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
               : logFolderOverride;
}

void appendLogLine(const QString &line)
{
    QMutexLocker lock(&logMutex);
    const QString folder = logFolderLocked();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qWarning("ArrondisLog.txt: folder %s cannot be created", qPrintable(folder));
        return;
    }
    QFile file(QDir(folder).filePath(QStringLiteral("ArrondisLog.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("ArrondisLog.txt: %s", qPrintable(file.errorString()));
        return;
    }
    // Encoded beforehand so that the count returned by write is compared with bytes, not
    // characters.
    const QByteArray bytes = Cp1252Codec::encode(line);
    if (file.write(bytes) != bytes.size())
        qWarning("ArrondisLog.txt: %s", qPrintable(file.errorString()));
}

} // namespace

QString RoundingLogCutText(Money amount)
{
    // The sign is put back by hand because a cut to zero loses it: raw -10 gives "-0.0000", which
    // differs from the rounded "0.0000" and is therefore logged.
    const QString sign = amount.raw() < 0 ? QStringLiteral("-") : QString();
    const Money cut = Money::fromRaw(amount.raw() < 0 ? -amount.raw() : amount.raw()).truncated(2);
    return sign + QString::fromStdString(cut.toString(2)) + QStringLiteral("00");
}

QString RoundingLogRoundedText(Money rounded)
{
    return QString::fromStdString(rounded.toString(4));
}

Money RoundCurrency2Logged(Money amount)
{
    const Money rounded = amount.roundedToCents();
    const QString cutText = RoundingLogCutText(amount);
    const QString roundedText = RoundingLogRoundedText(rounded);
    // Raw 12399 compares "1.2300" with "1.2400" and is logged; raw 12349 gives "1.2300" twice and
    // is not.
    if (cutText != roundedText) {
        const QLocale locale = QLocale::system();
        const QDateTime now = QDateTime::currentDateTime();
        appendLogLine(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                      locale.toString(now.time(), QLocale::LongFormat) +
                      QStringLiteral(" - Erreur arrondis : String: ") + cutText +
                      QStringLiteral(" | Number: ") + roundedText + QStringLiteral("\r\n"));
    }
    return rounded;
}

Money RoundTo8Decimals(double value)
{
    // 9.2e10 * 1e8 stays within a 64-bit count of hundred-millionths; beyond it
    // a double holds no eighth decimal, so the value is taken to 4 decimals directly.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14)
        throw std::out_of_range("RoundTo8Decimals: value out of range");
    if (std::fabs(value) < 9.2e10) {
        // In the default rounding mode nearbyint sends ties to even. For 1.00005 the count is
        // 100005000, and dividing by 10000 meets a tie at 10000.5 that goes to 10000, or 1.0000.
        const auto hundredMillionths = static_cast<std::int64_t>(std::nearbyint(value * 1e8));
        return Money::fromRaw(divideHalfEven(hundredMillionths, 10000));
    }
    return Money::fromRaw(static_cast<std::int64_t>(std::nearbyint(value * 1e4)));
}

void SetRoundingLogFolder(const QString &folder)
{
    QMutexLocker lock(&logMutex);
    logFolderOverride = folder;
}

QString RoundingLogFolder()
{
    QMutexLocker lock(&logMutex);
    return logFolderLocked();
}

QString RoundingLogFilePath()
{
    return QDir(RoundingLogFolder()).filePath(QStringLiteral("ArrondisLog.txt"));
}

} // namespace zelmo
