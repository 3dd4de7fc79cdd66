#pragma once

#include "importengine/readers/TextSource.h"
#include "importengine/readers/Utf8LineIndex.h"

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

    int lineCount() override { return m_index.count(); }
    QString line(int number) override;
    QStringView lineView(int number, QString &scratch) override;

private:
    QFile m_file;
    const char *m_data = nullptr;
    qint64 m_size = 0;
    Utf8LineIndex m_index;
};

} // namespace zelmo::readers
