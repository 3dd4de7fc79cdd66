#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#endif

#include <QObject>
#include <QString>

namespace zelmo::db
{

// Runs one long statement at a time on a worker thread, over a private
// connection made from the main connection's settings (the statement
// calculation, catalogued queries). The private connection opens on the
// worker at the first start() and stays open for the next ones.
//
// Signals are emitted from the worker thread; receivers living on the main
// thread get them queued, in order: notice() for each server notice while
// the statement runs, then failed() when it did not succeed, then finished().
class BackgroundStatement : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundStatement(const Connection &main, const QString &applicationName = QString(),
                                 QObject *parent = nullptr);
    // Cancels a running statement and waits for the worker.
    ~BackgroundStatement() override;

    // The private connection, e.g. to set its after-connect hook (which then
    // runs on the worker thread). Do not use it while a statement runs.
    Connection &connection() { return *m_connection; }

    // False when a statement is still running.
    bool start(const QString &sql, const Params &params = {});
    // One statement sent exactly as written (Connection::execText): no
    // parameter markers are looked for.
    bool startText(const QString &sql);
    // A script (Connection::execScript): for the SQL console's "Exécuter
    // comme script" only.
    bool startScript(const QString &script);
    bool isRunning() const { return m_running; }
    // Asks the server to stop the running statement; it then fails with
    // `cancelled` true. Safe to call at any time from the main thread.
    void cancel();
    // Blocks until the worker has ended.
    void wait();
    // The rows of the last statement that succeeded (valid after finished()).
    ResultSet result() const;

signals:
    void notice(const QString &message);
    void failed(const QString &message, bool cancelled);
    void finished(bool succeeded);

private:
    enum class Mode { Statement, Text, Script };
    static constexpr std::chrono::milliseconds kCancelResendInterval{100};

    void resendCancel();
    bool launch(const QString &sql, const Params &params, Mode mode);
    void run(const QString &sql, const Params &params, Mode mode);

    std::unique_ptr<Connection> m_connection;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelRequested{false};
    ResultSet m_result;
};

} // namespace zelmo::db
