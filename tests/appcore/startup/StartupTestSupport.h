#pragma once

#include "appcore/startup/StartupValues.h"
#include "tests/support/PgTestServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// Header only: the suite builds from *_test.cpp files alone.
namespace zelmo::test
{

inline QString resourcesDir()
{
    QString root = qEnvironmentVariable("ZELMO_SOURCE_DIR");
    if (root.isEmpty())
        root = QStringLiteral(ZELMO_SOURCE_DIR_DEFAULT);
    return QDir(root).filePath(QStringLiteral("resources"));
}

// A program folder of its own holding a copy of what ships beside the
// program, so a test may break a script or replace the blank archive.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        const QDir from(resourcesDir());
        for (const QString &name : from.entryList(QDir::Files))
            if (name != QLatin1String("CMakeLists.txt"))
                QFile::copy(from.filePath(name), m_dir.filePath(name));
    }
    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    bool has(const QString &name) const { return QFile::exists(m_dir.filePath(name)); }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(content);
    }

private:
    QTemporaryDir m_dir;
};

// Start-up values of a program installed in `folder`.
inline StartupValues startupValuesFor(const ProgramFolder &folder, const QString &workingDir = QString())
{
    StartupValues v;
    v.ProgramDir = folder.path();
    v.WorkingDir = withTrailingSlash(workingDir.isEmpty() ? QDir::currentPath() : workingDir);
    return v;
}

// The arguments that reach the test server's database `database`.
inline QStringList argumentsFor(const QString &database)
{
    return {QStringLiteral("srv=") + pgServer().host, QStringLiteral("db=") + database,
            QStringLiteral("user=") + pgServer().user};
}

// libpq finds the test server's port through PGPORT; QSettings writes apart.
inline void prepareTestEnvironment()
{
    qputenv("PGPORT", QByteArray::number(pgServer().port));
    QStandardPaths::setTestModeEnabled(true);
}

} // namespace zelmo::test
