#pragma once

#include <QString>

#include <functional>

namespace zelmo
{

// Shows a printed report of one record (preview). The subsystem that owns
// the report registers it at start-up, so lists of other subsystems print
// it without linking its windows.
using ReportOpener = std::function<void(int key)>;

// Registers (or replaces; an empty function removes) the report named
// `name` ("FicheBeneficiaire", ...).
void registerReportOpener(const QString &name, ReportOpener opener);
// The opener of that report, or nullptr while none is registered.
const ReportOpener *reportOpener(const QString &name);

} // namespace zelmo
