/*
 * Drives one PostgreSQL session through libpq, from opening it to reading its results. connect()
 * turns the settings into libpq parameters, then sets the search path and runs the after-connect
 * hook on the new session. exec() rewrites named parameters and binds their values before the
 * statement goes out; forEachRow() prepares them the same way but uses libpq's single-row mode and
 * hands rows on as they arrive. The cancel handle is kept apart from the session handle, so that
 * cancel() can run while another thread waits for a result. A result under way has to be read to
 * its end before the session takes another statement.
 */
#include "appcore/db/Connection.h"

#include "appcore/db/DbError.h"
#include "appcore/db/StatementRunner.h"

#include <libpq-fe.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace zelmo::db
{

// The cancel handle is used from other threads, so it lives behind a lock
// and is replaced whenever the session is.
struct Connection::CancelState {
    std::mutex mutex;
    PGcancel *cancel = nullptr;

    // Freeing under the lock makes a cancel() in progress on another thread end before its handle
    // goes away. With a null `conn`, or when PQgetCancel gives null, cancel() then returns false.
    void reset(PGconn *conn)
    {
        std::lock_guard lock(mutex);
        if (cancel)
            PQfreeCancel(cancel);
        cancel = conn ? PQgetCancel(conn) : nullptr;
    }
};

// The struct's own defaults, localhost and 5432, would win over PGHOST and PGPORT, so both are
// blanked; connect() passes on neither an empty value nor a port of 0.
ConnectionSettings ConnectionSettings::fromLibpqEnvironment(const QString &applicationName)
{
    ConnectionSettings cs;
    // Empty values leave host, port, database, user and password to libpq.
    cs.host.clear();
    cs.port = 0;
    cs.applicationName = applicationName;
    cs.searchPath = {QStringLiteral("public"), QStringLiteral("main")};
    return cs;
}

QString ConnectionSettings::describe() const
{
    return QStringLiteral("%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

namespace
{

// Values by lower-cased name; a name the statement does not use is refused.
QHash<QString, Variant> namedValues(const ParsedStatement &parsed, const Params &params)
{
    QHash<QString, Variant> values;
    for (const Param &p : params) {
        // Names match without case: a parameter called Path fills :path. This relies on
        // parsed.names holding lower-case names.
        const QString key = p.name.toLower();
        if (!parsed.names.contains(key))
            throw DbError(DbError::Kind::Parameter, QStringLiteral("Paramètre '%1' introuvable").arg(p.name));
        // When two parameters share a name, the later value replaces the earlier one. A marker
        // left without a value is not noticed here.
        values.insert(key, p.value);
    }
    return values;
}

// Without a hook, libpq lets OpenSSL ask for a key's pass phrase on the
// terminal when `sslpassword` is empty, which would hang a program with no
// terminal. libpq's own hook gives `sslpassword` (or nothing) instead.
void neverPromptOnTerminal()
{
    // The hook is global to the process and connections may open on several threads, hence the
    // once_flag.
    static std::once_flag once;
    std::call_once(once, [] { PQsetSSLKeyPassHook_OpenSSL(PQdefaultSSLKeyPassHook_OpenSSL); });
}

} // namespace

// The cancel state exists before any session does, so cancel() and disconnect() can be called on
// an unconnected object.
Connection::Connection() : m_cancel(std::make_shared<CancelState>())
{
}

Connection::Connection(ConnectionSettings settings)
    : m_settings(std::move(settings)), m_cancel(std::make_shared<CancelState>())
{
}

Connection::~Connection()
{
    disconnect();
}

void Connection::setSettings(const ConnectionSettings &settings)
{
    m_settings = settings;
}

void Connection::setAfterConnect(AfterConnectHook hook)
{
    m_afterConnect = std::move(hook);
}

// noticeReceiver() reads the handler at each notice, so a new one also applies to a session that
// is already open.
void Connection::setNoticeHandler(NoticeHandler handler)
{
    m_noticeHandler = std::move(handler);
}

// An open session is closed first, so a refused attempt leaves the object closed. An error in
// applySearchPath(), on the other hand, leaves the new session open.
void Connection::connect()
{
    disconnect();

    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    auto add = [&](const char *key, const QString &value) {
        // An empty setting is left out, so that libpq falls back on its environment variable or
        // built-in default.
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", m_settings.host);
    add("port", m_settings.port > 0 ? QString::number(m_settings.port) : QString());
    add("dbname", m_settings.database);
    add("user", m_settings.user);
    add("password", m_settings.password);
    add("application_name", m_settings.applicationName);
    add("sslmode", m_settings.sslMode);
    add("sslrootcert", m_settings.sslRootCert);
    add("sslcert", m_settings.sslCert);
    add("sslkey", m_settings.sslKey);
    add("sslpassword", m_settings.sslPassword);
    add("connect_timeout",
        m_settings.connectTimeoutSeconds > 0 ? QString::number(m_settings.connectTimeoutSeconds) : QString());
    // Texts are converted with toUtf8() and fromUtf8() throughout, which holds only while the
    // session speaks UTF-8.
    add("client_encoding", QStringLiteral("UTF8"));
    // Values are read back in these formats whatever the server's defaults.
    add("options", QStringLiteral("-c DateStyle=ISO,YMD -c extra_float_digits=3"));

    // These pointers borrow from `keys` and `values`, which must stay alive and unchanged until
    // PQconnectdbParams returns.
    std::vector<const char *> keyPtrs;
    std::vector<const char *> valuePtrs;
    for (size_t i = 0; i < keys.size(); ++i) {
        keyPtrs.push_back(keys[i].constData());
        valuePtrs.push_back(values[i].constData());
    }
    keyPtrs.push_back(nullptr);
    valuePtrs.push_back(nullptr);

    neverPromptOnTerminal();
    // The final 0 keeps the database name literal; with expansion on, a name such as "a=b" would
    // be read as a connection string.
    PGconn *conn = PQconnectdbParams(keyPtrs.data(), valuePtrs.data(), 0);
    if (!conn)
        throw DbError(DbError::Kind::Connection, QStringLiteral("Mémoire insuffisante pour la connexion"));
    if (PQstatus(conn) != CONNECTION_OK) {
        // A failed attempt still returns a handle to free, and the message lives inside it: copy
        // first, then PQfinish.
        const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw DbError(DbError::Kind::Connection, message);
    }
    // Assigned only once the session is good, and before applySearchPath(), whose exec() needs the
    // handle.
    m_conn = conn;
    // libpq keeps `this` for the life of the session, so the object must stay at its address.
    // Installed here, the receiver also gets notices raised by the search path and the hook.
    PQsetNoticeReceiver(m_conn, &Connection::noticeReceiver, this);
    m_cancel->reset(m_conn);

    applySearchPath();
    if (m_afterConnect)
        m_afterConnect(*this);
}

void Connection::applySearchPath()
{
    if (m_settings.searchPath.isEmpty())
        return;
    QStringList quoted;
    // Each schema becomes a quoted identifier with inner quotes doubled: public and a"b give
    // "public","a""b".
    for (QString schema : m_settings.searchPath) {
        schema.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        quoted << QLatin1Char('"') + schema + QLatin1Char('"');
    }
    // SET takes no bound parameters, set_config does. The false makes the value last for the
    // session instead of the current transaction.
    exec(QStringLiteral("SELECT set_config('search_path', :path, false)"),
         {{QStringLiteral("path"), quoted.join(QLatin1Char(','))}});
}

void Connection::disconnect()
{
    // The cancel handle goes first, so that another thread can no longer send a request for a
    // session being closed.
    m_cancel->reset(nullptr);
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

void Connection::reconnect()
{
    connect();
}

// Reports the last state libpq knows: a link that dropped silently still counts as open until the
// next exchange fails.
bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

TransactionStatus Connection::transactionStatus() const
{
    if (!m_conn)
        return TransactionStatus::NotConnected;
    switch (PQtransactionStatus(m_conn)) {
    case PQTRANS_IDLE:
        return TransactionStatus::Idle;
    case PQTRANS_ACTIVE:
        return TransactionStatus::Active;
    case PQTRANS_INTRANS:
        return TransactionStatus::InTransaction;
    case PQTRANS_INERROR:
        return TransactionStatus::InFailedTransaction;
    // PQTRANS_UNKNOWN lands here: the handle exists but its link is bad.
    default:
        return TransactionStatus::NotConnected;
    }
}

// A failed transaction counts, since it still needs a rollback. While a statement is running the
// status is Active and the answer is false.
bool Connection::inTransaction() const
{
    const TransactionStatus s = transactionStatus();
    return s == TransactionStatus::InTransaction || s == TransactionStatus::InFailedTransaction;
}

ResultSet Connection::exec(const QString &sql, const Params &params)
{
    const ParsedStatement parsed = rewriteNamedParameters(sql);
    return runStatement(*this, parsed.text, bindParsed(parsed, namedValues(parsed, params)));
}

ResultSet Connection::execText(const QString &sql)
{
    return runStatement(*this, sql, {});
}

ResultSet Connection::execScript(const QString &script)
{
    return runScript(*this, script);
}

namespace
{

// What a statement sent in single-row mode gave: its rows went to onRow
// until it asked to stop.
struct RowStream {
    qint64 rows = 0;
    bool stopped = false;
};

// Reads every result of the statement under way on `conn`, handing its rows
// to `onRow` until it returns false; `onStop` runs once then (a cancel for a
// statement whose remaining rows are not wanted). Throws the statement's
// error, unless it is the cancel that `onStop` asked for.
void readRows(PGconn *conn, const std::function<bool(const ResultSet &)> &onRow, RowStream &stream,
              const std::function<void()> &onStop, bool stopIsCancel)
{
    // The first error is held back until the loop ends, because throwing earlier would leave
    // results unread and the session busy.
    std::optional<DbError> error;
    while (PGresult *r = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(r);
        // In this mode three rows arrive as three PGRES_SINGLE_TUPLE results, then an empty
        // PGRES_TUPLES_OK that marks the end.
        if (status == PGRES_SINGLE_TUPLE) {
            const ResultSet row(r); // owns r
            if (stream.stopped || error)
                continue;
            // Counted before the callback, so the row on which onRow returns false is included in
            // the total.
            ++stream.rows;
            try {
                if (!onRow(row)) {
                    stream.stopped = true;
                    onStop();
                }
            } catch (...) {
                // Drain first, or the session stays busy for ever.
                onStop();
                while (PGresult *rest = PQgetResult(conn))
                    PQclear(rest);
                throw;
            }
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            PQclear(r);
        } else {
            if (!error)
                error = errorFromResult(conn, r);
            PQclear(r);
        }
    }
    // A statement may also end before the cancel reaches it; then there is no error and the stop
    // looks like a normal end.
    if (error && !(stream.stopped && stopIsCancel && error->isCancelled()))
        throw *error;
}

// Parameters travel as text, and a value without text is sent as SQL NULL. Single-row mode has to
// be chosen right after sending, before the first PQgetResult.
void sendInSingleRowMode(PGconn *conn, const QByteArray &sql, const std::vector<BoundValue> &bound)
{
    std::vector<Oid> types;
    std::vector<const char *> data;
    for (const BoundValue &v : bound) {
        types.push_back(v.typeOid);
        data.push_back(v.text ? v.text->constData() : nullptr);
    }
    if (!PQsendQueryParams(conn, sql.constData(), static_cast<int>(bound.size()), types.data(), data.data(),
                           nullptr, nullptr, 0))
        throw DbError(DbError::Kind::Connection, QString::fromUtf8(PQerrorMessage(conn)).trimmed());
    PQsetSingleRowMode(conn);
}

} // namespace

// onRow runs while results are still being read, so it must not run statements on this connection.
qint64 Connection::forEachRow(const QString &sql, const Params &params,
                              const std::function<bool(const ResultSet &row)> &onRow)
{
    const ParsedStatement parsed = rewriteNamedParameters(sql);
    const std::vector<BoundValue> bound = bindParsed(parsed, namedValues(parsed, params));
    PGconn *conn = requireHandle();
    RowStream stream;
    // A failed transaction also takes this direct way, and the server's refusal reaches the caller
    // as a DbError.
    if (transactionStatus() != TransactionStatus::InTransaction) {
        sendInSingleRowMode(conn, parsed.text.toUtf8(), bound);
        readRows(
            conn, onRow, stream, [this] { cancel(); }, true);
        return stream.rows;
    }

    // A cancelled statement would leave the caller's transaction failed:
    // inside one, the rows come through a cursor, fetched a batch at a time,
    // and stopping early only stops fetching.
    static std::atomic<int> cursors{0};
    // The counter is shared by the whole process, giving zelmo_rows_1, zelmo_rows_2 and so on, so
    // no two calls use the same name.
    const QString cursor = QStringLiteral("zelmo_rows_%1").arg(++cursors);
    constexpr int Batch = 1000;
    sendInSingleRowMode(conn, "DECLARE " + cursor.toUtf8() + " NO SCROLL CURSOR FOR " + parsed.text.toUtf8(),
                        bound);
    // DECLARE returns no rows; this reads its completion and throws if the query is refused,
    // before there is a cursor to close.
    readRows(
        conn, onRow, stream, [] {}, false);
    const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(Batch) + " FROM " + cursor.toUtf8();
    try {
        for (;;) {
            const qint64 before = stream.rows;
            sendInSingleRowMode(conn, fetch, {});
            readRows(
                conn, onRow, stream, [] {}, false);
            // A short batch means the end: 2500 rows come as 1000, 1000 and 500, while 2000 rows
            // need a third, empty fetch.
            if (stream.stopped || stream.rows - before < Batch)
                break;
        }
    } catch (...) {
        // After a server error the transaction is failed, CLOSE would be refused, and its error
        // would replace the first one. The cursor then disappears with the transaction.
        if (transactionStatus() == TransactionStatus::InTransaction)
            execText(QStringLiteral("CLOSE ") + cursor);
        throw;
    }
    execText(QStringLiteral("CLOSE ") + cursor);
    return stream.rows;
}

Variant Connection::selectValue(const QString &sql, const Params &params)
{
    const ResultSet rs = exec(sql, params);
    if (rs.rowCount() == 0 || rs.columnCount() == 0)
        return Variant::null();
    return rs.value(0, 0);
}

bool Connection::cancel()
{
    // Held during the whole PQcancel call, so disconnect() waits for it. A true result means that
    // the request was sent, not that the statement has stopped.
    std::lock_guard lock(m_cancel->mutex);
    if (!m_cancel->cancel)
        return false;
    char error[256] = {};
    return PQcancel(m_cancel->cancel, error, sizeof error) == 1;
}

std::unique_ptr<Connection> Connection::privateCopy(const QString &applicationName) const
{
    ConnectionSettings copy = m_settings;
    if (!applicationName.isEmpty())
        copy.applicationName = applicationName;
    // The copy gets its own cancel state, so cancelling one connection leaves the other alone.
    return std::make_unique<Connection>(std::move(copy));
}

int Connection::serverVersion() const
{
    return m_conn ? PQserverVersion(m_conn) : 0;
}

QString Connection::serverVersionText() const
{
    if (!isOpen())
        return QString();
    const char *version = PQparameterStatus(m_conn, "server_version");
    // Packagers append their build ("15.4 (Debian 15.4-1)"): the number is what matters.
    return version ? QString::fromUtf8(version).section(QLatin1Char(' '), 0, 0) : QString();
}

bool Connection::usesTls() const
{
    return isOpen() && PQsslInUse(m_conn) == 1;
}

pg_conn *Connection::requireHandle() const
{
    // Only the pointer is tested: a session whose link broke passes, and the next libpq call
    // reports the failure.
    if (!m_conn)
        throw DbError(DbError::Kind::Connection, QStringLiteral("Pas de connexion au serveur"));
    return m_conn;
}

// Called by libpq in the middle of a call on this session, on that call's thread, so the handler
// must not run statements here. Fields are copied because libpq frees `res` afterwards.
void Connection::noticeReceiver(void *self, const PGresult *res)
{
    auto *connection = static_cast<Connection *>(self);
    if (!connection->m_noticeHandler)
        return;
    auto field = [res](int code) {
        const char *v = PQresultErrorField(res, code);
        return v ? QString::fromUtf8(v) : QString();
    };
    Notice notice{field(PG_DIAG_SEVERITY_NONLOCALIZED), field(PG_DIAG_MESSAGE_PRIMARY),
                  field(PG_DIAG_SQLSTATE)};
    // Not every server sends the untranslated severity; the translated one then stands in.
    if (notice.severity.isEmpty())
        notice.severity = field(PG_DIAG_SEVERITY);
    // Nothing may unwind through libpq's C frames.
    try {
        connection->m_noticeHandler(notice);
    } catch (...) {
    }
}

} // namespace zelmo::db
