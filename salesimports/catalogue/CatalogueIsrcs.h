#pragma once

#include <QHash>
#include <QString>

namespace zelmo::db
{
class Connection;
class ResultSet;
} // namespace zelmo::db

namespace zelmo::salesimports
{

// The ISRCs the catalogue already holds, on a title (`titres.isrc`) or as an
// "ISRC" code, so that an import links a line to the title that has its ISRC
// instead of creating a second one. Case is ignored.
class CatalogueIsrcs
{
public:
    // Every title's own ISRC; the lowest key wins when two share one.
    void readTitles(db::Connection &connection);
    // Every "ISRC" code of a title; the first row of a code wins.
    static db::ResultSet readCodes(db::Connection &connection);
    void addCodes(const db::ResultSet &codes);

    void addTitle(const QString &isrc, int idtitre);
    void addCode(const QString &isrc, int idtitre);

    // The title holding `isrc`, by its codes first, then by its own ISRC; 0
    // when none does.
    int find(const QString &isrc) const;

    // The log line of an import that found `isrc` on title `idtitre`.
    static QString foundLine(const QString &isrc, int idtitre);

    void clear();

private:
    QHash<QString, int> m_titles;
    QHash<QString, int> m_codes;
};

} // namespace zelmo::salesimports
