/*
 * Wires the contract row, its detail datasets and the lists that give them readable values. The
 * details take qContrats as master, so their parameter and new rows follow its idcontrat. open()
 * sets the contract key and then reads part of the datasets, while postEdits() and cancelEdits()
 * go through written(), which puts the contract first. The m_creation flag links the hooks of
 * qContrats: entering insert sets it, the write hook then adds the default tier, and the hook
 * after the post clears it.
 */
#include "entitylists/ContractCardData.h"

#include "appcore/data/Dataset.h"
#include "appcore/data/MemoryRowSource.h"
#include "entitylists/CardDatasets.h"
#include "entitylists/ContractLinks.h"

namespace zelmo::entitylists
{

namespace
{

// Serves as column name and parameter name alike, so the SQL here must call its parameter
// :idcontrat for the master link to work.
const QString kIdContrat = QStringLiteral("idcontrat");

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

ContractCardData::ContractCardData(db::Connection &connection, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ContractCardData"));
    // Comes first because buildChannels uses qContrats as the master of the channels and tiers.
    buildContract(connection);
    buildChannels(connection);
}

void ContractCardData::open(qint64 idcontrat)
{
    // The parameter must be set before qContrats is opened in the loop below.
    qContrats->setParam(kIdContrat, Variant(idcontrat));
    // Drops the flag a new contract may have left behind without being saved; otherwise the next
    // save of an existing contract would add a second default tier.
    m_creation = false;
    // qContrats stands first so that the payee links and tiers find the contract's key when they
    // open. Details such as qCast, fCAN and fEQ are not opened here.
    for (Dataset *ds : {qContrats, qSocietes, qNaturesContrats, qLienContratBenef, qBeneficiaires, qPaliers})
        ds->open();
    qContratsParents->open();
    qArtists->open();
}

qint64 ContractCardData::contractKey() const
{
    return qContrats->isOpen() ? qContrats->currentKey() : -1;
}

bool ContractCardData::mayDeleteFocusedTier() const
{
    // Without a current row there is no default tier to protect, so the answer is true, and the
    // field is read only when a row exists.
    return qPaliers->currentRow() < 0 || !qPaliers->fieldValue(QStringLiteral("isdefault")).toBool();
}

QList<Dataset *> ContractCardData::written() const
{
    // Datasets whose rows this card writes; lists such as qSocietes or qTitres stay out. qContrats
    // must remain first, since the rows after it carry its key. A new editable dataset has to be
    // added here, or the card would neither post nor cancel its edits.
    return {qContrats,         fCAN,    qCast, fEQ, qTitreContrat, qLienContratCategorie, qProvisions,
            qLienContratBenef, qPaliers};
}

void ContractCardData::postEdits()
{
    // If a post throws, the loop ends there: rows posted before it are done, and later datasets
    // are not posted.
    for (Dataset *ds : written()) {
        if (ds->isEditing())
            ds->post();
    }
}

void ContractCardData::cancelEdits()
{
    for (Dataset *ds : written()) {
        if (ds->isEditing())
            ds->cancel();
    }
}

void ContractCardData::buildContract(db::Connection &c)
{
    // A detail of the contract: its parameter and its new rows follow the
    // contract's key.
    auto detail = [this, &c](const char *name, const QString &sql, const QString &table, const QString &key,
                             const QString &sequence) {
        Dataset *ds = namedDataset(c, this, name, sql);
        ds->setUpdateTable(table, key);
        // Without a sequence name, as for fEQ, no key sequence is set on the dataset.
        if (!sequence.isEmpty())
            ds->setKeySequence(sequence);
        ds->setMaster(qContrats, kIdContrat, kIdContrat);
        return ds;
    };

    qContrats = namedDataset(c, this, "qContrats",
                             QStringLiteral("SELECT * FROM contrats WHERE idcontrat = :idcontrat"));
    qContrats->setUpdateTable(QStringLiteral("contrats"), kIdContrat);
    qContrats->setKeySequence(QStringLiteral("contrats_id_seq"));
    qContrats->setDefaultValue(QStringLiteral("baseredevance"), Variant(100.0));
    qContrats->setDefaultValue(QStringLiteral("isactive"), Variant(true));
    qContrats->setDefaultValue(QStringLiteral("equivstream"), Variant(0.0));
    qContrats->setDefaultValue(QStringLiteral("nbmoisreintegrationreserves"), Variant(6));
    qContrats->setDefaultValue(QStringLiteral("tauxcotisationsdrmfr"), Variant(0.0));
    qContrats->setDefaultValue(QStringLiteral("tauxcotisationsdrmetr"), Variant(0.0));
    qContrats->setFieldReadOnly(QStringLiteral("datedernierecloture"), true);
    // A new contract and its default tier are written together.
    qContrats->onWrite = [this](Dataset &ds) {
        // The tier goes through the dataset's own connection, under the key of the contract being
        // written. Saving an existing contract finds m_creation false and adds no tier.
        if (m_creation)
            createDefaultTier(ds.connection(), ds.currentKey());
    };
    qContrats->afterPost = [this](Dataset &) {
        if (!m_creation)
            return;
        // Cleared after the post and not in the write hook, so a save that fails keeps the flag
        // and the next attempt still creates the tier. It is reset before the tiers are read
        // again.
        m_creation = false;
        // The default tier was inserted by direct SQL, which qPaliers does not know of until it
        // reads again.
        qPaliers->openOrRefresh();
    };
    // Only entering the insert state has an effect. Leaving it must not clear the flag, because
    // the hooks of the post still rely on it.
    connect(qContrats, &Dataset::stateChanged, this, [this] {
        if (qContrats->state() == DatasetState::Insert)
            m_creation = true;
    });

    // Lists such as this one feed drop-downs: they get no update table, and written() leaves them
    // out.
    qSocietes = namedDataset(c, this, "qSocietes",
                             QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom"));
    qNaturesContrats = namedDataset(c, this, "qNaturesContrats",
                                    QStringLiteral("SELECT idnaturecontrat, libelle "
                                                   "FROM naturescontrats ORDER BY libelle"));
    // The LEFT JOIN keeps contracts without an artist in the list; their nom is then NULL.
    qContratsParents = namedDataset(c, this, "qContratsParents",
                                    QStringLiteral("SELECT c.idcontrat, c.numero, a.nom FROM contrats c "
                                                   "LEFT JOIN artists a ON a.idad=c.idad ORDER BY c.numero"));
    qArtists =
        namedDataset(c, this, "qArtists", QStringLiteral("SELECT idad, nom FROM artists ORDER BY nom"));

    qLienContratBenef =
        detail("qLienContratBenef",
               QStringLiteral("SELECT idliencontratbenef, idbeneficiaire, proratan, proratad, "
                              "idcontrat FROM liencontratbenef WHERE idcontrat = :idcontrat"),
               QStringLiteral("liencontratbenef"), QStringLiteral("idliencontratbenef"),
               QStringLiteral("liencontratbenef_idliencontratbenef_seq"));
    qLienContratBenef->setFieldRequired(QStringLiteral("idbeneficiaire"), true);
    qLienContratBenef->setFieldRequired(kIdContrat, true);
    // nomad is the name of the artist tied to the payee, and NULL for a payee without one.
    qBeneficiaires =
        namedDataset(c, this, "qBeneficiaires",
                     QStringLiteral("SELECT b.idbeneficiaire, b.nom, a.nom AS nomad FROM beneficiaires b "
                                    "LEFT JOIN artists a ON a.idad=b.idad ORDER BY b.nom"));

    qLienContratCategorie =
        detail("qLienContratCategorie",
               QStringLiteral("SELECT id, idcontrat, idcategoriesupport, idtypedistributeur, abattement "
                              "FROM lienscontratscategories WHERE idcontrat = :idcontrat"),
               QStringLiteral("lienscontratscategories"), QStringLiteral("id"),
               QStringLiteral("lienscontratscategories_id_seq"));
    // The release category must be filled in before a row can be stored, while idtypedistributeur
    // is not marked as required.
    qLienContratCategorie->setFieldRequired(QStringLiteral("idcategoriesupport"), true);

    fEQ = detail("fEQ",
                 QStringLiteral("SELECT idequivalence, idcontrat, idtypesupport, coeff FROM equivalences "
                                "WHERE idcontrat = :idcontrat"),
                 QStringLiteral("equivalences"), QStringLiteral("idequivalence"), QString());

    qProvisions = detail("qProvisions",
                         QStringLiteral("SELECT idprov, idcontrat, datecloture, montant, dateliberation "
                                        "FROM provisions WHERE idcontrat = :idcontrat ORDER BY datecloture"),
                         QStringLiteral("provisions"), QStringLiteral("idprov"),
                         QStringLiteral("provisions_idprov_seq"));

    // The release's columns and its count of track rows are shown only.
    qCast =
        detail("qCast",
               QStringLiteral("WITH nb AS (SELECT idsupport, count(*) AS nbtitresrattaches FROM titresupport "
                              "GROUP BY idsupport) "
                              "SELECT ca.idcasting, ca.idcontrat, ca.idsupport, ca.proratan, ca.proratad, "
                              "s.nbtitres, s.iscompil, nb.nbtitresrattaches, s.ref, s.interprete "
                              "FROM castings ca LEFT JOIN supports s ON s.idsupport=ca.idsupport "
                              "LEFT JOIN nb ON nb.idsupport=ca.idsupport WHERE ca.idcontrat = :idcontrat"),
               QStringLiteral("castings"), QStringLiteral("idcasting"), QStringLiteral("castings_id_seq"));
    // Both LEFT JOINs keep releases that have no project or no type; a missing project shows as an
    // empty string, a missing type as NULL.
    qSup = namedDataset(c, this, "qSup",
                        QStringLiteral("SELECT s.idsupport, s.nom, s.ref, s.iscoffret, "
                                       "coalesce(p.nom,'') AS nomprojet, ts.nom AS typesupport, s.interprete "
                                       "FROM supports s LEFT JOIN projets p ON p.idprojet=s.idprojet "
                                       "LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport "
                                       "ORDER BY s.nom"));

    // Version, ISRC and performer come from titres for display, while the update table is
    // titrecontrat with its own key idtitrecontrat.
    qTitreContrat = detail("qTitreContrat",
                           QStringLiteral("SELECT tc.idtitre, tc.idcontrat, tc.ratio, tc.idtitrecontrat, "
                                          "t.version, t.isrc, t.interprete FROM titrecontrat tc "
                                          "LEFT JOIN titres t ON t.idtitre=tc.idtitre "
                                          "WHERE tc.idcontrat = :idcontrat"),
                           QStringLiteral("titrecontrat"), QStringLiteral("idtitrecontrat"),
                           QStringLiteral("titrecontrat_id_seq"));
    // A link row keeps its title; another title is added as a new link, not by changing this one.
    qTitreContrat->setFieldReadOnly(QStringLiteral("idtitre"), true);
    qTitres =
        namedDataset(c, this, "qTitres", QStringLiteral("SELECT idtitre, nom FROM titres ORDER BY nom"));
}

void ContractCardData::buildChannels(db::Connection &c)
{
    const QString &idcontrat = kIdContrat;
    fCAN = namedDataset(c, this, "fCAN",
                        QStringLiteral("SELECT * FROM canauxvente WHERE idcontrat = :idcontrat"));
    fCAN->setUpdateTable(QStringLiteral("canauxvente"), QStringLiteral("idcanalvente"));
    fCAN->setKeySequence(QStringLiteral("canauxvente_id_seq"));
    // Does by hand what the detail helper does in buildContract, as that lambda is local to the
    // other method.
    fCAN->setMaster(qContrats, idcontrat, idcontrat);
    fCAN->setFieldRequired(QStringLiteral("baseredevance"), true);
    fCAN->setDefaultValue(QStringLiteral("baseredevance"), Variant(100.0));
    fCAN->setDefaultValue(QStringLiteral("signedesquantites"), Variant(0));
    // The five flags start as true on a new channel, next to a base of 100 and a quantity sign of
    // 0.
    for (const char *flag :
         {"gerersupports", "gerertitres", "gererstream", "beneficierpaliers", "franchirpaliers"})
        fCAN->setDefaultValue(QLatin1String(flag), Variant(true));
    // Two of the five flags are assigned once more on the new row itself, so a change to their
    // starting value has to be made both here and in the loop above.
    fCAN->afterInsert = [](Dataset &ds) {
        ds.setFieldValue(QStringLiteral("gerersupports"), Variant(true));
        ds.setFieldValue(QStringLiteral("gerertitres"), Variant(true));
    };

    // PostgreSQL sorts true after false, so DESC puts the default tier first; the others follow in
    // key order.
    qPaliers = namedDataset(c, this, "qPaliers",
                            QStringLiteral("SELECT * FROM paliers WHERE idcontrat = :idcontrat "
                                           "ORDER BY isdefault DESC, idpalier"));
    qPaliers->setUpdateTable(QStringLiteral("paliers"), QStringLiteral("idpalier"));
    qPaliers->setMaster(qContrats, idcontrat, idcontrat);
    qPaliers->setFieldRequired(idcontrat, true);
    qPaliers->setFieldRequired(QStringLiteral("isdefault"), true);
    // Tiers added through this dataset start as ordinary ones; the default tier comes from
    // createDefaultTier, which sets isdefault in its own SQL.
    qPaliers->setDefaultValue(QStringLiteral("isdefault"), Variant(false));

    qBasePrix = namedDataset(c, this, "qBasePrix",
                             QStringLiteral("SELECT idbaseprix, libelle FROM baseprix ORDER BY idbaseprix"));

    // Countries and country groups share one list of keys.
    qPays = namedDataset(
        c, this, "qPays",
        QStringLiteral(
            "SELECT idpays, pays FROM ("
            "SELECT idpays, CAST(left(pays,60) AS varchar(60)) AS pays, upper(pays) AS tri FROM pays "
            "UNION ALL SELECT idgroupedepays, CAST(left(nom || ' (Groupe)',60) AS varchar(60)), upper(nom) "
            "FROM groupesdepays) p ORDER BY tri"));

    // A small fixed list kept in memory, with the same field name as the channel column it
    // explains; this object is its parent and frees it.
    quantitySigns =
        new MemoryRowSource({FieldDef{QStringLiteral("signedesquantites"), Variant::Type::Integer},
                             FieldDef{QStringLiteral("libelle"), Variant::Type::Text}},
                            this);
    // The values must match what canauxvente stores. The 0 row is also the default of a new
    // channel, so removing it would leave new channels without a matching label.
    quantitySigns->setRows({{Variant(0), Variant(s("Toutes"))},
                            {Variant(-1), Variant(s("Retours seulemnt"))},
                            {Variant(1), Variant(s("Ventes seulement"))}});
}

} // namespace zelmo::entitylists
