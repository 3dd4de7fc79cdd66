#pragma once

#include "appcore/core/Money.h"

#include <QDate>
#include <QList>
#include <QString>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// The statement of the list of imports: one row per import, newest first.
// Amounts and the status "territories/releases/titles not found" are
// computed for unlocked imports only; a locked one shows "0/0/0".
QString importsListSql();

// The status that needs no matching.
inline const QString kImportStatusComplete = QStringLiteral("0/0/0");

// Removes a sales import: its lines and its `imports` row, in one
// transaction, so that a failure leaves both in place. What matching
// registered (codes, created releases and titles, learned countries) stays.
void unimportSales(db::Connection &connection, int idImport);

// Locks an unlocked import (today's date) or unlocks a locked one.
void ToggleLockRow(db::Connection &connection, int idImport, bool locked);

// Sets the lines' amounts so that they add up to `amount`: `montant` and
// `ppd` become their original values times amount / total of the original
// amounts, whatever the lines' currencies. One transaction; false (and
// nothing changed) when the original amounts add up to 0.
bool changeCounterValue(db::Connection &connection, int idImport, Money amount);

// The sale date of the imports and of their lines, in one transaction.
void changeSalesDate(db::Connection &connection, const QList<int> &idImports, const QDate &date);
// The origin date of the imports' lines (the imports keep theirs), in one transaction.
void changeOriginDate(db::Connection &connection, const QList<int> &idImports, const QDate &date);

} // namespace zelmo::salesimports
