#pragma once

#include <QString>
#include <QVector>

namespace zelmo::db
{

// Text that replaces an `&name` macro of a statement before it is sent.
// Macros are the one place where text goes into a statement unbound, so a
// fragment can only be made from what the program itself builds: integer
// key lists, quoted identifiers, or text written in the program's code.
class SqlFragment
{
public:
    // "1,2,3" (empty list gives "NULL", so "IN (&keys)" stays valid).
    static SqlFragment integerList(const QVector<qint64> &keys);
    static SqlFragment integer(qint64 value);
    // A table or column name exactly as the server spells it (names of
    // this database are lower case), always double-quoted ("a.b" part by
    // part) so it can never end early.
    static SqlFragment identifier(const QString &name);
    // One name double-quoted as a whole, dots included (a table's name as
    // the catalogue lists it).
    static SqlFragment identifierPart(const QString &name);
    // Statement text composed by the program from literals in its code and
    // other fragments. Never pass text that came from a file, the user or
    // the database.
    static SqlFragment trusted(const QString &programText);

    const QString &text() const { return m_text; }

private:
    explicit SqlFragment(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

} // namespace zelmo::db
