#pragma once

#include "importengine/readers/TextSource.h"

#include <QFile>

#include <vector>

namespace zelmo::readers
{

// eeMemoryMap: the file mapped into memory and read as UTF-8 whatever the
// definition's encoding; a line is decoded (and loses its NULs) when read.
class MemoryMapTextSource : public TextSource
{
public:
    // Throws SourceReadError when the file cannot be opened or mapped.
    explicit MemoryMapTextSource(const QString &path);
    ~MemoryMapTextSource() override;

    int lineCount() override { return static_cast<int>(m_starts.size()); }
    QString line(int number) override;
    // The raw bytes of a line, without its break.
    QByteArrayView lineBytes(int number) const;

private:
    QFile m_file;
    const char *m_data = nullptr;
    qint64 m_size = 0;
    std::vector<qint64> m_starts; // offset of each line; its end is found again when read
};

} // namespace zelmo::readers
