#include "tests/support/PgTestServer.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

// The test script's server is reachable and offers the two extensions the
// program's schema needs.
TEST(TestServer, ScratchDatabaseHasHstoreAndUnaccent)
{
    ZELMO_REQUIRE_PG();
    zelmo::test::ScratchDatabase db;
    PGconn *conn = PQconnectdb(db.conninfo().c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PGresult *res = PQexec(conn, "CREATE EXTENSION hstore; CREATE EXTENSION unaccent; SELECT unaccent('Réunion')");
    EXPECT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << PQresultErrorMessage(res);
    if (PQresultStatus(res) == PGRES_TUPLES_OK) {
        EXPECT_STREQ(PQgetvalue(res, 0, 0), "Reunion");
    }
    PQclear(res);
    PQfinish(conn);
}
