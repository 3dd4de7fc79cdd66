/*
 * Keeps numbered texts as length-prefixed records in a byte buffer that is moved to a temporary
 * file whenever it reaches the limit. The buffer holds the newest rows, so reading the file first
 * and the buffer second gives the order of appending. m_count is what forEach() checks its
 * deliveries against.
 */
#include "appcore/bulkimport/BulkRowSpool.h"

#include <QDir>

#include <cstring>
#include <stdexcept>

namespace zelmo::bulkimport
{

namespace
{

// Both integers are in the machine's own byte order, which suffices because the process that
// writes the file also reads it.
constexpr qsizetype HeaderSize = 2 * sizeof(qint32);
constexpr qint64 ReadBlock = 4 * 1024 * 1024;

// Hands out the complete records of `data` from `pos`; returns where the
// first incomplete one starts.
qsizetype readRecords(const QByteArray &data, qsizetype pos,
                      const std::function<void(int, const QString &)> &onRow)
{
    while (data.size() - pos >= HeaderSize) {
        qint32 number = 0;
        qint32 length = 0;
        // Texts have any length, so a record can start at an unaligned offset; memcpy reads it all
        // the same.
        std::memcpy(&number, data.constData() + pos, sizeof number);
        std::memcpy(&length, data.constData() + pos + sizeof number, sizeof length);
        // A block may end inside a record: with 20 bytes left and a length of 15, only 12 follow
        // the header, so the record waits for the next block.
        if (data.size() - pos - HeaderSize < length)
            break;
        onRow(number, QString::fromUtf8(data.constData() + pos + HeaderSize, length));
        pos += HeaderSize + length;
    }
    return pos;
}

} // namespace

BulkRowSpool::BulkRowSpool(qint64 memoryLimit) : m_memoryLimit(memoryLimit)
{
}

BulkRowSpool::~BulkRowSpool() = default;

void BulkRowSpool::append(int rowNumber, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const qint32 number = rowNumber;
    const qint32 length = static_cast<qint32>(bytes.size());
    m_buffer.append(reinterpret_cast<const char *>(&number), sizeof number);
    m_buffer.append(reinterpret_cast<const char *>(&length), sizeof length);
    m_buffer.append(bytes);
    ++m_count;
    // Checked after the append, so the buffer can pass the limit by part of one record.
    if (m_buffer.size() >= m_memoryLimit)
        spill();
}

void BulkRowSpool::spill()
{
    if (!m_file) {
        m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/zelmo-bulk-XXXXXX"));
        if (!m_file->open())
            throw std::runtime_error(QStringLiteral("Fichier temporaire impossible : %1")
                                         .arg(m_file->errorString())
                                         .toStdString());
    }
    if (m_file->write(m_buffer) != m_buffer.size())
        throw std::runtime_error(QStringLiteral("Écriture du fichier temporaire impossible : %1")
                                     .arg(m_file->errorString())
                                     .toStdString());
    m_buffer.clear();
}

void BulkRowSpool::forEach(const std::function<void(int, const QString &)> &rowHandler)
{
    // Every row kept aside must come back: a read that stops early would
    // otherwise store part of the file and report success.
    qint64 delivered = 0;
    const std::function<void(int, const QString &)> onRow = [&](int n, const QString &json) {
        ++delivered;
        rowHandler(n, json);
    };
    if (m_file) {
        if (!m_file->flush() || !m_file->seek(0))
            throw std::runtime_error(QStringLiteral("Lecture du fichier temporaire impossible : %1")
                                         .arg(m_file->errorString())
                                         .toStdString());
        QByteArray pending;
        for (;;) {
            const QByteArray block = m_file->read(ReadBlock);
            if (block.isEmpty())
                break;
            pending += block;
            // Only complete records are removed; the start of a cut one stays in front for the
            // next block to complete.
            pending.remove(0, readRecords(pending, 0, onRow));
        }
        // read() returns nothing on an error as well as at the end, hence the check of the
        // position.
        if (!pending.isEmpty() || m_file->pos() != m_file->size())
            throw std::runtime_error("Fichier temporaire des lignes tronqué");
        // Back to the end, so that a later spill() appends instead of overwriting.
        m_file->seek(m_file->size());
    }
    readRecords(m_buffer, 0, onRow);
    if (delivered != m_count)
        throw std::runtime_error(QStringLiteral("Lignes perdues en relisant le fichier temporaire : %1 sur %2")
                                     .arg(delivered)
                                     .arg(m_count)
                                     .toStdString());
}

void BulkRowSpool::clear()
{
    m_buffer.clear();
    // Destroying the QTemporaryFile also deletes it from disk; the next spill() creates a new one.
    m_file.reset();
    m_count = 0;
}

} // namespace zelmo::bulkimport
