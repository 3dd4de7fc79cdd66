#pragma once

#include "appcore/core/SaveFileOpener.h"

#include <QSaveFile>

#include <memory>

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

} // namespace zelmo::test
