/*
 * Sets up the datasets behind the release card and keeps them in step with the release row. qSUP
 * is the master: the detail datasets take its idsupport, so it is opened and posted before them.
 * The lists for choosing a contract, a release or a price category have no master. Editing the
 * release notes its UPC, writing it passes the old and new UPC to the code row, and after the post
 * the note is cleared and castings and categories are read again.
 */
#include "entitylists/ReleaseCardData.h"

#include "appcore/data/Dataset.h"
#include "entitylists/CardDatasets.h"
#include "entitylists/RecordCodeStep.h"

namespace zelmo::entitylists
{

ReleaseCardData::ReleaseCardData(db::Connection &c, QObject *parent) : QObject(parent), m_savedUpc(kNoCodeYet)
{
    setObjectName(QStringLiteral("ReleaseCardData"));
    const QString idsupport = QStringLiteral("idsupport");

    qSUP =
        namedDataset(c, this, "qSUP", QStringLiteral("SELECT * FROM supports WHERE idsupport = :idsupport"));
    qSUP->setUpdateTable(QStringLiteral("supports"), idsupport);
    qSUP->setKeySequence(QStringLiteral("supports_id_seq"));
    // A new release starts with these flags set rather than null.
    qSUP->setDefaultValue(QStringLiteral("iscoffret"), Variant(false));
    qSUP->setDefaultValue(QStringLiteral("iscompil"), Variant(false));
    qSUP->setDefaultValue(QStringLiteral("declarsppf"), Variant(true));
    qSUP->setDefaultValue(QStringLiteral("declarsdrm"), Variant(false));
    qSUP->setDefaultValue(QStringLiteral("forcer_listetitres_decomptes"), Variant(false));
    // The old UPC has to be noted before the user changes it, since onWrite sees only the new one.
    qSUP->beforeEdit = [this](Dataset &ds) {
        m_savedUpc = ds.fieldValue(QStringLiteral("codeean")).toString();
    };
    // The UPC code row stands or falls with the release row.
    qSUP->onWrite = [this](Dataset &ds) {
        // Gets the UPC before and after the edit. When no edit began since the last open or post,
        // as the first is then still kNoCodeYet, there is no earlier UPC to compare with.
        syncRecordCode(ds.connection(), QStringLiteral("UPC"), QStringLiteral("idsupport"), ds.currentKey(),
                       m_savedUpc, ds.fieldValue(QStringLiteral("codeean")).toString());
    };
    qSUP->afterPost = [this](Dataset &) {
        // Cleared before the signal: a listener that starts a new edit at once gets its own note
        // from beforeEdit, which clearing later would wipe out.
        m_savedUpc = kNoCodeYet;
        emit releaseStored();
        reloadDetails();
    };

    // The artist is reached through the contract by outer joins, so a casting whose contract or
    // artist is not found still shows. A null prenom adds nothing, instead of turning the whole
    // name null.
    qCAST = namedDataset(
        c, this, "qCAST",
        QStringLiteral("SELECT k.idcasting, k.idcontrat, k.idsupport, k.proratan, k.proratad, "
                       "k.nbtitres, left(a.nom || coalesce(' ' || a.prenom, ''), 100) AS artiste "
                       "FROM castings k LEFT JOIN contrats c ON c.idcontrat=k.idcontrat "
                       "LEFT JOIN artists a ON a.idad=c.idad WHERE k.idsupport = :idsupport"));
    qCAST->setUpdateTable(QStringLiteral("castings"), QStringLiteral("idcasting"));
    qCAST->setKeySequence(QStringLiteral("castings_id_seq"));
    qCAST->setFieldReadOnly(QStringLiteral("nbtitres"), true);
    qCAST->setMaster(qSUP, idsupport, idsupport);
    qCTR = namedDataset(c, this, "qCTR",
                        QStringLiteral("SELECT c.idcontrat, c.numero, "
                                       "left(a.nom || coalesce(' ' || a.prenom, ''), 100) AS artiste "
                                       "FROM contrats c LEFT JOIN artists a ON a.idad=c.idad "
                                       "ORDER BY artiste, c.numero"));

    // Contracts are counted per title before the join; joining titrecontrat directly would repeat
    // a track once for each of its contracts. A title with no contract has a null nbcontrats, not
    // 0.
    qTitresSupports = namedDataset(
        c, this, "qTitresSupports",
        QStringLiteral(
            "WITH nb AS (SELECT idtitre, count(*) AS nbcontrats FROM titrecontrat GROUP BY idtitre) "
            "SELECT ts.idtitresupport, t.nom, ts.dealamont, ts.idtitre, ts.idsupport, t.version, t.isrc, "
            "t.interprete, nb.nbcontrats, t.upc FROM titresupport ts "
            "JOIN titres t ON t.idtitre=ts.idtitre LEFT JOIN nb ON nb.idtitre=ts.idtitre "
            "WHERE ts.idsupport = :idsupport ORDER BY t.nom"));
    qTitresSupports->setUpdateTable(QStringLiteral("titresupport"), QStringLiteral("idtitresupport"));
    qTitresSupports->setKeySequence(QStringLiteral("titresupport_idtitresupport_seq"));
    // Changing either key would make the row a different link; the track's other link data, such
    // as dealamont, can still be edited.
    qTitresSupports->setFieldReadOnly(QStringLiteral("idtitre"), true);
    qTitresSupports->setFieldReadOnly(idsupport, true);
    qTitresSupports->setMaster(qSUP, idsupport, idsupport);
    qTitresSupports->setDisplayFormat(QStringLiteral("dealamont"), QStringLiteral(",0.00 %"));

    qLSC = namedDataset(c, this, "qLSC",
                        QStringLiteral("SELECT l.idliencategoriesupport, l.idsupport, l.idcategoriesupport "
                                       "FROM lienssupportscategories l WHERE l.idsupport = :idsupport"));
    qLSC->setUpdateTable(QStringLiteral("lienssupportscategories"), QStringLiteral("idliencategoriesupport"));
    qLSC->setKeySequence(QStringLiteral("lienssupportscategories_id_seq"));
    qLSC->setFieldRequired(QStringLiteral("idcategoriesupport"), true);
    qLSC->setMaster(qSUP, idsupport, idsupport);

    // The joined columns show the contained release; only coffrets' own are written.
    qCoffrets = namedDataset(
        c, this, "qCoffrets",
        QStringLiteral("SELECT c.*, s.interprete, ts.nom AS typedesupport, s.ref FROM coffrets c "
                       "LEFT JOIN supports s ON s.idsupport=c.idsupport "
                       "LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport "
                       "WHERE c.idcoffret = :idsupport ORDER BY c.idcoffretserial"));
    qCoffrets->setUpdateTable(QStringLiteral("coffrets"), QStringLiteral("idcoffretserial"));
    qCoffrets->setFieldRequired(QStringLiteral("idcoffret"), true);
    qCoffrets->setFieldRequired(idsupport, true);
    // Here the open release is the box set, so its key is matched to idcoffret; this table's own
    // idsupport is the release held inside.
    qCoffrets->setMaster(qSUP, idsupport, idsupport, QStringLiteral("idcoffret"));

    // Leaves out box sets, so that one cannot be picked as the contents of another. A null
    // iscoffret counts as an ordinary release.
    qluSUP = namedDataset(
        c, this, "qluSUP",
        QStringLiteral("SELECT s.idsupport, s.ref, s.nom, s.interprete, ts.nom AS typedesupport "
                       "FROM supports s LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport "
                       "WHERE coalesce(s.iscoffret,false)=false ORDER BY s.nom"));

    // Looks at coffrets from the other side: the box sets that hold the open release. It has no
    // update table, being there only to show.
    qCoffretsLies = namedDataset(c, this, "qCoffretsLies",
                                 QStringLiteral("SELECT c.idcoffret, s.nom FROM coffrets c "
                                                "JOIN supports s ON s.idsupport=c.idcoffret "
                                                "WHERE c.idsupport = :idsupport"));
    qCoffretsLies->setMaster(qSUP, idsupport, idsupport);

    qCodes = namedDataset(c, this, "qCodes",
                          QStringLiteral("SELECT idcode, codetype, code, provider, title, artist, idsupport "
                                         "FROM codes WHERE idsupport = :idsupport"));
    qCodes->setUpdateTable(QStringLiteral("codes"), QStringLiteral("idcode"));
    qCodes->setKeySequence(QStringLiteral("codes_idcode_seq"));
    qCodes->setMaster(qSUP, idsupport, idsupport);

    // Outer joins keep a sales line in view when its country, distributor or distributor type is
    // missing.
    qVentes = namedDataset(
        c, this, "qVentes",
        QStringLiteral("SELECT v.idvente, v.qte, v.source, v.datevente, v.montant, v.ppd, p.pays, "
                       "di.nom AS distributeur, v.idsupport, v.idimport, v.date_saisie, v.issynchro, "
                       "v.isstream, td.libelle AS typedistributeur, v.idcode, v.upc, v.title, v.artists "
                       "FROM ventes v LEFT JOIN pays p ON p.idpays=v.idpays "
                       "LEFT JOIN distributeurs di ON di.iddistributeur=v.iddistributeur "
                       "LEFT JOIN typesdistributeurs td ON td.idtypedistributeur=v.idtypedistributeur "
                       "WHERE v.idsupport = :idsupport"));
    // Written only to delete a line (the grid is read only).
    qVentes->setUpdateTable(QStringLiteral("ventes"), QStringLiteral("idvente"));
    qVentes->setMaster(qSUP, idsupport, idsupport);

    qCategPrix = namedDataset(c, this, "qCategPrix",
                              QStringLiteral("SELECT idcatprix, nom FROM categoriesprix ORDER BY nom"));
}

// Opens the master first, because the details take their idsupport from it. The track listing,
// codes, sales lines and holding box sets are not opened here.
void ReleaseCardData::open(qint64 idsupport)
{
    // A note left from an edit of the previous release must not be taken for this one's old UPC.
    m_savedUpc = kNoCodeYet;
    qSUP->setParam(QStringLiteral("idsupport"), Variant(idsupport));
    qSUP->open();
    qluSUP->open();
    qCAST->open();
    qCTR->open();
    qCoffrets->open();
    qLSC->open();
    qCategPrix->open();
}

qint64 ReleaseCardData::releaseKey() const
{
    // A closed dataset has no current row to ask for a key.
    return qSUP->isOpen() ? qSUP->currentKey() : -1;
}

// Also runs from qSUP's afterPost, when the release row is already written, so a pending detail
// posted here can refer to it. A dataset that is closed stays closed.
void ReleaseCardData::reloadDetails()
{
    if (qCAST->isOpen()) {
        // Closing would drop a pending casting edit.
        if (qCAST->isEditing())
            qCAST->post();
        qCAST->close();
        qCAST->open();
    }
    if (qLSC->isOpen()) {
        if (qLSC->isEditing())
            qLSC->post();
        qLSC->close();
        qLSC->open();
    }
}

void ReleaseCardData::postEdits()
{
    // The release goes first so that a new one is stored before rows that refer to it. Its post
    // runs reloadDetails(), which already posts pending castings and categories; the loop then
    // finds those two no longer editing and passes over them.
    for (Dataset *ds : {qSUP, qCAST, qTitresSupports, qLSC, qCodes}) {
        if (ds->isEditing())
            ds->post();
    }
}

} // namespace zelmo::entitylists
