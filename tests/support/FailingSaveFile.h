#pragma once

#include "appcore/core/SaveFileOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace zelmo::test
{

// A save file whose disk fills up after `limit` bytes: the bytes up to the
// limit are written, the write that crosses it fails, and the save file
// refuses its commit, as QSaveFile does when the disk refuses a write.
class FailingSaveFile : public QSaveFile
{
public:
    FailingSaveFile(const QString &path, qint64 limit) : QSaveFile(path), m_limit(limit) {}

    // An opener whose files fail after `limit` bytes.
    static SaveFileOpener opener(qint64 limit)
    {
        return [limit](const QString &path) { return std::make_unique<FailingSaveFile>(path, limit); };
    }

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 room = m_limit - m_written;
        if (len <= room) {
            const qint64 written = QSaveFile::writeData(data, len);
            m_written += written > 0 ? written : 0;
            return written;
        }
        if (room > 0)
            m_written += QSaveFile::writeData(data, room);
        cancelWriting();
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

// Puts `old` in `path`, then runs `save` with save files whose disk fills up
// at the first byte, after a few bytes, half way through and near the end of
// a whole file of `size` bytes: each run must throw, and `path` must still
// hold `old` with nothing new left in its folder.
inline void expectFailedSavesKeepTheFile(const QString &path, const QByteArray &old, qint64 size,
                                         const std::function<void(const SaveFileOpener &)> &save)
{
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    const qsizetype files = folder.entryList(QDir::Files | QDir::Hidden).size();
    for (const qint64 limit : {qint64(0), qint64(100), size / 2, size - 64}) {
        EXPECT_THROW(save(FailingSaveFile::opener(limit)), std::runtime_error) << limit;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old) << limit;
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), files) << limit;
    }
}

} // namespace zelmo::test
