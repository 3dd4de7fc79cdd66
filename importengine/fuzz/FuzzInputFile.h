#pragma once

// The workbook readers open files by name, so each fuzz input is written to
// one scratch file per process first.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace zelmo::fuzz
{

inline QString writeFuzzInput(const uint8_t *data, size_t size, const char *suffix)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/zelmo-fuzz-%1%2").arg(getpid()).arg(QLatin1String(suffix));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    return path;
}

} // namespace zelmo::fuzz
