/*
 * Hooks two report windows into the application: one behind a main action, the other behind a
 * named report opener that receives a payee id. Both lambdas keep a reference to dm, so it must
 * outlive the registrations.
 */
#include "royaltystatements/ui/ReportsRegistration.h"

#include "appcore/services/ReportOpeners.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "royaltystatements/ui/TFImprimeComptes.h"
#include "royaltystatements/ui/TFImprimeFicheBenef.h"

namespace zelmo::royaltystatements
{

void registerStatementReports(TDM &dm)
{
    ui::registerMainAction(QStringLiteral("aImprimeComptes"), [&dm](ui::MdiArea &, QWidget *parent) {
        if (!dm.requireConnection())
            return;
        auto *window = new TFImprimeComptes(dm.PgConnection1(), dm.values().WorkingDir, parent);
        try {
            window->ShowReport();
        } catch (...) {
            // A throwing ShowReport leaves the window to this handler, which frees it before
            // passing the error on.
            delete window;
            throw;
        }
    });
    // The payees list's "Imprimer fiche".
    registerReportOpener(QStringLiteral("FicheBeneficiaire"), [&dm](int idbeneficiaire) {
        auto *window = new TFImprimeFicheBenef(dm.PgConnection1(), dm.values().WorkingDir);
        // Set before ShowReport, which takes no argument.
        window->idbeneficiaire = idbeneficiaire;
        try {
            window->ShowReport();
        } catch (...) {
            delete window;
            throw;
        }
    });
}

} // namespace zelmo::royaltystatements
