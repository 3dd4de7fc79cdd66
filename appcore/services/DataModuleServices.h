#pragma once

namespace zelmo
{

class TDM;

// Adds the application core's services to the data module, in the order
// they run when the shared tables open: the import-definition list, the
// translations (with the import of "translations.csv"), the code caches.
// Call once, before DMCreate().
void installDataModuleServices(TDM &dm);

} // namespace zelmo
