#include "appcore/db/BackgroundStatement.h"

#include "appcore/db/DbError.h"

#include <QTimer>

namespace zelmo::db
{

BackgroundStatement::BackgroundStatement(const Connection &main, const QString &applicationName,
                                         QObject *parent)
    : QObject(parent), m_connection(main.privateCopy(applicationName))
{
    m_connection->setNoticeHandler([this](const Notice &n) { emit notice(n.message); });
}

BackgroundStatement::~BackgroundStatement()
{
    cancel();
    wait();
}

bool BackgroundStatement::start(const QString &sql, const Params &params)
{
    return launch(sql, params, Mode::Statement);
}

bool BackgroundStatement::startText(const QString &sql)
{
    return launch(sql, {}, Mode::Text);
}

bool BackgroundStatement::startScript(const QString &script)
{
    return launch(script, {}, Mode::Script);
}

bool BackgroundStatement::launch(const QString &sql, const Params &params, Mode mode)
{
    if (m_running)
        return false;
    wait(); // joins the thread of the previous statement
    m_running = true;
    m_cancelRequested = false;
    m_result = ResultSet();
    m_thread = std::thread([this, sql, params, mode] { run(sql, params, mode); });
    return true;
}

void BackgroundStatement::run(const QString &sql, const Params &params, Mode mode)
{
    bool succeeded = false;
    try {
        if (!m_connection->isOpen())
            m_connection->connect();
        if (m_cancelRequested)
            throw DbError(DbError::Kind::Cancelled, QStringLiteral("canceling statement due to user request"),
                          QStringLiteral("57014"));
        ResultSet rs = mode == Mode::Script ? m_connection->execScript(sql)
                       : mode == Mode::Text ? m_connection->execText(sql)
                                            : m_connection->exec(sql, params);
        m_result = rs;
        succeeded = true;
    } catch (const DbError &e) {
        emit failed(e.message(), e.isCancelled() || m_cancelRequested);
    } catch (const std::exception &e) {
        emit failed(QString::fromLocal8Bit(e.what()), false);
    }
    m_running = false;
    emit finished(succeeded);
}

void BackgroundStatement::cancel()
{
    if (!m_running)
        return;
    m_cancelRequested = true;
    m_connection->cancel();
    resendCancel();
}

// The server drops a cancel request that reaches it before the statement has
// begun (the worker may still be connecting or sending it): the request is
// sent again until the run has ended.
void BackgroundStatement::resendCancel()
{
    QTimer::singleShot(kCancelResendInterval, this, [this] {
        if (!m_running || !m_cancelRequested)
            return;
        m_connection->cancel();
        resendCancel();
    });
}

void BackgroundStatement::wait()
{
    // While a cancelled run is waited for, its request is sent again: see
    // resendCancel() (no timer runs while this thread waits).
    while (m_running && m_cancelRequested) {
        m_connection->cancel();
        for (auto waited = std::chrono::milliseconds(0); waited < kCancelResendInterval && m_running;
             waited += std::chrono::milliseconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_thread.joinable())
        m_thread.join();
}

ResultSet BackgroundStatement::result() const
{
    return m_running ? ResultSet() : m_result;
}

} // namespace zelmo::db
