#pragma once

#include <QString>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::sqladmin
{

// The backup made without pg_dump: a script that empties every table of the
// session's schema (but the work tables tmp* and `debug`) and fills it again
// with its rows, then puts every sequence back where it stood. The schema
// itself is the one the program's set-up scripts build at every start, so
// the script is replayed on a database that holds it.
class SqlDumper
{
public:
    // Name of the object being dumped and percent done.
    using Progress = std::function<void(const QString &object, int percent)>;

    explicit SqlDumper(db::Connection &connection);
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Writes the script to `file` (UTF-8, replaced when it exists). Throws
    // DbError or std::runtime_error; a failed file is removed.
    void dumpToFile(const QString &file);

private:
    db::Connection &m_connection;
    Progress m_progress;
};

} // namespace zelmo::sqladmin
