#pragma once

#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"

namespace zelmo::test
{

// Settings of the database layer for a scratch database of the test server.
inline db::ConnectionSettings scratchSettings(const ScratchDatabase &database,
                                              const QString &applicationName = QStringLiteral("zelmo-test"))
{
    db::ConnectionSettings s;
    s.host = pgServer().host;
    s.port = pgServer().port;
    s.user = pgServer().user;
    s.database = database.name();
    s.applicationName = applicationName;
    return s;
}

// A scratch database and a connection to it, open.
struct ScratchConnection {
    ScratchDatabase database;
    db::Connection connection{scratchSettings(database)};
    ScratchConnection() { connection.connect(); }
};

} // namespace zelmo::test
