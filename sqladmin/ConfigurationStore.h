#pragma once

#include "appcore/core/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <vector>

namespace zelmo
{
class QueryHelpers;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::sqladmin
{

// The statements scripts of the program folder ("decomptes-1.N.sql"
// anywhere in the name), in the order the file system lists them.
QStringList statementsVersions(const QString &programDir);
// The entry to select: the stored name, or "decomptes-1.0.sql" when none is
// stored; -1 when the list does not hold it.
int statementsVersionIndex(const QStringList &versions, const QString &stored);

// "Dupliquer le distributeur": a copy named "<name> (copie)"; the key, the
// import definition, the universal-UPC flag and the analytic category take
// the column defaults. Throws db::DbError (a name grown past 40 characters).
void duplicateDistributor(db::Connection &connection, qint64 iddistributeur);

struct PriceCategory {
    Variant id;
    QString name;
    Variant price;
};
// The price-category workbook: columns "idcatprix", "name", "price".
void exportPriceCategories(const QString &file, const std::vector<PriceCategory> &rows);
// Reads a workbook written that way: when its first sheet's header is
// exactly "idcatprix", "name", "price", every following row with a name is
// handed to `append` (name, price); returns how many were. Column A is not
// read. A price is a number cell or a text that reads as a number ("4,99",
// "4.99 €"); any other price (blank, "abc") throws std::runtime_error naming
// its row before any row is handed on. Throws what `append` throws; the
// caller holds the rows handed on in one transaction.
int importPriceCategories(const QString &file,
                          const std::function<void(const QString &, const Variant &)> &append);

// Links a tag to dropped rows: their `idtitre` and then their `idsupport`
// values (rows without one skipped), links already there skipped. Returns
// the number of statements run. Throws db::DbError; the links made before
// stay.
int linkTagToRows(db::Connection &connection, qint64 idtag, const QVector<Variant> &titles,
                  const QVector<Variant> &releases);

// The task queue's four override tokens, in their row order.
inline const QStringList kSmtpOverrideTokens = {QStringLiteral("taskscheduler.overloads.smtphost"),
                                                QStringLiteral("taskscheduler.overloads.smtplogin"),
                                                QStringLiteral("taskscheduler.overloads.smtppassword"),
                                                QStringLiteral("taskscheduler.overloads.smtpreplyto")};
inline const QString kSmtpOverridePassword = QStringLiteral("taskscheduler.overloads.smtppassword");

// Reads the four values (the password as stored, protected) and writes them
// back, the password protected through the database's secrets unless it is
// already (an unchanged value). One transaction.
QStringList loadSmtpOverrides(QueryHelpers &helpers);
void saveSmtpOverrides(QueryHelpers &helpers, db::Connection &connection, const QStringList &values);

// The protected form of a password typed in the configuration (empty and
// already protected values unchanged).
QString protectedPassword(db::Connection &connection, const QString &typed);

} // namespace zelmo::sqladmin
