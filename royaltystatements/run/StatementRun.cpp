/*
 * Runs a royalty calculation on the server in the background and keeps its row in `calculations`.
 * Two connections share the work: the worker's private one holds the whole run in a single
 * transaction, while m_main writes the run's row, which therefore outlives a rollback. start()
 * prepares everything and launches the engine; notices, failure and end come back as signals.
 * Every launched run ends in endRun(), which commits or rolls back, records the end and tells the
 * listeners. m_running separates preparation from calculation, and a nonzero m_finalResult rules
 * out a commit.
 */
#include "royaltystatements/run/StatementRun.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/BackgroundStatement.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/Castings.h"
#include "royaltystatements/wizard/RunPeriod.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

namespace zelmo::royaltystatements
{

const QString StatementRun::kRecalculCastings = QStringLiteral("Recalcul des castings...");
const QString StatementRun::kNormalisation = QStringLiteral("Normalisation des canaux de vente...");
const QString StatementRun::kCalculEnCours = QStringLiteral("Calcul en cours...");
const QString StatementRun::kCalculTermine = QStringLiteral("Calcul terminé");
const QString StatementRun::kSolidarityWarning = QStringLiteral(
    "Le prélèvement unique de solidarité *REMPLACE* l'ancien prélèvements social ET la contribution "
    "additionnelle "
    "ET le prélèvement de solidarité. Vous devriez mettre leurs taux à zéro dans la configuration");

namespace
{

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Writes the keys as a PostgreSQL array literal that can be bound as one value: 3 and 7 give
// "{3,7}", no keys give "{}".
QString arrayText(const QList<int> &keys)
{
    QStringList parts;
    for (int k : keys)
        parts << QString::number(k);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

StatementRun::StatementRun(db::Connection &main, QueryHelpers &helpers, StatementRunSession session,
                           QObject *parent)
    : QObject(parent), m_main(main), m_helpers(helpers), m_session(std::move(session)),
      m_worker(std::make_unique<db::BackgroundStatement>(main, QStringLiteral("ZelmoDecomptes")))
{
    // Direct for the preparation's statements run here (ignored), queued
    // from the worker.
    connect(m_worker.get(), &db::BackgroundStatement::notice, this, &StatementRun::onNotice);
    // Queued, so that both slots run from this object's event loop and not inside the worker's
    // emit.
    connect(m_worker.get(), &db::BackgroundStatement::failed, this, &StatementRun::onFailed,
            Qt::QueuedConnection);
    connect(m_worker.get(), &db::BackgroundStatement::finished, this, &StatementRun::onFinished,
            Qt::QueuedConnection);
}

// A run still going is stopped and recorded as ended before the members it uses are destroyed.
StatementRun::~StatementRun()
{
    if (m_running)
        cancelAndWait();
}

QString StatementRun::concurrentRunQuestion(const QString &user, const QDateTime &started)
{
    return QStringLiteral("Un calcul a été lancé par %1 le %2.")
               .arg(user, started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) +
           QLatin1Char('\n') +
           QStringLiteral(
               "Si vous démarrez un calcul à votre tour, vous aurez l'un et l'autre des résultats erronés.") +
           QLatin1Char('\n') + QStringLiteral("Souhaitez-vous calculer malgré tout ?");
}

// Kept in the run's row, for example "Force StartDate = False, StartDate = 2024-01-01, EndDate =
// 2024-06-30".
QString StatementRun::paramsText(const StatementRunRequest &request)
{
    return QStringLiteral("Force StartDate = %1, StartDate = %2, EndDate = %3")
        .arg(request.anyPeriod ? QStringLiteral("True") : QStringLiteral("False"),
             dateText(request.periodStart), dateText(request.periodEnd));
}

void StatementRun::beginRunTransaction()
{
    db::Connection &thread = m_worker->connection();
    if (!thread.isOpen())
        thread.connect();
    thread.exec(QStringLiteral("BEGIN"));
    // Set between the two statements: if the lock is refused, rollbackPrivate() knows there is a
    // transaction to end, and if BEGIN itself fails there is none.
    m_runTransaction = true;
    thread.exec(QStringLiteral("SELECT decompteslock()"));
}

// Needs m_idCalculation, so it runs after the run's row is inserted. The `false` asks for session
// values instead of values local to the transaction. As they are set inside the transaction, a
// rollback undoes them, and each run sets them again.
void StatementRun::prepareConnection()
{
    db::Connection &thread = m_worker->connection();
    // Bound values: the names come from the command line.
    const QString set = QStringLiteral("SELECT set_config(:name, :value, false)");
    thread.exec(set, {{QStringLiteral("name"), QStringLiteral("myvars.owner")},
                      {QStringLiteral("value"), m_session.owner}});
    thread.exec(set, {{QStringLiteral("name"), QStringLiteral("myvars.schema")},
                      {QStringLiteral("value"), m_session.schema}});
    thread.exec(set, {{QStringLiteral("name"), QStringLiteral("myvars.idcalculation")},
                      {QStringLiteral("value"), QString::number(m_idCalculation)}});
}

void StatementRun::rollbackPrivate()
{
    if (!m_runTransaction)
        return;
    // Cleared before the statement, so a second call does nothing even if this ROLLBACK fails.
    m_runTransaction = false;
    try {
        m_worker->connection().exec(QStringLiteral("ROLLBACK"));
    } catch (const db::DbError &) {
        // The connection is gone: the server rolled back already.
    }
}

// Returns Started once the engine is launched; the outcome comes later with runFinished. Declined
// means the user refused to run beside another calculation, before anything was written or
// signalled. An exception anywhere in the preparation ends in the catch block, which undoes the
// private transaction, closes the run's row if there is one, shows the error and returns Failed.
StatementRun::StartResult StatementRun::start(const StatementRunRequest &request)
{
    if (m_running)
        return StartResult::Failed;
    // Tells the catch block whether m_idCalculation names a row that has to be closed.
    bool rowWritten = false;
    m_idCalculation = 0;
    m_calculationError.clear();
    try {
        // A run without an end: someone else may be computing.
        const db::ResultSet last =
            m_main.exec(QStringLiteral("SELECT idcalculation, username, started, stopped FROM calculations"
                                       " ORDER BY idcalculation DESC LIMIT 1"));
        int takenOver = 0;
        if (last.rowCount() == 1 && last.isNull(0, 3)) {
            // The first 19 characters drop fractions and time zone: "2024-03-05 14:07:09.123+01"
            // becomes "2024-03-05 14:07:09", which the format can read.
            const QDateTime started =
                QDateTime::fromString(last.text(0, 2).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const Answer answer = m_helpers.interaction().ask(concurrentRunQuestion(last.text(0, 1), started),
                                                              Buttons::YesCancel);
            if (answer != Answer::Yes)
                return StartResult::Declined;
            // Only remembered here. The other run's row is marked after the lock is obtained, so a
            // refused start leaves it unchanged.
            takenOver = last.value(0, 0).toInt();
        }
        // The progress page shows from here on.
        emit runStarting();
        // The run's lock before anything is written: the whole run, castings
        // rebuild included, is one transaction of the private connection, so
        // a run refused because another one holds the lock changes nothing
        // under it.
        beginRunTransaction();
        if (takenOver != 0)
            m_main.exec(
                QStringLiteral("UPDATE calculations SET interrupt_username = :u WHERE idcalculation = :id"),
                {{QStringLiteral("u"), m_session.userName}, {QStringLiteral("id"), takenOver}});
        // The run's own row, whose key the work tables are stamped with.
        m_idCalculation =
            m_main
                .selectValue(QStringLiteral("INSERT INTO calculations (username, params)"
                                            " VALUES (:username, :params) RETURNING idcalculation"),
                             {{QStringLiteral("username"), m_session.userName},
                              {QStringLiteral("params"), paramsText(request)}})
                .toInt();
        rowWritten = true;
        // The private connection's session values, the run's key among them.
        prepareConnection();
        db::Connection &thread = m_worker->connection();
        // The old engine: its payees go through tmplistebenefs, in the
        // transaction of the call, so a failed run leaves the previous results.
        if (!request.newEngine) {
            // Runs on the private connection and has to come before the payees are inserted. The
            // new engine skips this step, as it gets its payees as a parameter.
            thread.exec(QStringLiteral("SELECT preparedb();"));
            for (int id : request.payees)
                thread.exec(QStringLiteral("INSERT INTO tmplistebenefs (idbeneficiaire) VALUES (:id)"),
                            {{QStringLiteral("id"), id}});
        }
        // Castings as the catalogue now stands.
        emit statusChanged(kRecalculCastings);
        // Helpers bound to the private connection, so that the castings rebuild belongs to the
        // run's transaction and is undone with it. Questions still go to the same user
        // interaction.
        QueryHelpers threadHelpers(thread, m_helpers.interaction());
        RecalculCastings(threadHelpers);
        // Channels whose reserve and campaign flags were never set count as off.
        emit statusChanged(kNormalisation);
        thread.exec(QStringLiteral("UPDATE canauxvente SET gererreserves=FALSE WHERE gererreserves IS NULL"));
        thread.exec(QStringLiteral("UPDATE canauxvente SET gerercpubs=FALSE WHERE gerercpubs IS NULL"));
        // Warn when the solidarity levy is set beside the social charges it replaces.
        const db::ResultSet rates =
            m_main.exec(QStringLiteral("SELECT decpreluniquesolidarite > 0"
                                       " AND (coalesce(decprelsoc, 0) > 0 OR coalesce(deccapssolidarite, 0) "
                                       "> 0 OR coalesce(deccapsrsa, 0) > 0)"
                                       " FROM config ORDER BY idconfig LIMIT 1"));
        // "t" is PostgreSQL's text for true. A null solidarity rate makes the condition null or
        // false, so no warning appears. The warning does not stop the run.
        if (rates.rowCount() == 1 && rates.text(0, 0) == QStringLiteral("t"))
            m_helpers.interaction().showMessage(kSolidarityWarning, MessageKind::Warning);
        // The engine's call and its parameters.
        const QString datemin =
            request.fromLastClosing ? dateText(fromLastClosingStart()) : dateText(request.periodStart);
        QString sql;
        db::Params params;
        // The new engine takes payees and contracts as arrays, the contracts being passed as an
        // empty one. The old engine has only the three parameters added below for both, and finds
        // its payees in tmplistebenefs.
        if (request.newEngine) {
            sql = QStringLiteral("SELECT processdecomptesNew(:idbeneficiaires, :idcontrats, :forcedatedebut, "
                                 ":datemin, :datemax)");
            params = {{QStringLiteral("idbeneficiaires"), arrayText(request.payees)},
                      {QStringLiteral("idcontrats"), QStringLiteral("{}")}};
        } else {
            sql = QStringLiteral("SELECT processdecomptes(:forcedatedebut,:datemin,:datemax)");
        }
        params.push_back({QStringLiteral("forcedatedebut"), request.anyPeriod});
        params.push_back({QStringLiteral("datemin"), datemin});
        params.push_back({QStringLiteral("datemax"), dateText(request.periodEnd)});
        // The statement runs on the worker; its notices and end come back as signals.
        emit statusChanged(kCalculEnCours);
        m_startTime = m_session.clock->now();
        m_finalResult = 0;
        // Set before the worker starts, because onNotice(), onFailed() and onFinished() ignore
        // whatever arrives while it is false.
        m_running = true;
        m_worker->start(sql, params);
        return StartResult::Started;
    } catch (const std::exception &e) {
        const QString text = dynamic_cast<const db::DbError *>(&e)
                                 ? static_cast<const db::DbError &>(e).message()
                                 : QString::fromUtf8(e.what());
        // Does nothing when the failure came before BEGIN.
        rollbackPrivate();
        m_calculationError = text;
        // A row left without `stopped` would make the next start() ask about a concurrent run that
        // no longer exists.
        if (rowWritten) {
            try {
                recordEnd(text);
            } catch (const std::exception &) {
                // The start's own error is the one to show.
            }
        }
        emit statusChanged(text);
        m_helpers.interaction().showMessage(text, MessageKind::Error);
        return StartResult::Failed;
    }
}

// Only asks for the cancellation and returns; the run ends later through onFinished(). The 2 makes
// sure of a rollback even if the statement completes before the cancellation reaches it.
void StatementRun::interrupt()
{
    if (!m_running)
        return;
    m_finalResult = 2;
    m_worker->cancel();
}

// The blocking counterpart of interrupt(): the run is over, and runFinished emitted, when it
// returns.
void StatementRun::cancelAndWait()
{
    if (!m_running)
        return;
    m_worker->cancel();
    m_worker->wait();
    // The worker's last messages are still queued: this end replaces them.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // A 2 left by interrupt() is kept.
    if (m_finalResult == 0)
        m_finalResult = 1;
    // The worker's own error may have been among the messages just dropped, so PostgreSQL's usual
    // text for a cancelled statement stands in for it.
    if (m_calculationError.isEmpty())
        m_calculationError = QStringLiteral("canceling statement due to user request");
    endRun(false);
}

void StatementRun::onNotice(const QString &message)
{
    // Notices of the preparation (before the worker runs) are not progress.
    if (!m_running)
        return;
    // Listeners get each raw message of the run; `progress` follows only for those with a known
    // prefix.
    emit noticeReceived(message);
    const ProgressNotice notice = ProgressNotice::parse(message);
    if (notice.kind != ProgressNotice::Kind::None)
        emit progress(notice);
}

void StatementRun::onFailed(const QString &message, bool cancelled)
{
    Q_UNUSED(cancelled);
    if (!m_running)
        return;
    // Only notes the failure. The transaction and the run's row are dealt with in endRun(), called
    // from onFinished().
    m_finalResult = 1;
    m_calculationError = message;
}

void StatementRun::onFinished(bool succeeded)
{
    if (!m_running)
        return;
    m_worker->wait();
    // Success needs both a completed statement and no interruption or failure noted meanwhile.
    endRun(succeeded && m_finalResult == 0);
}

// Goes through m_main, outside the run's transaction, so the end is recorded after a rollback too.
// The reason is cut to 200 characters.
void StatementRun::recordEnd(const QString &reason)
{
    m_main.exec(
        QStringLiteral("UPDATE Calculations SET stopped=now(), reason=:reason WHERE idcalculation=:id"),
        {{QStringLiteral("reason"), reason.left(200)}, {QStringLiteral("id"), m_idCalculation}});
}

// Settles the transaction first, then records the end, then emits the signals, so listeners find
// the results committed or undone and know the final outcome. m_running is cleared at the start,
// so a late worker signal cannot end the run twice.
void StatementRun::endRun(bool succeeded)
{
    m_running = false;
    if (m_runTransaction) {
        m_runTransaction = false;
        try {
            m_worker->connection().exec(succeeded ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        } catch (const db::DbError &e) {
            // A COMMIT that fails turns the run into a failed one with the server's message. A
            // failing ROLLBACK changes nothing, since the run had already failed and keeps its
            // first error.
            if (succeeded) {
                succeeded = false;
                m_calculationError = e.message();
            }
        }
    }
    const QString reason = succeeded ? QStringLiteral("Ok") : m_calculationError;
    // Failing to record the end is shown to the user but does not change the run's outcome, and
    // the signals below are still sent.
    try {
        recordEnd(reason);
    } catch (const db::DbError &e) {
        m_helpers.interaction().showMessage(e.message(), MessageKind::Error);
    }
    emit statusChanged(succeeded ? kCalculTermine : m_calculationError);
    emit runFinished(succeeded, reason);
}

} // namespace zelmo::royaltystatements
