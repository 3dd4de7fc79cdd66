#pragma once

#include "importengine/readers/TextEncoding.h"
#include "importengine/readers/TextSource.h"

#include <QStringList>

namespace zelmo::readers
{

enum class LineRepair { None, Csv, Fixed };

// eeFileRead: the whole file decoded into a list of lines, NULs removed and
// broken lines repaired at load time, so that it can be read any number of
// times in any order.
class FileReadTextSource : public TextSource
{
public:
    // Throws SourceReadError when the file cannot be opened.
    FileReadTextSource(const QString &path, const TextEncoding &encoding, bool removeNulls,
                       LineRepair repair);
    // Lines already decoded (tests, and callers that hold the text).
    explicit FileReadTextSource(QStringList lines) : m_lines(std::move(lines)) {}

    const QStringList &lines() const { return m_lines; }
    int lineCount() override { return static_cast<int>(m_lines.size()); }
    QString line(int number) override
    {
        return number >= 0 && number < m_lines.size() ? m_lines.at(number) : QString();
    }

private:
    QStringList m_lines;
};

} // namespace zelmo::readers
