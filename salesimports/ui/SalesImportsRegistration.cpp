#include "salesimports/ui/SalesImportsRegistration.h"

#include "appcore/startup/TDM.h"

namespace zelmo::salesimports
{

void registerSalesImports(TDM &dm)
{
    (void)dm;
}

} // namespace zelmo::salesimports
