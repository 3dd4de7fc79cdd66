#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace zelmo::test
{

// Writes `bytes` to `name` in `dir` and returns its path.
inline QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace zelmo::test
