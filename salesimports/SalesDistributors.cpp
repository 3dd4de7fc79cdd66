/*
 * Reads the distributors with their import settings and turns the presets of one into a
 * SalesAdjustmentSettings. RunSalesImportBatch looks its distributor up in this list, then hands
 * the result of adjustments() to the pre-import.
 */
#include "salesimports/SalesDistributors.h"

#include "appcore/db/Connection.h"
#include "appcore/db/Query.h"

namespace zelmo::salesimports
{

SalesAdjustmentSettings SalesDistributor::adjustments() const
{
    SalesAdjustmentSettings s;
    s.sourceModel = modeleprovenance.toString();
    if (s.sourceModel.isEmpty())
        s.sourceModel = QStringLiteral("*");
    s.forceStream = forcestream;
    // Stays unset when the distributor has no percentage, which ApplyUserAdjustments takes as 100.
    // No counter value is preset here.
    if (!tauxagarder.isEmptyOrNull())
        s.tauxAGarder = tauxagarder.toDouble();
    return s;
}

std::vector<SalesDistributor> readSalesDistributors(db::Connection &connection)
{
    db::Query q(connection);
    q.setSql(QStringLiteral("SELECT iddistributeur, idtypedistributeur, nom, signature, modeleprovenance, "
                            "tauxagarder, isrcisunique, forcestream, filterfilename, upcisuniversal "
                            "FROM distributeurs ORDER BY nom"));
    q.open();
    std::vector<SalesDistributor> rows;
    const db::ResultSet &r = q.result();
    for (int i = 0; i < r.rowCount(); ++i) {
        SalesDistributor d;
        d.iddistributeur = r.value(i, "iddistributeur").toInt();
        // Kept as a Variant, like the other settings that may be NULL, so that unset can be told
        // from a value.
        d.idtypedistributeur = r.value(i, "idtypedistributeur");
        d.nom = r.value(i, "nom").toString();
        d.signature = r.value(i, "signature").toString();
        d.modeleprovenance = r.value(i, "modeleprovenance");
        d.tauxagarder = r.value(i, "tauxagarder");
        d.isrcisunique = r.value(i, "isrcisunique").toBool();
        d.forcestream = r.value(i, "forcestream").toBool();
        d.filterfilename = r.value(i, "filterfilename");
        const Variant universal = r.value(i, "upcisuniversal");
        // NULL counts as true, in line with the field's default.
        d.upcisuniversal = universal.isNull() || universal.toBool();
        rows.push_back(d);
    }
    return rows;
}

} // namespace zelmo::salesimports
