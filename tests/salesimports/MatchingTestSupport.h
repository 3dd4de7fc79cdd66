/*
 * Prepares a database for sales matching tests and offers short helpers to fill and query it.
 * Constructing the fixture inserts a distributor and then an import that refers to it. The test
 * adds releases, titles, codes and sales lines through helpers that share insert() and return the
 * new key, which later calls use to link rows. Once the rows are in place, matching() reads the
 * import for the code under test.
 */
#pragma once

#include "appcore/db/Connection.h"
#include "salesimports/SalesMatching.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <utility>
#include <vector>

namespace zelmo::salesimports::test
{

using Fields = std::vector<std::pair<QString, Variant>>;

// A database with one distributor ("DIS") and one import of it; catalogue,
// codes and sales lines added by the test.
struct MatchingFixture {
    zelmo::test::SchemaConnection db;
    int distributor = 0;
    int import = 0;

    explicit MatchingFixture(bool isrcIsUnique = false, bool upcIsUniversal = false)
    {
        // The distributor goes in first because newImport() binds its id.
        distributor = value("INSERT INTO distributeurs (nom, signature, isrcisunique, upcisuniversal) VALUES "
                            "('Distrib', 'DIS', :u, :w) RETURNING iddistributeur",
                            {{"u", isrcIsUnique}, {"w", upcIsUniversal}})
                          .toInt();
        import = newImport();
    }
    int newImport()
    {
        return value(
                   "INSERT INTO imports (iddistributeur, filename, type) VALUES (:d, 'ventes.csv', 'VENTES') "
                   "RETURNING idimport",
                   {{"d", distributor}})
            .toInt();
    }
    // Field names are given without the colon that the SQL uses: {"d", 5} fills :d.
    Variant value(const char *sql, const Fields &fields = {})
    {
        db::Params params;
        for (const auto &[k, v] : fields)
            params.push_back({k, v});
        return db.connection.selectValue(QString::fromUtf8(sql), params);
    }
    QString text(const char *sql, const Fields &fields = {}) { return value(sql, fields).toString(); }
    int number(const char *sql, const Fields &fields = {}) { return value(sql, fields).toInt(); }

    // Table, key and column names become part of the SQL while values are bound. release("X") runs
    // "INSERT INTO supports (nom) VALUES (:nom) RETURNING idsupport". At least one field is
    // needed, and no column may appear twice.
    int insert(const QString &table, const QString &key, const Fields &fields)
    {
        QStringList columns, values;
        db::Params params;
        for (const auto &[k, v] : fields) {
            columns << k;
            values << QLatin1Char(':') + k;
            params.push_back({k, v});
        }
        return db.connection
            .selectValue(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                             .arg(table, columns.join(','), values.join(','), key),
                         params)
            .toInt();
    }
    int release(const QString &nom) { return insert("supports", "idsupport", {{"nom", nom}}); }
    int title(const QString &nom) { return insert("titres", "idtitre", {{"nom", nom}}); }
    // keyColumn names the column of codes that receives key, so one helper can attach a code to
    // different kinds of record. Title and artist are NULL unless given.
    int code(const char *keyColumn, int key, const QString &type, const QString &code,
             const QString &provider, const Variant &title = Variant::null(),
             const Variant &artist = Variant::null())
    {
        return insert("codes", "idcode",
                      {{QString::fromLatin1(keyColumn), key},
                       {"codetype", type},
                       {"code", code},
                       {"provider", provider},
                       {"title", title},
                       {"artist", artist}});
    }
    // Takes the fields by value because it appends to them; callers must not pass tors or idimport
    // themselves. An idimport of 0 means the fixture's own import.
    int line(const QString &tors, Fields fields, int idimport = 0)
    {
        fields.push_back({"tors", tors});
        fields.push_back({"idimport", idimport ? idimport : import});
        return insert("ventes", "idvente", fields);
    }
    // Covers the fixture's first import only, not others made with newImport().
    MatchingImport matching() { return readMatchingImport(db.connection, import); }
};

} // namespace zelmo::salesimports::test
