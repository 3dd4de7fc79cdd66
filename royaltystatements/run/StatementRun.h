#pragma once

#include "royaltystatements/run/ProgressNotice.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace zelmo
{
class QueryHelpers;
namespace db
{
class BackgroundStatement;
class Connection;
} // namespace db
} // namespace zelmo

namespace zelmo::royaltystatements
{

// What the welcome page of the statement wizard asks for.
struct StatementRunRequest {
    bool newEngine = true;
    // Ticked payees in grid order; the focused payee alone when none is ticked.
    QList<int> payees;
    bool anyPeriod = false;       // "Calculer un décompte sur une période quelconque"
    bool fromLastClosing = false; // "Calculer les décomptes depuis la dernière clôture"
    QDate periodStart;
    QDate periodEnd;
};

// Who runs the calculation: the user name written into `calculations` and
// the session values the server code reads (from the command line).
struct StatementRunSession {
    QString userName;
    QString owner;
    QString schema;
};

// One calculation run of the statement wizard: the guard through the
// `calculations` log, the preparation on the main connection, the server
// call on a private connection in a worker thread, its progress notices,
// interruption and the end recorded in `calculations`.
//
// Lives on the main thread; the worker's notices and end arrive queued.
class StatementRun : public QObject
{
    Q_OBJECT
public:
    enum class StartResult { Started, Declined, Failed };

    StatementRun(db::Connection &main, QueryHelpers &helpers, StatementRunSession session,
                 QObject *parent = nullptr);
    // Cancels a running calculation and waits for it.
    ~StatementRun() override;

    // The start of a run. Declined: the user answered no to the question
    // about a run under way (nothing written). Failed: an error, already
    // shown to the user, and recorded on the run's `calculations` row when
    // it had one.
    StartResult start(const StatementRunRequest &request);
    bool isRunning() const { return m_running; }
    // "Interrompre": asks the server to stop; the run then ends as failed.
    void interrupt();
    // The window closes during a run: cancels, waits for the worker and
    // records the end at once.
    void cancelAndWait();

    int idCalculation() const { return m_idCalculation; }
    QDateTime startTime() const { return m_startTime; }
    // The error text of the last failed run.
    const QString &calculationError() const { return m_calculationError; }

    // The texts of the run's statuses.
    static QString concurrentRunQuestion(const QString &user, const QDateTime &started);
    static QString paramsText(const StatementRunRequest &request);
    static const QString kRecalculCastings;
    static const QString kNormalisation;
    static const QString kCalculEnCours;
    static const QString kCalculTermine;
    static const QString kSolidarityWarning;

signals:
    // The progress page is to be shown: the run has passed its question and starts.
    void runStarting();
    // `LStatus`.
    void statusChanged(const QString &status);
    // Every server notice of the run, raw and read.
    void noticeReceived(const QString &message);
    void progress(const zelmo::royaltystatements::ProgressNotice &notice);
    // The end: `reason` is "Ok" after success, else the error text (the
    // first 200 characters went to `calculations.reason`).
    void runFinished(bool succeeded, const QString &reason);

private:
    void onNotice(const QString &message);
    void onFailed(const QString &message, bool cancelled);
    void onFinished(bool succeeded);
    void endRun(bool succeeded);
    void recordEnd(const QString &reason);
    void beginRunTransaction();
    void prepareConnection();
    void rollbackPrivate();

    db::Connection &m_main;
    QueryHelpers &m_helpers;
    StatementRunSession m_session;
    std::unique_ptr<db::BackgroundStatement> m_worker;
    bool m_running = false;
    // The private connection's transaction of the run (its lock, the
    // castings rebuild, the calculation), ended by endRun or a failed start.
    bool m_runTransaction = false;
    int m_finalResult = 0; // 0 running or ok, 1 error, 2 interrupted
    int m_idCalculation = 0;
    QString m_calculationError;
    QDateTime m_startTime;
};

} // namespace zelmo::royaltystatements
