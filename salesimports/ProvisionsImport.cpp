/*
 * Turns the first sheet of a workbook into rows of `provisions`, keyed by contract and
 * constitution date. importProvisions finds its four columns by header text, then walks the rows
 * below, where cellNumber and cellDate give a neutral 0 or an invalid date for what they cannot
 * read. The loop decides from those values whether to skip, reject or write a row. Its deletes and
 * inserts share one transaction, committed after the last row.
 */
#include "salesimports/ProvisionsImport.h"

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"
#include "salesimports/catalogue/SheetAccess.h"

#include <QDate>

#include <cmath>

namespace zelmo::salesimports
{

namespace
{

const char *const kHeaders[] = {"N°Contrat", "PPR sur période", "Date constitution", "Date libération"};

// A text may use a decimal comma: "12,5" gives 12.5. Anything unreadable gives 0, which makes
// importProvisions skip the row when it is the contract.
double cellNumber(const readers::CellValue &cell)
{
    if (cell.kind == readers::CellValue::Kind::Number)
        return cell.number;
    if (cell.kind == readers::CellValue::Kind::Text) {
        bool ok = false;
        const double value =
            QString(cell.text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? value : 0;
    }
    return 0;
}

// A date cell (or a day number), or a text "dd/mm/yyyy" or "yyyy-mm-dd";
// an invalid date for anything else.
QDate cellDate(const readers::CellValue &cell)
{
    if (cell.kind == readers::CellValue::Kind::Number) {
        // Day numbers count from 30 December 1899, so 45292 is 2024-01-01; floor drops a time of
        // day held in the fraction.
        const qint64 days = qint64(std::floor(cell.number));
        return days > 0 ? QDate(1899, 12, 30).addDays(days) : QDate();
    }
    if (cell.kind == readers::CellValue::Kind::Text) {
        const QString text = cell.text.trimmed();
        // The day comes first in the slashed forms: "03/04/2024" is 3 April.
        for (const char *format : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd"}) {
            const QDate date = QDate::fromString(text, QString::fromLatin1(format));
            if (date.isValid())
                return date;
        }
    }
    return QDate();
}

// An invalid date is stored as NULL. The constitution date is tested before it gets here, so this
// concerns the release date.
Variant dateValue(const QDate &date)
{
    return date.isValid() ? Variant(date.toString(Qt::ISODate)) : Variant::null();
}

} // namespace

ProvisionsImportResult importProvisions(db::Connection &connection, const QString &path)
{
    ProvisionsImportResult result;
    const FirstSheet sheet(path);

    // -1 marks a header not found yet. The columns may stand in any order, but the header text
    // must match exactly, spaces included.
    int columns[4] = {-1, -1, -1, -1};
    for (int c = 0; c <= sheet.lastColumn(); ++c) {
        const readers::CellValue cell = sheet.cell(0, c);
        if (cell.kind != readers::CellValue::Kind::Text)
            continue;
        for (int h = 0; h < 4; ++h)
            if (cell.text == QString::fromUtf8(kHeaders[h]))
                columns[h] = c; // the last of equal headers wins
    }
    for (int h = 0; h < 4; ++h)
        if (columns[h] < 0)
            result.missingColumns
                << QStringLiteral("Colonne \"%1\" introuvable").arg(QString::fromUtf8(kHeaders[h]));
    if (!result.missingColumns.isEmpty())
        return result;

    db::TransactionGuard transaction(connection);
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        const double contract = std::floor(cellNumber(sheet.cell(row, columns[0])));
        // Written this way round, the test also skips a NaN, which `contract <= 0` would let
        // through.
        if (!(contract > 0))
            continue;
        const double amount = cellNumber(sheet.cell(row, columns[1]));
        const QDate constitution = cellDate(sheet.cell(row, columns[2]));
        const QDate release = cellDate(sheet.cell(row, columns[3]));
        if (!constitution.isValid()) {
            result.rejectedRows << QStringLiteral(
                                       "Ligne %1 : contrat %2 sans date de constitution, ligne ignorée")
                                       .arg(row + 1)
                                       .arg(qint64(contract));
            continue;
        }
        const Variant idContrat{qint64(contract)};
        try {
            // Deleting first makes a second import of the same file replace its rows instead of
            // doubling them. Two rows with the same contract and date leave the later one in the
            // table, and both count in `written`.
            connection.exec(QStringLiteral("DELETE FROM provisions WHERE idcontrat=:idcontrat "
                                           "AND datecloture=:dateconstitution::DATE"),
                            {{QStringLiteral("idcontrat"), idContrat},
                             {QStringLiteral("dateconstitution"), dateValue(constitution)}});
            connection.exec(
                QStringLiteral("INSERT INTO provisions (idcontrat,montant,datecloture,dateliberation) "
                               "VALUES (:idcontrat,:ppr,:datecloture::DATE,:dateliberation::DATE);"),
                {{QStringLiteral("idcontrat"), idContrat},
                 {QStringLiteral("ppr"), Variant(amount)},
                 {QStringLiteral("datecloture"), dateValue(constitution)},
                 {QStringLiteral("dateliberation"), dateValue(release)}});
        } catch (const db::DbError &e) {
            throw ProvisionsImportError(QStringLiteral("Ligne %1 : %2").arg(row + 1).arg(e.message()));
        }
        ++result.written;
    }
    transaction.commit();
    return result;
}

} // namespace zelmo::salesimports
