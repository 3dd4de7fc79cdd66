/*
 * Adds missing "REF" codes to releases that a sheet identifies by UPC. The existing codes are
 * loaded once into two hashes, so a row is settled in memory and the database is used again just
 * for a new reference. `refs` grows with each insert, which keeps it in step with the uncommitted
 * rows. The feedback callbacks of the row loop run while the transaction is open.
 */
#include "salesimports/RefFromUpcImport.h"

#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"
#include "salesimports/catalogue/SheetAccess.h"

#include <QHash>

namespace zelmo::salesimports
{

int importRefFromUpc(db::Connection &connection, const QString &path, const RefFromUpcFeedback &feedback)
{
    // A callback may be left unset, and calling an empty std::function would throw.
    auto log = [&feedback](const QString &line) {
        if (feedback.log)
            feedback.log(line);
    };
    const FirstSheet sheet(path);
    if (sheet.lastRow() < 1)
        return 0;

    db::TransactionGuard transaction(connection);
    // The UPC and REF codes of releases, by code; a release found first keeps a shared UPC.
    QHash<QString, int> upcs;
    QHash<QString, int> refs;
    const db::ResultSet codes = connection.exec(
        QStringLiteral("SELECT idcode,idsupport,codetype,code FROM codes WHERE codetype in ('UPC','REF') "
                       "AND idsupport IS NOT NULL ORDER BY idcode"));
    for (int r = 0; r < codes.rowCount(); ++r) {
        QHash<QString, int> &byCode = codes.text(r, 2) == QLatin1String("UPC") ? upcs : refs;
        const QString code = codes.text(r, 3);
        if (!byCode.contains(code))
            byCode.insert(code, codes.value(r, 1).toInt());
    }

    // Row indexes run from 1 to lastRow(), so the last progress call equals this maximum.
    if (feedback.setMaximum)
        feedback.setMaximum(sheet.lastRow());
    int added = 0;
    for (int row = 1; row <= sheet.lastRow(); ++row) {
        if (feedback.progress)
            feedback.progress(row);
        const QString upc = sheet.text(row, 0).trimmed();
        const QString ref = sheet.text(row, 1).trimmed();
        log(QStringLiteral("UPC ") + upc);
        // The iterator stays valid for the whole row because the loop inserts into `refs` and
        // leaves `upcs` alone.
        const auto release = upcs.constFind(upc);
        if (release == upcs.constEnd()) {
            log(QStringLiteral("  inconnu"));
            continue;
        }
        // A blank reference names nothing: no code is made of it.
        if (ref.isEmpty())
            continue;
        // A reference held by another release than the UPC's blocks the row too.
        if (refs.contains(ref)) {
            log(QStringLiteral("  Réf ") + ref + QStringLiteral(" déjà connue"));
            continue;
        }
        log(QStringLiteral("  Réf ") + ref + QStringLiteral(" inconnue, ajout"));
        const Variant idSupport(*release);
        try {
            connection.exec(
                QStringLiteral(
                    "INSERT INTO codes (idsupport, codetype, code) VALUES (:idsupport, 'REF', :code)"),
                {{QStringLiteral("idsupport"), idSupport}, {QStringLiteral("code"), Variant(ref)}});
            // Recorded at once, so that a later row with the same reference finds it known instead
            // of inserting it again.
            refs.insert(ref, *release);
            ++added;
            const db::ResultSet support = connection.exec(
                QStringLiteral("SELECT idsupport, ref FROM supports WHERE idsupport=:idsupport"),
                {{QStringLiteral("idsupport"), idSupport}});
            // A reference already on the release is kept. With new references "A1" then "B2" for
            // one release whose `ref` is blank, both become codes and `ref` takes "A1".
            if (support.rowCount() > 0 && support.text(0, 1).trimmed().isEmpty()) {
                log(QStringLiteral("    mise à jour du support"));
                connection.exec(
                    QStringLiteral("UPDATE supports SET ref=:ref WHERE idsupport=:idsupport"),
                    {{QStringLiteral("ref"), Variant(ref)}, {QStringLiteral("idsupport"), idSupport}});
            }
        } catch (const db::DbError &e) {
            throw RefFromUpcError(QStringLiteral("Ligne %1 : %2").arg(row + 1).arg(e.message()));
        }
    }
    transaction.commit();
    return added;
}

} // namespace zelmo::salesimports
