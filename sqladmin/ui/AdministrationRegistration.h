#pragma once

namespace zelmo
{
class TDM;
}

namespace zelmo::sqladmin
{

// The administration windows' ribbon actions (configuration, backup,
// restore, update check, tickets), the unattended backup and the start-up
// version check.
void registerAdministration(TDM &dm);

} // namespace zelmo::sqladmin
