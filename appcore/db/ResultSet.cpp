/*
 * Wraps a libpq result and reads its cells on demand, decoding each one when asked. The PGresult
 * belongs to a Data block held through a shared pointer and is cleared with its last owner.
 * Accessors taking an index go through checkColumn or checkCell first, which turn a bad index or
 * an absent result into a Usage error before libpq is called.
 */
#include "appcore/db/ResultSet.h"

#include "appcore/db/DbError.h"
#include "appcore/db/ValueDecoding.h"

#include <QHash>

#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>

namespace zelmo::db
{

struct ResultSet::Data {
    explicit Data(PGresult *r) : result(r) {}
    // Data owns the PGresult, so nothing else may clear it.
    ~Data() { PQclear(result); }

    // Built on first use: streamed rows seldom look columns up by name.
    const QHash<QString, int> &columns() const
    {
        // Data is const and may be shared, so the map is filled under call_once: simultaneous
        // first lookups build it once and the others wait.
        std::call_once(columnsBuilt, [this] {
            const int n = PQnfields(result);
            for (int c = 0; c < n; ++c) {
                const QString name = QString::fromUtf8(PQfname(result, c)).toLower();
                // For `SELECT a.id, b.id` the name `id` maps to column 0; the second one can be
                // reached by index only.
                if (!columnByName.contains(name))
                    columnByName.insert(name, c);
            }
        });
        return columnByName;
    }

    PGresult *result;
    mutable std::once_flag columnsBuilt;
    mutable QHash<QString, int> columnByName; // lower-cased; first column of a name wins
};

ResultSet::ResultSet(pg_result *result)
{
    // A null pointer leaves the set without data: counts read 0, columnIndex gives -1, and the
    // cell accessors throw.
    if (result)
        m_data = std::make_shared<const Data>(result);
}

int ResultSet::rowCount() const
{
    return m_data ? PQntuples(m_data->result) : 0;
}

int ResultSet::columnCount() const
{
    return m_data ? PQnfields(m_data->result) : 0;
}

QString ResultSet::columnName(int column) const
{
    checkColumn(column);
    return QString::fromUtf8(PQfname(m_data->result, column));
}

QStringList ResultSet::columnNames() const
{
    QStringList names;
    for (int c = 0; c < columnCount(); ++c)
        names << columnName(c);
    return names;
}

int ResultSet::columnIndex(const QString &name) const
{
    if (!m_data)
        return -1;
    return m_data->columns().value(name.toLower(), -1);
}

Variant::Type ResultSet::columnType(int column) const
{
    checkColumn(column);
    // The modifier goes along with the OID because it carries details such as the precision and
    // scale of a numeric; it is -1 when there is none.
    return variantTypeFor(PQftype(m_data->result, column), PQfmod(m_data->result, column));
}

unsigned int ResultSet::columnTypeOid(int column) const
{
    checkColumn(column);
    return PQftype(m_data->result, column);
}

unsigned int ResultSet::columnTableOid(int column) const
{
    checkColumn(column);
    return PQftable(m_data->result, column);
}

int ResultSet::columnTableColumn(int column) const
{
    checkColumn(column);
    // Table columns count from 1 here, unlike the result's own columns; 0 means the column is not
    // a plain table column.
    return PQftablecol(m_data->result, column);
}

bool ResultSet::isNull(int row, int column) const
{
    checkCell(row, column);
    return PQgetisnull(m_data->result, row, column);
}

Variant ResultSet::value(int row, int column) const
{
    checkCell(row, column);
    PGresult *r = m_data->result;
    // Tested first because libpq returns an empty string for NULL, which would look like an empty
    // text.
    if (PQgetisnull(r, row, column))
        return Variant::null();
    return decodeValue(PQftype(r, column), PQfmod(r, column),
                       std::string_view(PQgetvalue(r, row, column), PQgetlength(r, row, column)));
}

int ResultSet::requireColumn(const QString &name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw DbError(DbError::Kind::Usage, QStringLiteral("Colonne '%1' introuvable").arg(name));
    return index;
}

Variant ResultSet::value(int row, const QString &column) const
{
    return value(row, requireColumn(column));
}

QString ResultSet::text(int row, int column) const
{
    checkCell(row, column);
    // With no NULL test here, NULL and an empty text both read as "". Call isNull to tell them
    // apart.
    return QString::fromUtf8(PQgetvalue(m_data->result, row, column),
                             PQgetlength(m_data->result, row, column));
}

QByteArrayView ResultSet::bytes(int row, int column) const
{
    checkCell(row, column);
    // The view points into the PGresult and copies nothing, so it must not outlive the last
    // ResultSet sharing that result.
    return QByteArrayView(PQgetvalue(m_data->result, row, column), PQgetlength(m_data->result, row, column));
}

qint64 ResultSet::rowsAffected() const
{
    if (!m_data)
        return 0;
    const char *n = PQcmdTuples(m_data->result);
    // libpq gives the count as text and an empty string for commands without one, such as CREATE
    // TABLE, which reads as 0 here.
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

bool ResultSet::reportsRowsAffected() const
{
    // An UPDATE that hits no row reports "0" and gives true; CREATE TABLE gives false. Statements
    // returning rows, including UPDATE with RETURNING, have another status and give false.
    if (!m_data || PQresultStatus(m_data->result) != PGRES_COMMAND_OK)
        return false;
    const char *n = PQcmdTuples(m_data->result);
    return n && *n;
}

void ResultSet::checkColumn(int column) const
{
    if (!m_data || column < 0 || column >= PQnfields(m_data->result))
        throw DbError(DbError::Kind::Usage, QStringLiteral("Colonne %1 hors du résultat").arg(column));
}

void ResultSet::checkCell(int row, int column) const
{
    // Must come first: it also establishes that m_data is set, which the row test below relies on.
    checkColumn(column);
    if (row < 0 || row >= PQntuples(m_data->result))
        throw DbError(DbError::Kind::Usage, QStringLiteral("Ligne %1 hors du résultat").arg(row));
}

} // namespace zelmo::db
