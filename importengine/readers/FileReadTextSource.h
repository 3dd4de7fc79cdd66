#pragma once

#include "importengine/readers/TextEncoding.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Utf8LineIndex.h"

#include <QStringList>
#include <QStringView>

#include <vector>

namespace zelmo::readers
{

enum class LineRepair { None, Csv, Fixed };

// eeFileRead: the whole file decoded at once, NULs removed and broken lines
// repaired at load time, so that it can be read any number of times in any
// order. The text is kept in one block with the bounds of its lines: a
// million separate line strings would cost as much again in memory. UTF-8
// that needs no repair stays in its bytes and each line is decoded when read.
class FileReadTextSource : public TextSource
{
public:
    // Throws SourceReadError when the file cannot be opened.
    FileReadTextSource(const QString &path, const TextEncoding &encoding, bool removeNulls,
                       LineRepair repair);
    // A text already decoded (tests, and callers that hold the text).
    explicit FileReadTextSource(const QString &text);

    int lineCount() override { return m_utf8 ? m_index.count() : static_cast<int>(m_bounds.size()); }
    QString line(int number) override
    {
        QString scratch;
        return lineView(number, scratch).toString();
    }
    QStringView lineView(int number, QString &scratch) override
    {
        if (m_utf8)
            return m_index.decodeLine(number, scratch);
        if (number < 0 || static_cast<size_t>(number) >= m_bounds.size())
            return {};
        const Bounds &b = m_bounds[static_cast<size_t>(number)];
        return QStringView(m_text).mid(b.start, b.length);
    }

private:
    void indexLines();

    struct Bounds {
        qsizetype start;
        qsizetype length;
    };
    QString m_text;
    std::vector<Bounds> m_bounds;
    bool m_utf8 = false;
    QByteArray m_bytes;
    Utf8LineIndex m_index;
};

} // namespace zelmo::readers
