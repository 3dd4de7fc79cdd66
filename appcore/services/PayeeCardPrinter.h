#pragma once

#include <functional>

namespace zelmo
{

// Prints the card of one payee (the payees list's "Imprimer fiche"). The
// subsystem that owns the report registers it at start-up, so the lists
// print it without linking the report.
using PayeeCardPrinter = std::function<void(int idbeneficiaire)>;

// Registers (or replaces; an empty function removes) the printer.
void registerPayeeCardPrinter(PayeeCardPrinter printer);

// Prints the card of `idbeneficiaire`; false when no printer is registered.
// The report's own errors reach the caller.
bool PrintPayeeCard(int idbeneficiaire);

} // namespace zelmo
