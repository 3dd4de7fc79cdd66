#include "royaltystatements/wizard/BeneficiaryActions.h"

#include "appcore/db/DbError.h"

#include <exception>

namespace zelmo::royaltystatements
{

namespace
{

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

QString beneficiaryStartLine(const StatementRow &row)
{
    return QStringLiteral("%1 (%2) soc=%3").arg(row.nom).arg(row.idbeneficiaire).arg(row.idsociete);
}

bool ProcessBeneficiaryActions(const StatementRow &row, const ChosenActions &actions,
                               const BeneficiaryActionSteps &steps, const ClosingLog &log)
{
    log(beneficiaryStartLine(row));
    bool ok = true;
    if (actions.exportPdf)
        ok = runStep(steps.exportPdf, row, QStringLiteral("export PDF"), log) && ok;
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
                ok = steps.close(row, log);
            } catch (...) {
                log(QStringLiteral("  ! Erreur sur clôture : %1").arg(errorText(std::current_exception())));
                ok = false;
            }
        }
    }
    return ok;
}

bool RunBeneficiaryActions(const QList<StatementRow> &tickedRows, const ChosenActions &actions,
                           const BeneficiaryActionSteps &steps, const ClosingLog &log,
                           const std::function<void(int rowsSeen)> &afterRow)
{
    bool allOk = true;
    int seen = 0;
    for (const StatementRow &row : tickedRows) {
        if (allOk)
            allOk = ProcessBeneficiaryActions(row, actions, steps, log);
        ++seen;
        if (afterRow)
            afterRow(seen);
    }
    return allOk;
}

} // namespace zelmo::royaltystatements
