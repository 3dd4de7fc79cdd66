#pragma once

#include "appcore/core/Variant.h"
#include "appcore/db/ConnectionSettings.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Notice.h"
#include "appcore/db/ResultSet.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct pg_conn;

namespace zelmo::db
{

// One named parameter value for Connection::exec / Query.
struct Param {
    QString name;
    Variant value;
};
using Params = std::vector<Param>;

enum class TransactionStatus { NotConnected, Idle, Active, InTransaction, InFailedTransaction };

// One PostgreSQL session over libpq. Used by one thread at a time; only
// cancel() may be called from another thread while a statement runs.
// Worker tasks open their own Connection from a copy of settings().
class Connection
{
public:
    using AfterConnectHook = std::function<void(Connection &)>;

    Connection();
    explicit Connection(ConnectionSettings settings);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const ConnectionSettings &settings() const { return m_settings; }
    // Takes effect at the next connect.
    void setSettings(const ConnectionSettings &settings);

    // Runs after every successful connect and reconnect, once the search
    // path is set. Whatever it throws leaves the connection open and
    // reaches the caller of connect().
    void setAfterConnect(AfterConnectHook hook);
    // Receives the server's notices of this session (see Notice).
    void setNoticeHandler(NoticeHandler handler);

    // Throws DbError(Connection) with the server's or libpq's message.
    void connect();
    void disconnect();
    // Closes and connects again; session values (set_config, roles,
    // temporary tables) start afresh.
    void reconnect();
    bool isOpen() const;

    TransactionStatus transactionStatus() const;
    bool inTransaction() const;

    // Runs one statement (`:name` parameters, no macros) and returns its
    // rows. A text holding several statements is refused, with or without
    // parameters. Throws DbError.
    ResultSet exec(const QString &sql, const Params &params = {});
    // First column of the first row; Null when there is no row.
    Variant selectValue(const QString &sql, const Params &params = {});
    // Runs one statement exactly as written: no parameter markers are looked
    // for (function bodies hold ':=' and 'a[i:j]'). Several statements are
    // refused, as by exec().
    ResultSet execText(const QString &sql);
    // Runs a script: every statement of the text through the simple
    // protocol, the last one's result returned. Only the paths that run
    // scripts on purpose call it (the set-up scripts and a restore's replay
    // through SqlScriptRunner, the SQL console's "Exécuter comme script");
    // never give it text put together from stored or typed values.
    ResultSet execScript(const QString &script);
    // Streams the rows of a large result one at a time instead of holding
    // them all in memory; `onRow` gets a one-row ResultSet and returns false
    // to stop early. Returns the rows seen. Outside a transaction a stop
    // cancels the statement; inside one the statement must be a query: it is
    // read through a cursor, so that stopping leaves the transaction usable.
    qint64 forEachRow(const QString &sql, const Params &params,
                      const std::function<bool(const ResultSet &row)> &onRow);

    // Asks the server to stop the statement running on this connection;
    // callable from any thread. The statement then fails with a DbError
    // whose isCancelled() is true. False when the request could not be sent.
    bool cancel();

    // The same settings as this connection, not yet connected, with
    // `applicationName` when given; hooks are not copied (they usually
    // belong to the main thread). For worker tasks' long statements.
    std::unique_ptr<Connection> privateCopy(const QString &applicationName = QString()) const;

    // The server version as a number (150004 for 15.4); 0 when closed.
    int serverVersion() const;
    // The same as the server writes it ("15.4"), without a packager's
    // suffix; empty when closed.
    QString serverVersionText() const;
    // Whether the live session runs over TLS (not whether TLS was asked for).
    bool usesTls() const;
    // libpq handle, for the layer's own classes (Query, CopyIn).
    pg_conn *handle() const { return m_conn; }
    // Throws DbError(Connection) unless connected.
    pg_conn *requireHandle() const;

private:
    struct CancelState;
    static void noticeReceiver(void *self, const struct pg_result *res);
    void applySearchPath();

    ConnectionSettings m_settings;
    AfterConnectHook m_afterConnect;
    NoticeHandler m_noticeHandler;
    pg_conn *m_conn = nullptr;
    std::shared_ptr<CancelState> m_cancel;
};

} // namespace zelmo::db
