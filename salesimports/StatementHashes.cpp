/*
 * Hashes a list of files one after another on a single worker thread that the constructor starts.
 * wait() joins that thread before it hands out the hashes, so the vector is not read while run()
 * still writes it.
 */
#include "salesimports/StatementHashes.h"

#include <QCryptographicHash>
#include <QFile>

#include <filesystem>

namespace zelmo::salesimports
{

QString statementHash(const QString &path, const std::atomic<bool> *stop)
{
    std::error_code ec;
    // A FIFO would keep the thread reading for ever.
    if (!std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString()), ec))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Checked before each 1 MiB block, so a stop is noticed within a large file too.
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const qint64 n = file.read(block.data(), block.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

StatementHashes::StatementHashes(const QStringList &paths) : m_paths(paths)
{
    // Sized before the thread starts: run() then only assigns to existing elements.
    m_hashes.resize(size_t(paths.size()));
    m_thread = std::thread([this] { run(); });
}

StatementHashes::~StatementHashes()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void StatementHashes::run()
{
    for (qsizetype i = 0; i < m_paths.size() && !m_stop; ++i)
        m_hashes[size_t(i)] = statementHash(m_paths[i], &m_stop);
}

const std::vector<QString> &StatementHashes::wait()
{
    // After a first join the thread is no longer joinable, so wait() can be called again.
    if (m_thread.joinable())
        m_thread.join();
    return m_hashes;
}

} // namespace zelmo::salesimports
