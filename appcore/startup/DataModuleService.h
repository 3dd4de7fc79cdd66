#pragma once

namespace zelmo
{

class TDM;

// A service the data module owns (import-definition list, translations,
// code caches, ...). The data module calls these at the matching moments of
// its life, in the order the services were added.
class DataModuleService
{
public:
    virtual ~DataModuleService() = default;
    // After the configuration and the shared lookups were opened.
    virtual void globalTablesOpened(TDM &) {}
    // Before the configuration and the shared lookups are closed.
    virtual void globalTablesClosing(TDM &) {}
    // At the very end of a preparation that reached the database.
    virtual void preparationFinished(TDM &) {}
};

} // namespace zelmo
