#pragma once

// The "Label Un" fixture of tests/fixtures/statements and what the
// statement tests read back from the work tables.
#include "appcore/db/Connection.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace zelmo::test
{

inline QString readFixtureText(const QString &relative)
{
    QFile f(fixturePath(QStringLiteral("statements/") + relative));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

inline void loadLabelUn(db::Connection &c)
{
    const QString sql = readFixtureText(QStringLiteral("label-un.sql"));
    ASSERT_FALSE(sql.isEmpty());
    c.execScript(sql);
}

// Rows of a CSV fixture (header first), split on commas.
inline QList<QStringList> readCsv(const QString &relative)
{
    QList<QStringList> rows;
    for (const QString &line : readFixtureText(relative).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char(','));
    return rows;
}

// Compares the rows of `sql` with a CSV fixture: numbers to 1e-9, texts exactly.
inline void expectRowsMatch(db::Connection &c, const QString &sql, const QString &csv)
{
    const QList<QStringList> expected = readCsv(csv);
    ASSERT_FALSE(expected.isEmpty()) << csv.toStdString();
    const db::ResultSet rs = c.exec(sql);
    ASSERT_EQ(rs.rowCount(), expected.size() - 1) << csv.toStdString();
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QStringList &want = expected[r + 1];
        ASSERT_EQ(rs.columnCount(), want.size());
        for (int col = 0; col < want.size(); ++col) {
            const QString got = rs.text(r, col);
            bool wantNumber = false;
            const double w = want[col].toDouble(&wantNumber);
            bool gotNumber = false;
            const double g = got.toDouble(&gotNumber);
            if (wantNumber && gotNumber)
                EXPECT_NEAR(g, w, 1e-9)
                    << csv.toStdString() << " row " << r + 1 << " " << expected[0][col].toStdString();
            else
                EXPECT_EQ(got.toStdString(), want[col].toStdString())
                    << csv.toStdString() << " row " << r + 1 << " " << expected[0][col].toStdString();
        }
    }
}

// Every work table's rows, keys included, as text: two identical runs give
// identical dumps.
inline QString dumpWorkTables(db::Connection &c)
{
    QString out;
    for (const char *t : {"tmplistebenefs", "tmpbenef", "tmpctr", "tmpven", "tmpprojets", "tmperrors"}) {
        const QString table = QString::fromLatin1(t);
        out += table + QLatin1Char('\n');
        const db::ResultSet rs =
            c.exec(QStringLiteral("SELECT x::text FROM %1 x ORDER BY x::text").arg(table));
        for (int r = 0; r < rs.rowCount(); ++r)
            out += rs.text(r, 0) + QLatin1Char('\n');
    }
    return out;
}

// A scratch database holding the schema and the "Label Un" fixture.
class LabelUnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<SchemaConnection>();
        conn = &scratch->connection;
        loadLabelUn(*conn);
    }
    QString value(const QString &sql) { return conn->selectValue(sql).toString(); }
    // A second session on the same database, open.
    std::unique_ptr<db::Connection> otherSession()
    {
        auto other = std::make_unique<db::Connection>(conn->settings());
        other->connect();
        return other;
    }
    // Whether some session of the database waits for a lock (checked from `session`).
    static bool someoneWaitsForALock(db::Connection &session)
    {
        return session
                   .selectValue(
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                                      " WHERE wait_event_type = 'Lock' AND datname = current_database()"))
                   .toInt() > 0;
    }

    std::unique_ptr<SchemaConnection> scratch;
    db::Connection *conn = nullptr;
};

inline const QString kPayeesQuery = QStringLiteral(
    "SELECT idbeneficiaire, idcontrat, soldepre, benefshare, mvts, solde, nsolde, lettrage FROM tmpbenef"
    " ORDER BY idbeneficiaire, idcontrat");
inline const QString kContractsQuery =
    QStringLiteral("SELECT idcontrat, brut, retours, ppr, totalsdrm FROM tmpctr ORDER BY idcontrat");
inline const QString kLinesQuery =
    QStringLiteral("SELECT id, idcontrat, numpalier, brutad FROM tmpven ORDER BY idcontrat, id, numpalier");

} // namespace zelmo::test
