#pragma once

#include "appcore/core/Variant.h"
#include "salesimports/SalesAdjustments.h"

#include <QString>

#include <vector>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// A distributor as the sales import uses it (the wizard's qDistributeurs).
struct SalesDistributor {
    int iddistributeur = 0;
    Variant idtypedistributeur;
    QString nom;
    QString signature;
    Variant modeleprovenance;
    Variant tauxagarder;
    bool isrcisunique = false;
    bool forcestream = false;
    Variant filterfilename;
    bool upcisuniversal = true;

    // The adjustments the distributor presets: "*" and 100 where unset.
    SalesAdjustmentSettings adjustments() const;
};

// Every distributor, ordered by name.
std::vector<SalesDistributor> readSalesDistributors(db::Connection &connection);

} // namespace zelmo::salesimports
