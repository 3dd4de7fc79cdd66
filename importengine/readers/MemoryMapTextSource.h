#pragma once

#include "importengine/readers/TextSource.h"
#include "importengine/readers/Utf8LineIndex.h"

#include <QByteArray>
#include <QIODevice>

#include <vector>

namespace zelmo::readers
{

// eeMemoryMap: the file's bytes held in memory and read as UTF-8 whatever
// the definition's encoding; a line is decoded (and loses its NULs) when
// read. The bytes are read, not mapped: a mapped file cut by another program
// while the import reads it would end the whole program.
class MemoryMapTextSource : public TextSource
{
public:
    // Throws SourceReadError when the file cannot be opened or read whole.
    explicit MemoryMapTextSource(const QString &path);
    // The bytes of an open file; `name` names it in messages.
    MemoryMapTextSource(QIODevice &file, const QString &name);

    int lineCount() override { return m_index.count(); }
    QString line(int number) override;
    QStringView lineView(int number, QString &scratch) override;

private:
    QByteArray m_bytes;
    Utf8LineIndex m_index;
};

} // namespace zelmo::readers
