/*
 * Runs the chosen exports, e-mail and closing over statement rows through callbacks supplied by
 * the caller, turning what they throw into log lines and a false result. A batch first asks
 * whether its closing is refused as a whole, then gives its rows to processRow; a single row goes
 * there directly.
 */
#include "royaltystatements/wizard/BeneficiaryActions.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"

#include <exception>

namespace zelmo::royaltystatements
{

namespace
{

// Rethrows the exception to recover its type. The pointer must not be null, as rethrowing a null
// one is undefined.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const db::DbError &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

// Runs one step; logs "  ! Erreur sur <what> : <message>" when it throws.
bool runStep(const std::function<void(const StatementRow &)> &step, const StatementRow &row,
             const QString &what, const ClosingLog &log)
{
    // A step that is not set throws inside the try, so it is logged and counted as a failed
    // action.
    try {
        if (!step)
            throw std::runtime_error("Disponible dans une prochaine version");
        step(row);
        return true;
    } catch (...) {
        log(QStringLiteral("  ! Erreur sur %1 : %2").arg(what, errorText(std::current_exception())));
        return false;
    }
}

} // namespace

// For example, rows with payee 7 at company 1, payee 8 at company 2 and payee 9 at company 1 give
// 7 and 9 for company 1.
QList<int> payeesClosedWith(const QList<StatementRow> &closing, int idsociete)
{
    QList<int> payees;
    for (const StatementRow &row : closing)
        if (row.idsociete == idsociete)
            payees << row.idbeneficiaire;
    return payees;
}

QStringList ClosingRefusals(db::Connection &c, const QList<StatementRow> &closing)
{
    QStringList lines;
    for (const StatementRow &row : closing)
        lines << SharedContractsLeftOpen(c, row.idbeneficiaire, row.idsociete,
                                         payeesClosedWith(closing, row.idsociete));
    lines.removeDuplicates();
    return lines;
}

QString beneficiaryStartLine(const StatementRow &row)
{
    return QStringLiteral("%1 (%2) soc=%3").arg(row.nom).arg(row.idbeneficiaire).arg(row.idsociete);
}

namespace
{

bool processRow(const StatementRow &row, const QList<StatementRow> &closing, const ChosenActions &actions,
                const BeneficiaryActionSteps &steps, const ClosingLog &log)
{
    log(beneficiaryStartLine(row));
    bool ok = true;
    if (actions.exportPdf)
        ok = runStep(steps.exportPdf, row, QStringLiteral("export PDF"), log) && ok;
    // runStep stands to the left of && so that it runs even when ok is already false. The other
    // way round, a failed PDF would also suppress the workbook and the e-mail.
    if (actions.exportExcel)
        ok = runStep(steps.exportExcel, row, QStringLiteral("export Excel"), log) && ok;
    if (actions.sendEmail)
        ok = runStep(steps.sendEmail, row, QStringLiteral("envoi par email"), log) && ok;
    if (actions.close) {
        if (!ok) {
            // Closing moves the payee's balances on: it must not happen for a
            // statement that was not delivered.
            log(QStringLiteral("  ! Clôture non faite : une action précédente a échoué"));
        } else {
            try {
                ok = steps.close(row, closing, log);
            } catch (...) {
                log(QStringLiteral("  ! Erreur sur clôture : %1").arg(errorText(std::current_exception())));
                ok = false;
            }
        }
    }
    return ok;
}

} // namespace

bool ProcessBeneficiaryActions(const StatementRow &row, const ChosenActions &actions,
                               const BeneficiaryActionSteps &steps, const ClosingLog &log)
{
    return processRow(row, {row}, actions, steps, log);
}

bool RunBeneficiaryActions(const QList<StatementRow> &tickedRows, const ChosenActions &actions,
                           const BeneficiaryActionSteps &steps, const ClosingLog &log,
                           const std::function<void(int rowsSeen)> &afterRow)
{
    // Asked before the first row, so that a refusal comes before any export or e-mail of the
    // batch.
    if (actions.close && steps.closingRefusals) {
        const QStringList refusals = steps.closingRefusals(tickedRows);
        if (!refusals.isEmpty()) {
            for (const QString &line : refusals)
                log(line);
            steps.interaction->showMessage(refusals.join(QLatin1Char('\n')), MessageKind::Error);
            return false;
        }
    }
    bool allOk = true;
    int seen = 0;
    for (const StatementRow &row : tickedRows) {
        // After a failure the loop still counts the remaining rows. With three rows and a failure
        // on the second, afterRow receives 1, 2 and 3.
        if (allOk)
            allOk = processRow(row, tickedRows, actions, steps, log);
        ++seen;
        if (afterRow)
            afterRow(seen);
    }
    return allOk;
}

} // namespace zelmo::royaltystatements
