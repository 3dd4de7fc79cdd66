#include "appcore/services/PayeeCardPrinter.h"

namespace zelmo
{

namespace
{

PayeeCardPrinter &printer()
{
    static PayeeCardPrinter registered;
    return registered;
}

} // namespace

void registerPayeeCardPrinter(PayeeCardPrinter p)
{
    printer() = std::move(p);
}

bool PrintPayeeCard(int idbeneficiaire)
{
    if (!printer())
        return false;
    // A copy: the printer may replace the registration while it runs.
    const PayeeCardPrinter p = printer();
    p(idbeneficiaire);
    return true;
}

} // namespace zelmo
