/*
 * Holds the project card's record, its details and its drop-down lists. qProjets is the master;
 * releases, titles and quantities follow it through idprojet, so open() sets the project on the
 * master alone. Genres and contracts do not depend on the project and are read by separate calls.
 * A written project row is announced through projectStored.
 */
#include "entitylists/ProjectCardData.h"

#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "entitylists/CardDatasets.h"

namespace zelmo::entitylists
{

ProjectCardData::ProjectCardData(db::Connection &c, QObject *parent) : QObject(parent), m_connection(c)
{
    setObjectName(QStringLiteral("ProjectCardData"));
    qProjets =
        namedDataset(c, this, "qProjets", QStringLiteral("SELECT * FROM projets WHERE idprojet = :idprojet"));
    qProjets->setUpdateTable(QStringLiteral("projets"), QStringLiteral("idprojet"));
    // The sequence is not named after the table, so its name cannot be derived from `projets`.
    qProjets->setKeySequence(QStringLiteral("albums_id_seq"));
    qProjets->afterPost = [this](Dataset &) { emit projectStored(); };
    TGenresMusicaux = new ResultRowSource(this);

    // The LEFT JOIN keeps releases that have no type, with `typesupport` null. Neither this
    // dataset nor qTitres is given an update table: they list what belongs to the project.
    qSUP =
        namedDataset(c, this, "qSUP",
                     QStringLiteral("SELECT s.idsupport, s.ref, s.nom, ts.nom AS typesupport FROM supports s "
                                    "LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport "
                                    "WHERE s.idprojet = :idprojet ORDER BY s.nom"));
    qSUP->setMaster(qProjets, QStringLiteral("idprojet"), QStringLiteral("idprojet"));

    qTitres = namedDataset(c, this, "qTitres",
                           QStringLiteral("SELECT t.idtitre, t.nom, t.interprete FROM titres t WHERE "
                                          "t.idprojet = :idprojet ORDER BY t.nom"));
    qTitres->setMaster(qProjets, QStringLiteral("idprojet"), QStringLiteral("idprojet"));

    // The payees' names are gathered in a subquery so that each quantity row stays single: a
    // contract with payees Durand and Albert gives "Albert, Durand" on one row, where a plain join
    // would give two. A contract without payees gives null.
    qVentesProjets = namedDataset(
        c, this, "qVentesProjets",
        QStringLiteral("SELECT vp.*, (SELECT string_agg(b.nom, ', ' ORDER BY b.nom) FROM liencontratbenef l "
                       "JOIN beneficiaires b ON b.idbeneficiaire=l.idbeneficiaire WHERE "
                       "l.idcontrat=vp.idcontrat) AS nombenef "
                       "FROM ventesprojets vp WHERE vp.idprojet = :idprojet ORDER BY vp.idvp"));
    qVentesProjets->setUpdateTable(QStringLiteral("ventesprojets"), QStringLiteral("idvp"));
    qVentesProjets->setKeySequence(QStringLiteral("ventesprojets_idvp_seq"));
    // `nombenef` is computed by the statement and is no column of ventesprojets, so it must not be
    // edited.
    qVentesProjets->setFieldReadOnly(QStringLiteral("nombenef"), true);
    qVentesProjets->setMaster(qProjets, QStringLiteral("idprojet"), QStringLiteral("idprojet"));

    qCTR = new ResultRowSource(this);
}

void ProjectCardData::open(qint64 idprojet)
{
    qProjets->setParam(QStringLiteral("idprojet"), Variant(idprojet));
    qProjets->open();
}

void ProjectCardData::readGenres()
{
    TGenresMusicaux->setResult(
        m_connection.exec(QStringLiteral("SELECT * FROM genresmusicaux ORDER BY libelle")));
}

void ProjectCardData::readContracts()
{
    // One row per pair of contract and payee, sorted by payee: a contract with two payees appears
    // twice under the same idcontrat, and one without payees does not appear.
    qCTR->setResult(m_connection.exec(QStringLiteral(
        "SELECT c.idcontrat, c.numero, b.nom FROM contrats c JOIN liencontratbenef l ON "
        "l.idcontrat=c.idcontrat "
        "JOIN beneficiaires b ON b.idbeneficiaire=l.idbeneficiaire ORDER BY b.nom, c.numero")));
}

} // namespace zelmo::entitylists
