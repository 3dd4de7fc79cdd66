#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace zelmo::salesimports
{

// The SHA-256 of statement files, read on a thread of their own while the
// import engine reads the same files, so that recognising a statement
// imported before costs the pre-import no time. Only regular files are
// read: a pipe or a device gives an empty hash and is left to the engine.
class StatementHashes
{
public:
    explicit StatementHashes(const QStringList &paths);
    // Stops the reading (its hashes are then not wanted) and waits for it.
    ~StatementHashes();
    StatementHashes(const StatementHashes &) = delete;
    StatementHashes &operator=(const StatementHashes &) = delete;

    // Waits for the end of the reading: one lower-case hex hash per path,
    // empty for a path that is not a regular file or could not be read.
    const std::vector<QString> &wait();

private:
    void run();

    QStringList m_paths;
    std::vector<QString> m_hashes;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The SHA-256 of one regular file, as StatementHashes gives it; empty when
// `path` is not a regular file, could not be read or `stop` was set.
QString statementHash(const QString &path, const std::atomic<bool> *stop = nullptr);

} // namespace zelmo::salesimports
