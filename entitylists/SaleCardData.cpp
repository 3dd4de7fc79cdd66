/*
 * Loads one sales line for editing, along with the releases and titles it can point to. open()
 * binds the key and reads the line; postEdits() posts it if it is being edited, and the beforePost
 * hook then runs checkSalesLineTarget() on the current field values. readLists() does not depend
 * on the line, so the choices can be read again on their own.
 */
#include "entitylists/SaleCardData.h"

#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "entitylists/CardDatasets.h"

#include <stdexcept>

namespace zelmo::entitylists
{

namespace
{

bool missing(const Variant &v)
{
    return v.isEmptyOrNull() || v.toInt64() == -1;
}

} // namespace

void checkSalesLineTarget(const Variant &idsupport, const Variant &idtitre)
{
    // Equal answers mean both are set or both are missing. With idsupport 12 and idtitre NULL,
    // false differs from true and the line passes; 12 with 7, or NULL with -1, throws.
    if (missing(idsupport) == missing(idtitre))
        throw std::runtime_error("Vous devez choisir un support OU un titre");
}

SaleCardData::SaleCardData(db::Connection &c, QObject *parent) : QObject(parent), m_connection(c)
{
    setObjectName(QStringLiteral("SaleCardData"));
    qVEN = namedDataset(c, this, "qVEN", QStringLiteral("SELECT * FROM ventes WHERE idvente=:idvente"));
    qVEN->setUpdateTable(QStringLiteral("ventes"), QStringLiteral("idvente"));
    qVEN->setKeySequence(QStringLiteral("ventes_idvente_seq"));
    qVEN->beforePost = [](Dataset &ds) {
        checkSalesLineTarget(ds.fieldValue(QStringLiteral("idsupport")),
                             ds.fieldValue(QStringLiteral("idtitre")));
    };
    qSupports = new ResultRowSource(this);
    qTitres = new ResultRowSource(this);
}

void SaleCardData::readLists()
{
    db::Connection &c = m_connection;
    // concat_ws skips NULL arguments, so NULLIF turns an absent project name into NULL and leaves
    // no trailing separator: nom 'Live', ref 'AB1', key 12 and no project give 'Live | AB1 | 12'.
    qSupports->setResult(c.exec(QStringLiteral(
        "SELECT s.idsupport, s.nom, s.ref, s.iscoffret, COALESCE(p.nom,'') AS nomprojet, ts.nom AS "
        "typesupport, "
        "concat_ws(' | ', s.nom, s.ref, s.idsupport, NULLIF(COALESCE(p.nom,''),'')) AS libelle "
        "FROM supports s LEFT JOIN projets p ON p.idprojet=s.idprojet "
        "LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport ORDER BY s.nom")));
    qTitres->setResult(c.exec(QStringLiteral(
        "SELECT t.idtitre, t.isrc, t.nom, t.interprete, t.version, COALESCE(p.nom,'') AS nomprojet, "
        "concat_ws(' | ', t.nom, t.interprete, t.idtitre, t.version, t.isrc, "
        "NULLIF(COALESCE(p.nom,''),'')) "
        "AS libelle FROM titres t LEFT JOIN projets p ON p.idprojet=t.idprojet ORDER BY t.nom, t.isrc")));
}

void SaleCardData::open(qint64 idvente)
{
    qVEN->setParam(QStringLiteral("idvente"), Variant(idvente));
    qVEN->open();
}

void SaleCardData::postEdits()
{
    if (qVEN->isEditing())
        qVEN->post();
}

} // namespace zelmo::entitylists
