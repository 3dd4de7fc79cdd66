/*
 * Builds a fixed list of DELETE statements, one for each link table, and hands it to
 * runEachStatement, which runs them in list order and collects the labels of those that fail. Two
 * small lambdas write the SQL: one the test for a single dangling column, the other the whole
 * statement from one or two such tests. The list of failed labels then feeds both the toast and
 * the return value.
 */
#include "appcore/maintenance/OrphanCleanup.h"

#include "appcore/maintenance/StatementSequence.h"

namespace zelmo
{

QStringList CleanupOrphans(QueryHelpers &helpers)
{
    // A null link never makes a row an orphan, also when the table it
    // points to is empty (where "NULL NOT IN (empty)" would be true).
    auto orphan = [](const QString &column, const QString &table, const QString &key) {
        // For idtitre this gives "(idtitre IS NOT NULL AND idtitre NOT IN (SELECT idtitre FROM
        // titres))". The key column read by the subquery must hold no NULL, since one would keep
        // NOT IN from ever being true.
        return QStringLiteral("(%1 IS NOT NULL AND %1 NOT IN (SELECT %3 FROM %2))").arg(column, table, key);
    };
    auto deleteWhere = [](const QString &table, const QString &a, const QString &b = QString()) {
        // One dead link is enough to delete the row, hence the OR. The table name doubles as the
        // label reported on failure.
        return LabelledStatement{table, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                                            a + (b.isEmpty() ? QString() : QStringLiteral(" OR ") + b)};
    };
    const QString titres = QStringLiteral("titres"), supports = QStringLiteral("supports"),
                  contrats = QStringLiteral("contrats"), idtitre = QStringLiteral("idtitre"),
                  idsupport = QStringLiteral("idsupport"), idcontrat = QStringLiteral("idcontrat");
    // No table deleted from here is looked up by another statement, so the outcome does not depend
    // on their order.
    const QList<LabelledStatement> statements = {
        deleteWhere(QStringLiteral("titrecontrat"), orphan(idtitre, titres, idtitre),
                    orphan(idcontrat, contrats, idcontrat)),
        deleteWhere(QStringLiteral("benefcontrats"),
                    orphan(QStringLiteral("idbeneficiaire"), QStringLiteral("beneficiaires"),
                           QStringLiteral("idbeneficiaire")),
                    orphan(idcontrat, contrats, idcontrat)),
        deleteWhere(QStringLiteral("titresupport"), orphan(idtitre, titres, idtitre),
                    orphan(idsupport, supports, idsupport)),
        deleteWhere(QStringLiteral("codes"), orphan(idsupport, supports, idsupport),
                    orphan(idtitre, titres, idtitre)),
        deleteWhere(QStringLiteral("castings"), orphan(idsupport, supports, idsupport)),
        deleteWhere(QStringLiteral("ventesprojets"),
                    orphan(QStringLiteral("idprojet"), QStringLiteral("projets"), QStringLiteral("idprojet")),
                    orphan(idcontrat, contrats, idcontrat)),
        deleteWhere(QStringLiteral("canauxvente"), orphan(idcontrat, contrats, idcontrat)),
        // Both the box set and the release it holds are releases.
        deleteWhere(QStringLiteral("coffrets"), orphan(QStringLiteral("idcoffret"), supports, idsupport),
                    orphan(idsupport, supports, idsupport)),
    };
    const QStringList failed = runEachStatement(helpers, statements);
    toastOutcome(helpers, QStringLiteral("Nettoyage"), QStringLiteral("Nettoyage effectué"), failed);
    return failed;
}

} // namespace zelmo
