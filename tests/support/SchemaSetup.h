#pragma once

#include "appcore/db/Connection.h"
#include "appcore/db/ConnectionSettings.h"
#include "tests/support/PgTestServer.h"

#include <QString>
#include <QStringList>

#include <string>

namespace zelmo::test
{

// Path of a file shipped beside the program, in the source tree's resources/.
QString resourcePath(const QString &file);

// Settings of the database layer for `database` on the test server, with
// the program's search path: `schema`, then "main" (where the extensions are).
db::ConnectionSettings programSettings(const QString &database,
                                       const QString &schema = QStringLiteral("public"));

// Runs the set-up as the start-up does, in one transaction: the session
// values myvars.owner/myvars.schema, search path "<schema>, main", the four
// set-up scripts, upgradedb(), addaudittrailsupport(), every unaudited table
// of the schema under audit (but debug, pays, sprd, secretkey and tmp*), then the two
// statements scripts. Returns the server's error text, empty on success.
std::string createSchema(const std::string &conninfo, const QString &schema = QStringLiteral("public"));

// Name of a template database that holds the schema (public), built once
// per test server and per version of the scripts, and shared by all test
// processes. For tests that need the schema but do not test its creation:
//   zelmo::test::ScratchDatabase db(zelmo::test::schemaTemplate());
// Fails the calling test (and returns an empty name) when it cannot be built.
QString schemaTemplate();

// A sorted, line-per-fact description of a schema: columns with their type,
// default and NOT NULL, constraints, indexes, triggers, key sequences and
// their owners, functions (with a digest of their body) and the row counts
// of the reference tables. Two schemas built alike give equal lists.
QStringList catalogueSnapshot(const std::string &conninfo, const QString &schema = QStringLiteral("public"));

// A scratch database made from schemaTemplate() and a connection to it with
// the program's search path, open. Skip the test first (ZELMO_REQUIRE_PG).
struct SchemaConnection {
    ScratchDatabase database{schemaTemplate()};
    db::Connection connection{programSettings(database.name())};
    SchemaConnection() { connection.connect(); }
};

// Loads the demo data (tests/fixtures/demo/demo.sql) into a database that
// holds the schema. Returns the server's error text, empty on success.
std::string loadDemo(const std::string &conninfo);

} // namespace zelmo::test
