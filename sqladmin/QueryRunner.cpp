/*
 * Runs statements on a private connection through a BackgroundStatement and turns its signals into
 * the state and outcome of a run. start and startScript both go through readyForRun, which resets
 * the last outcome, then begun, which starts the clock and the timer. The end comes back by queued
 * signals: onFailed keeps the message, onFinished waits for the statement, clears m_executing and
 * emits ended. cancelAndWait ends a run without that path.
 */
#include "sqladmin/QueryRunner.h"

#include <QTime>

namespace zelmo::sqladmin
{

namespace
{

// The session values the main connection sets after connecting, copied so
// that statements relying on them behave alike on the private connection.
const char *const kSessionValues[] = {"myvars.owner", "myvars.schema"};

} // namespace

QString elapsedText(qint64 milliseconds)
{
    // Minutes are not carried into hours: 3723004 ms gives "62:03.004".
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = (milliseconds / 1000) % 60;
    const qint64 ms = milliseconds % 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(ms, 3, 10, QLatin1Char('0'));
}

QString runStatusText(const db::ResultSet &result, const QString &error)
{
    // Tested before the row count, so a result that reports affected rows shows that number even
    // when it also holds rows.
    if (result.isValid() && result.reportsRowsAffected())
        return QStringLiteral("%1 (%2 ligne(s) affectée(s))").arg(error).arg(result.rowsAffected());
    if (result.isValid() && result.rowCount() > 0)
        return QStringLiteral("%1 résultat(s)").arg(result.rowCount());
    return error;
}

QueryRunner::QueryRunner(db::Connection &main, const QString &applicationName, QObject *parent)
    : QObject(parent), m_statement(std::make_unique<db::BackgroundStatement>(main, applicationName))
{
    std::vector<std::pair<QString, QString>> values;
    for (const char *name : kSessionValues) {
        // With true as second argument, current_setting gives NULL for a setting that does not
        // exist instead of failing.
        const Variant v = main.selectValue(QStringLiteral("SELECT current_setting(:name, true)"),
                                           {{QStringLiteral("name"), QString::fromLatin1(name)}});
        if (!v.isEmptyOrNull() && !v.toString().isEmpty())
            values.emplace_back(QString::fromLatin1(name), v.toString());
    }
    // Registered before connect() below, so that the first connection gets the values too. The
    // lambda holds its own copy of them, since the local vector ends with the constructor. The
    // false given to set_config makes a value last for the session, not just the transaction.
    m_statement->connection().setAfterConnect([values](db::Connection &c) {
        for (const auto &[name, value] : values)
            c.exec(QStringLiteral("SELECT set_config(:name, :value, false)"),
                   {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    });
    m_statement->connection().connect();

    // Queued, so the slots run in this object's thread and the run's members need no lock.
    connect(m_statement.get(), &db::BackgroundStatement::notice, this, &QueryRunner::notice,
            Qt::QueuedConnection);
    connect(m_statement.get(), &db::BackgroundStatement::failed, this, &QueryRunner::onFailed,
            Qt::QueuedConnection);
    connect(m_statement.get(), &db::BackgroundStatement::finished, this, &QueryRunner::onFinished,
            Qt::QueuedConnection);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { emit tick(elapsedText(elapsedMs())); });
}

QueryRunner::~QueryRunner()
{
    cancelAndWait();
}

bool QueryRunner::start(const QString &sql, const db::Params &params, bool asText)
{
    if (!readyForRun())
        return false;
    // Parameters win over asText: the text goes out as written only when there is nothing to bind.
    return begun(asText && params.empty() ? m_statement->startText(sql) : m_statement->start(sql, params));
}

bool QueryRunner::startScript(const QString &script)
{
    if (!readyForRun())
        return false;
    return begun(m_statement->startScript(script));
}

bool QueryRunner::readyForRun()
{
    if (m_executing)
        return false;
    // Reset only after the test above, so a refused start leaves the outcome of the current run
    // alone.
    m_outcome = NoError;
    m_error.clear();
    m_silenced = false;
    return true;
}

bool QueryRunner::begun(bool started)
{
    if (!started)
        return false;
    m_executing = true;
    m_clock.start();
    m_timer.start();
    return true;
}

void QueryRunner::interrupt()
{
    if (!m_executing)
        return;
    // Set before the cancel: when the resulting failure arrives, onFailed finds an outcome other
    // than NoError and keeps Interrupted.
    m_outcome = Interrupted;
    m_statement->cancel();
}

void QueryRunner::cancelAndWait()
{
    if (!m_executing)
        return;
    // Signals already queued are delivered after this method returns; the flag makes onFailed and
    // onFinished drop them. It stays set until readyForRun accepts the next run.
    m_silenced = true;
    m_statement->cancel();
    m_statement->wait();
    m_timer.stop();
    m_executing = false;
}

void QueryRunner::onFailed(const QString &message, bool)
{
    if (m_silenced)
        return;
    // An interruption stays an interruption; its message is the server's.
    if (m_outcome == NoError)
        m_outcome = TaskError;
    m_error = message;
}

void QueryRunner::onFinished(bool)
{
    if (m_silenced)
        return;
    m_statement->wait();
    m_timer.stop();
    // Cleared before ended is emitted, so a slot connected to it may start the next run straight
    // away.
    m_executing = false;
    emit ended();
}

} // namespace zelmo::sqladmin
