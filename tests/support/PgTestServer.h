#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace zelmo::test {

// The throwaway PostgreSQL server started by scripts/test.sh, described by
// ZELMO_TEST_PGHOST, ZELMO_TEST_PGPORT and ZELMO_TEST_PGUSER.
struct PgServer {
    bool available = false;
    QString host;
    int port = 0;
    QString user;
    // libpq connection string for `database`.
    std::string conninfo(const QString &database) const;
};

const PgServer &pgServer();

// A database of its own for one test, created empty (or from `templateDb`)
// and dropped when the object goes away, so tests can run side by side.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString &templateDb = QString());
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    const QString &name() const { return m_name; }
    std::string conninfo() const { return pgServer().conninfo(m_name); }

private:
    QString m_name;
};

// Runs one statement on the server's maintenance database; returns the error
// text or an empty string.
std::string adminExec(const std::string &sql);

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relative);

} // namespace zelmo::test

// Skips the test when no test server was started; scripts/test.sh always
// starts one, so CI never skips.
#define ZELMO_REQUIRE_PG()                                                                         \
    do {                                                                                           \
        if (!::zelmo::test::pgServer().available)                                                  \
            GTEST_SKIP() << "no test database server (run scripts/test.sh)";                       \
    } while (0)
