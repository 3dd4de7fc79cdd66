/*
 * Holds a title and four detail datasets tied to it through idtitre, and keeps the title's ISRC in
 * step with its row in the codes. The constructor sets up the queries and hooks; open() then binds
 * the key and reads the title before its contracts and codes. The sales and release details are
 * set up here but not opened by open(). m_savedIsrc links the hooks: beforeEdit fills it, onWrite
 * compares against it, afterPost resets it.
 */
#include "entitylists/TitleCardData.h"

#include "appcore/data/Dataset.h"
#include "entitylists/CardDatasets.h"
#include "entitylists/RecordCodeStep.h"

namespace zelmo::entitylists
{

TitleCardData::TitleCardData(db::Connection &c, QObject *parent) : QObject(parent), m_savedIsrc(kNoCodeYet)
{
    setObjectName(QStringLiteral("TitleCardData"));
    qTitres =
        namedDataset(c, this, "qTitres", QStringLiteral("SELECT * FROM titres WHERE idtitre = :idtitre"));
    qTitres->setUpdateTable(QStringLiteral("titres"), QStringLiteral("idtitre"));
    // The old ISRC has to be taken before the user changes the field, because by the time onWrite
    // runs the field already holds the new one.
    qTitres->beforeEdit = [this](Dataset &ds) {
        m_savedIsrc = ds.fieldValue(QStringLiteral("isrc")).toString();
    };
    // The ISRC code row stands or falls with the title row.
    qTitres->onWrite = [this](Dataset &ds) {
        syncRecordCode(ds.connection(), QStringLiteral("ISRC"), QStringLiteral("idtitre"), ds.currentKey(),
                       m_savedIsrc, ds.fieldValue(QStringLiteral("isrc")).toString());
    };
    // The saved code belongs to the edit just written; without the reset it would remain as the
    // old value after the post.
    qTitres->afterPost = [this](Dataset &) { m_savedIsrc = kNoCodeYet; };

    // The joins add the company, contract number and artist for display, while setUpdateTable
    // names titrecontrat as the table to write. In SQL, || with a NULL operand gives NULL, so the
    // CASE adds the first name only when there is one: nom 'A' with prenom NULL stays 'A', and
    // with prenom 'B' becomes 'A B'.
    qTitreContrats = namedDataset(
        c, this, "qTitreContrats",
        QStringLiteral(
            "SELECT tc.idtitrecontrat, tc.idtitre, tc.idcontrat, tc.ratio, s.nom AS nomsociete, c.numero AS "
            "nomcontrat, "
            "(a.nom || CASE WHEN a.prenom IS NOT NULL THEN ' ' || a.prenom ELSE '' END)::varchar(200) AS "
            "nomad, "
            "a.idad "
            "FROM titrecontrat tc LEFT JOIN titres t ON t.idtitre=tc.idtitre "
            "LEFT JOIN contrats c ON c.idcontrat=tc.idcontrat LEFT JOIN societes s ON "
            "s.idsociete=c.idsociete "
            "LEFT JOIN artists a ON a.idad=c.idad WHERE tc.idtitre = :idtitre"));
    qTitreContrats->setUpdateTable(QStringLiteral("titrecontrat"), QStringLiteral("idtitrecontrat"));
    qTitreContrats->setKeySequence(QStringLiteral("titrecontrat_id_seq"));
    // The row's key and both ends of the link are locked, which leaves ratio as the one
    // titrecontrat column of this query still open to editing.
    qTitreContrats->setFieldReadOnly(QStringLiteral("idcontrat"), true);
    qTitreContrats->setFieldReadOnly(QStringLiteral("idtitre"), true);
    qTitreContrats->setFieldReadOnly(QStringLiteral("idtitrecontrat"), true);
    qTitreContrats->setMaster(qTitres, QStringLiteral("idtitre"), QStringLiteral("idtitre"));

    qVentes = namedDataset(
        c, this, "qVentes",
        QStringLiteral(
            "SELECT v.idvente, v.qte, v.source, v.datevente, v.montant, v.ppd, p.pays, di.nom AS "
            "distributeur, "
            "v.iddistributeur, v.idpays, v.idimport, v.date_saisie, v.isstream, v.issynchro "
            "FROM ventes v LEFT JOIN pays p ON p.idpays=v.idpays "
            "LEFT JOIN distributeurs di ON di.iddistributeur=v.iddistributeur WHERE v.idtitre = :idtitre"));
    qVentes->setMaster(qTitres, QStringLiteral("idtitre"), QStringLiteral("idtitre"));

    qCodes = namedDataset(c, this, "qCodes", QStringLiteral("SELECT * FROM codes WHERE idtitre = :idtitre"));
    qCodes->setUpdateTable(QStringLiteral("codes"), QStringLiteral("idcode"));
    qCodes->setKeySequence(QStringLiteral("codes_idcode_seq"));
    qCodes->setMaster(qTitres, QStringLiteral("idtitre"), QStringLiteral("idtitre"));

    qTitreSupport = namedDataset(
        c, this, "qTitreSupport",
        QStringLiteral(
            "SELECT s.ref, s.nom, s.interprete, tps.nom AS typesupp, s.idsupport FROM titresupport ts "
            "JOIN supports s ON s.idsupport=ts.idsupport LEFT JOIN typessupports tps ON "
            "tps.idtypesupport=s.idtypesupport "
            "WHERE ts.idtitre = :idtitre"));
    qTitreSupport->setMaster(qTitres, QStringLiteral("idtitre"), QStringLiteral("idtitre"));
}

void TitleCardData::open(qint64 idtitre)
{
    // Forgets the ISRC of the title shown before, so that it is not taken for the old code of this
    // one.
    m_savedIsrc = kNoCodeYet;
    qTitres->setParam(QStringLiteral("idtitre"), Variant(idtitre));
    qTitres->open();
    qTitreContrats->open();
    qCodes->open();
}

qint64 TitleCardData::titleKey() const
{
    return qTitres->isOpen() ? qTitres->currentKey() : -1;
}

void TitleCardData::postEdits()
{
    // The title goes first so that its row is written before the links that refer to it. If a post
    // throws, the loop ends and the datasets after it are not posted.
    for (Dataset *ds : {qTitres, qTitreSupport, qTitreContrats}) {
        if (ds->isEditing())
            ds->post();
    }
}

void TitleCardData::cancelEdits()
{
    for (Dataset *ds : {qTitres, qTitreSupport, qTitreContrats})
        ds->cancel();
}

} // namespace zelmo::entitylists
