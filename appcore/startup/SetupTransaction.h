#pragma once

namespace zelmo
{

class TDM;

// The set-up transaction: the four set-up scripts, upgradedb(), the audit
// trail and every unaudited table under audit, back to the login role, the
// statements scripts. It stops at the first failure (one message naming the
// script or statement and the server's error) and is rolled back. True when
// it committed.
bool runSetupTransaction(TDM &dm);

} // namespace zelmo
