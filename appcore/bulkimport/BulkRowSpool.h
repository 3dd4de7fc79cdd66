#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>

namespace zelmo::bulkimport
{

// The rows of a bulk import kept until they are stored: numbered texts held
// as UTF-8 in memory, moved to a temporary file once they pass a limit, so
// that a statement of millions of lines does not hold them all in memory.
class BulkRowSpool
{
public:
    explicit BulkRowSpool(qint64 memoryLimit = 64 * 1024 * 1024);
    ~BulkRowSpool();

    // Throws std::runtime_error when the temporary file cannot be written.
    void append(int rowNumber, const QString &text);
    qint64 count() const { return m_count; }
    // Hands every row back in the order appended; throws std::runtime_error
    // when the temporary file cannot be read back.
    void forEach(const std::function<void(int rowNumber, const QString &text)> &onRow);
    void clear();

private:
    void spill();

    qint64 m_memoryLimit;
    QByteArray m_buffer; // records: row number, byte length, UTF-8 bytes
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_count = 0;
};

} // namespace zelmo::bulkimport
