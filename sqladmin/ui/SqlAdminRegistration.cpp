#include "sqladmin/ui/SqlAdminRegistration.h"

#include "appcore/startup/TDM.h"

namespace zelmo::sqladmin
{

void registerSqlAdmin(TDM &dm)
{
    (void)dm;
}

} // namespace zelmo::sqladmin
