#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/BackgroundStatement.h"
#include "appcore/db/Connection.h"
#include "appcore/db/ResultSet.h"
#endif

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace zelmo::sqladmin
{

// "nn:ss.zzz": minutes, seconds and milliseconds of an elapsed time.
QString elapsedText(qint64 milliseconds);

// The status line after a run: "%d résultat(s)" for rows, the error (empty
// after a success) for none, "%s (%d ligne(s) affectée(s))" when the server
// counted changed rows.
QString runStatusText(const db::ResultSet &result, const QString &error);

// Runs a window's statements one at a time on the window's own connection,
// a private copy of the main one (same settings, same session values), off
// the main thread, so the window stays responsive and can interrupt.
class QueryRunner : public QObject
{
    Q_OBJECT
public:
    enum Outcome { NoError = 0, TaskError = 1, Interrupted = 2 };

    // Opens the private connection at once; throws db::DbError when it cannot.
    explicit QueryRunner(db::Connection &main, const QString &applicationName, QObject *parent = nullptr);
    // Cancels a running statement and waits for it.
    ~QueryRunner() override;

    // Starts a run of one statement: the text as written when `params` is
    // empty and `asText`, else with its `:name` parameters bound. False while
    // a run is in progress.
    bool start(const QString &sql, const db::Params &params, bool asText);
    // Starts a run of a piece of a script ("Exécuter comme script"), which
    // may hold several statements.
    bool startScript(const QString &script);
    bool isExecuting() const { return m_executing; }
    // "Interrompre": the server cancels the statement, which then fails.
    void interrupt();
    // Closing the window: cancels the run and waits, without reporting its end.
    void cancelAndWait();

    Outcome outcome() const { return m_outcome; }
    const QString &error() const { return m_error; }
    db::ResultSet result() const { return m_statement->result(); }
    QString statusText() const { return runStatusText(result(), m_error); }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }
    // The connection the runs use (edits of results are written on it too);
    // not to be used while a run is in progress.
    db::Connection &connection() { return m_statement->connection(); }

signals:
    // Every second while running: the elapsed time "nn:ss.zzz".
    void tick(const QString &elapsed);
    // The run ended (success, error or interruption); outcome() tells which.
    void ended();
    // A notice the server sent during the run.
    void notice(const QString &message);

private:
    // Clears the last run's outcome; false while a run is in progress.
    bool readyForRun();
    // Marks the run as started when `started`; returns it.
    bool begun(bool started);
    void onFailed(const QString &message, bool cancelled);
    void onFinished(bool succeeded);

    std::unique_ptr<db::BackgroundStatement> m_statement;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_executing = false;
    bool m_silenced = false;
    Outcome m_outcome = NoError;
    QString m_error;
};

} // namespace zelmo::sqladmin
