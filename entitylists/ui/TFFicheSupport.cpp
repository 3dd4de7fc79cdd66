#include "entitylists/ui/TFFicheSupport.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/Castings.h"
#include "appcore/translation/TranslatedTexts.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/CastingsReportData.h"
#include "entitylists/DroppedLinks.h"
#include "entitylists/RecordCodeStep.h"
#include "entitylists/ui/CardPages.h"
#include "entitylists/ui/CastingsReportPrinter.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::entitylists
{

using ui::GridColumnSetup;
using ui::GridNavigator;
using ui::GridView;
using Col = GridColumnSetup::Column;

const QString TFFicheSupport::kSalesLayoutKey = QStringLiteral("Software\\Qel\\Zelmo\\FicheSupport\\VVentes");

namespace
{

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TFFicheSupport::TFFicheSupport(const CardContext &context, qint64 AIdSupport, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheSupport"), AIdSupport, parent), m_context(context)
{
    setWindowTitle(QStringLiteral("Fiche support"));
    buildDatasets();
    buildForm();
    buildGrids();
    bindTexts();
    setMainDataset(qSUP, ENom);
    // One question for every dataset the card edits.
    setCloseQuestions(CloseQuestions::OneForAll, QStringLiteral("Enregistrer les modifications ?"));
    for (Dataset *ds : {qSUP, qCAST, qTitresSupports, qLSC, qCodes, qCoffrets})
        addDataset(ds, QString());

    SaveUPC = kNoCodeYet;
    qSUP->setParam(QStringLiteral("idsupport"), Variant(AIdSupport));
    qSUP->open();
    qluSUP->open();
    qCAST->open();
    qCTR->open();
    qCoffrets->open();
    qLSC->open();
    qCategPrix->open();
    LCOnglets->setCurrentIndex(TabGeneral);
    afterReleaseLoaded();
    updateCaption();
}

TFFicheSupport::~TFFicheSupport() = default;

qint64 TFFicheSupport::releaseKey() const
{
    return qSUP->isOpen() ? qSUP->currentKey() : -1;
}

void TFFicheSupport::buildDatasets()
{
    db::Connection &c = *m_context.connection;
    const QString idsupport = QStringLiteral("idsupport");

    qSUP =
        namedDataset(c, this, "qSUP", QStringLiteral("SELECT * FROM supports WHERE idsupport = :idsupport"));
    qSUP->setUpdateTable(QStringLiteral("supports"), idsupport);
    qSUP->setKeySequence(QStringLiteral("supports_id_seq"));
    qSUP->setDefaultValue(QStringLiteral("iscoffret"), Variant(false));
    qSUP->setDefaultValue(QStringLiteral("iscompil"), Variant(false));
    qSUP->setDefaultValue(QStringLiteral("declarsppf"), Variant(true));
    qSUP->setDefaultValue(QStringLiteral("declarsdrm"), Variant(false));
    qSUP->setDefaultValue(QStringLiteral("forcer_listetitres_decomptes"), Variant(false));
    qSUP->beforeEdit = [this](Dataset &ds) { SaveUPC = ds.fieldValue(QStringLiteral("codeean")).toString(); };
    // The UPC code row stands or falls with the release row.
    qSUP->onWrite = [this](Dataset &ds) {
        syncRecordCode(ds.connection(), QStringLiteral("UPC"), QStringLiteral("idsupport"), ds.currentKey(),
                       SaveUPC, ds.fieldValue(QStringLiteral("codeean")).toString());
    };
    qSUP->afterPost = [this](Dataset &) {
        SaveUPC = kNoCodeYet;
        afterReleaseLoaded();
    };
    connect(qSUP, &RowSource::rowChanged, this, &TFFicheSupport::updateCaption);
    connect(qSUP, &Dataset::currentRowChanged, this, &TFFicheSupport::updateCaption);
    connect(qSUP, &RowSource::sourceReset, this, &TFFicheSupport::updateCaption);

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
    // The artist of a contract chosen in the grid shows once the row is
    // stored (it comes from a join).
    qCAST->afterPost = [this](Dataset &) {
        QTimer::singleShot(0, this, [this] {
            if (qCAST->isOpen() && !qCAST->isEditing())
                runCardCommand([this] { qCAST->refresh(); });
        });
    };

    qCTR = namedDataset(c, this, "qCTR",
                        QStringLiteral("SELECT c.idcontrat, c.numero, "
                                       "left(a.nom || coalesce(' ' || a.prenom, ''), 100) AS artiste "
                                       "FROM contrats c LEFT JOIN artists a ON a.idad=c.idad "
                                       "ORDER BY artiste, c.numero"));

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
    qCoffrets->setMaster(qSUP, idsupport, idsupport, QStringLiteral("idcoffret"));

    qluSUP = namedDataset(
        c, this, "qluSUP",
        QStringLiteral("SELECT s.idsupport, s.ref, s.nom, s.interprete, ts.nom AS typedesupport "
                       "FROM supports s LEFT JOIN typessupports ts ON ts.idtypesupport=s.idtypesupport "
                       "WHERE coalesce(s.iscoffret,false)=false ORDER BY s.nom"));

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

    m_projects = sharedLookup(m_context, QStringLiteral("qProjets"), this);
    m_releaseTypes = sharedLookup(m_context, QStringLiteral("qTypesSupports"), this);
    m_categories = sharedLookup(m_context, QStringLiteral("qCategoriesSupports"), this);
    m_distributorTypes = sharedLookup(m_context, QStringLiteral("qTypeDistributeur"), this);
}

void TFFicheSupport::buildForm()
{
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    ENom = new QLineEdit(this);
    ENom->setObjectName(QStringLiteral("ENom"));
    auto *lNom = new QLabel(QStringLiteral("Nom"), this);
    lNom->setObjectName(QStringLiteral("LNom"));
    nameRow->addWidget(lNom);
    nameRow->addWidget(ENom, 1);
    main->addLayout(nameRow);

    LCOnglets = new QTabWidget(this);
    LCOnglets->setObjectName(QStringLiteral("LCOnglets"));
    main->addWidget(LCOnglets, 1);
    LCOnglets->addTab(buildGeneralTab(), QStringLiteral("Généralités"));

    const GridPage boxSet =
        addGridPage(LCOnglets, QStringLiteral("Coffret"), QStringLiteral("vCoffrets"), true);
    CBIsCoffret = new QCheckBox(s("Ce support est un coffret"), boxSet.page);
    CBIsCoffret->setObjectName(QStringLiteral("CBIsCoffret"));
    boxSet.layout->insertWidget(0, CBIsCoffret);
    vCoffrets = boxSet.grid;
    // The new-item row at the top of the box set: a click starts a new row
    // and opens its release drop-down.
    BNouveauCoffret = new QPushButton(s("Cliquez ici pour ajouter un support au coffret"), boxSet.page);
    BNouveauCoffret->setObjectName(QStringLiteral("BNouveauCoffret"));
    BNouveauCoffret->setFlat(true);
    BNouveauCoffret->setStyleSheet(QStringLiteral("text-align: left; color: gray;"));
    boxSet.layout->insertWidget(1, BNouveauCoffret);
    connect(BNouveauCoffret, &QPushButton::clicked, this, [this] {
        runCardCommand([this] {
            qCoffrets->insert();
            const QModelIndex cell = vCoffrets->view()->currentIndex().siblingAtColumn(
                vCoffrets->gridModel()->columnOf(QStringLiteral("idsupport")));
            if (cell.isValid())
                vCoffrets->view()->edit(cell);
        });
    });
    navCoffrets = boxSet.navigator;

    const GridPage tracks = addGridPage(LCOnglets, QStringLiteral("Titres"), QStringLiteral("VTitres"), true);
    VTitres = tracks.grid;
    navTitres = tracks.navigator;
    m_trackCount = new QLabel(tracks.page);
    m_trackCount->setObjectName(QStringLiteral("LCompteTitres"));
    tracks.layout->addWidget(m_trackCount, 0, Qt::AlignRight);
    auto *tracksHelp = new QLabel(
        QStringLiteral(
            "Pour ajouter des titres à ce Support, faites-les glisser depuis la liste des Titres."),
        tracks.page);
    tracksHelp->setObjectName(QStringLiteral("LAideTitres"));
    tracks.layout->addWidget(tracksHelp);

    const GridPage codes = addGridPage(LCOnglets, QStringLiteral("Codes"), QStringLiteral("vCodes"), true);
    vCodes = codes.grid;
    navCodes = codes.navigator;
    const GridPage sales = addGridPage(LCOnglets, QStringLiteral("Ventes"), QStringLiteral("VVentes"), true);
    VVentes = sales.grid;
    navVentes = sales.navigator;
    vCoffretsLies = addGridPage(LCOnglets, s("Coffrets liés"), QStringLiteral("vCoffretsLies"), false).grid;
    connect(LCOnglets, &QTabWidget::currentChanged, this, &TFFicheSupport::tabChosen);

    auto *foot = new QHBoxLayout;
    LIdSupport = new QLabel(this);
    LIdSupport->setObjectName(QStringLiteral("LIdSupport"));
    BSave = new QPushButton(QStringLiteral("Enregistrer sans fermer"), this);
    BSave->setObjectName(QStringLiteral("BSave"));
    BSave->setToolTip(QStringLiteral("Enregistre la fiche support"));
    BValider = new QPushButton(QStringLiteral("Valider"), this);
    BValider->setObjectName(QStringLiteral("BValider"));
    BValider->setDefault(true);
    Bannuler = new QPushButton(QStringLiteral("Annuler"), this);
    Bannuler->setObjectName(QStringLiteral("Bannuler"));
    foot->addWidget(LIdSupport);
    foot->addStretch(1);
    foot->addWidget(BSave);
    foot->addWidget(BValider);
    foot->addWidget(Bannuler);
    main->addLayout(foot);
    connect(BSave, &QPushButton::clicked, this, &TFFicheSupport::aSaveExecute);
    connect(BValider, &QPushButton::clicked, this, &TFFicheSupport::aValiderExecute);
    connect(Bannuler, &QPushButton::clicked, this, &TFFicheSupport::aAnnulerExecute);

    m_editors = new ui::DataEditors(qSUP, this);
    m_editors->bindText(ENom, QStringLiteral("nom"));
    m_editors->bindText(EInterprete, QStringLiteral("interprete"));
    m_editors->bindText(ELabel, QStringLiteral("label"));
    m_editors->bindText(ERef, QStringLiteral("ref"), true);
    m_editors->bindText(ECodeEan, QStringLiteral("codeean"));
    m_editors->bindCheck(CBDeclarSppf, QStringLiteral("declarsppf"));
    m_editors->bindText(EUniqueSppfIdGood, QStringLiteral("uniquesppfidgood"));
    m_editors->bindText(EUniqueSppfId, QStringLiteral("uniquesppfid"));
    m_editors->bindCheck(CBDeclarSdrm, QStringLiteral("declarsdrm"));
    m_editors->bindLookup(CBTypeSupport, QStringLiteral("idtypesupport"), m_releaseTypes,
                          QStringLiteral("idtypesupport"), QStringLiteral("nom"), 20);
    m_editors->bindLookup(CBProjet, QStringLiteral("idprojet"), m_projects, QStringLiteral("idprojet"),
                          QStringLiteral("nom"), 20);
    m_editors->bindSpin(SENbTitres, QStringLiteral("nbtitres"));
    m_editors->bindSpin(SEForcer, QStringLiteral("forcenbtitrescontrolled"));
    m_editors->bindCheck(CBTitresDecomptes, QStringLiteral("forcer_listetitres_decomptes"));
    m_editors->bindCheck(CBCompil, QStringLiteral("iscompil"));
    m_editors->bindText(EEditeurCompil, QStringLiteral("editeurcompil"));
    m_editors->bindLookup(CBCategPrix, QStringLiteral("idcatprix"), qCategPrix, QStringLiteral("idcatprix"),
                          QStringLiteral("nom"), 20);
    m_editors->bindCheck(CBIsCoffret, QStringLiteral("iscoffret"));
    m_editors->bindLabel(LIdSupport, QStringLiteral("idsupport"));
}

QWidget *TFFicheSupport::buildGeneralTab()
{
    auto *general = new QWidget(LCOnglets);
    auto *layout = new QVBoxLayout(general);
    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    auto line = [general](const char *name) { return namedLineEdit(name, general); };
    auto check = [general](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, general);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto spin = [general](const char *name) {
        auto *e = new QSpinBox(general);
        e->setObjectName(QLatin1String(name));
        e->setRange(-1, 99999);
        return e;
    };
    auto combo = [general](const char *name) {
        auto *c = new QComboBox(general);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    EInterprete = line("EInterprete");
    ELabel = line("ELabel");
    ERef = line("ERef");
    ECodeEan = line("ECodeEan");
    CBDeclarSppf = check("CBDeclarSppf", s("Déclarer à la SPPF"));
    EUniqueSppfIdGood = line("EUniqueSppfIdGood");
    EUniqueSppfId = line("EUniqueSppfId");
    CBDeclarSdrm = check("CBDeclarSdrm", s("Déclarer à la SDRM"));
    CBTypeSupport = combo("CBTypeSupport");
    CBProjet = combo("CBProjet");
    SENbTitres = spin("SENbTitres");
    SENbTitres->setToolTip(
        s("Vous devez indiquer le nombre de titres si vous n'êtes pas le producteur de cette compilation"));
    SEForcer = spin("SEForcer");
    SEForcer->setToolTip(s("Forcer le nombre de titres controllés dans ce support (si vous n'avez pas encore "
                           "rattaché tous les titres). Laisser vide si possible."));
    CBTitresDecomptes = check("CBTitresDecomptes", s("Titres sur les décomptes"));
    CBCompil = check("CBCompil", s("Compilation"));
    CBCompil->setToolTip(
        s("Si cette case est cochée, les abattements \"compilation\" s'appliqueront pour les "
          "ventes de ce support"));
    EEditeurCompil = line("EEditeurCompil");
    CBCategPrix = combo("CBCategPrix");
    form->addRow(s("Interprète"), EInterprete);
    form->addRow(s("Label"), ELabel);
    form->addRow(s("Réf"), ERef);
    form->addRow(s("Code EAN"), ECodeEan);
    form->addRow(QString(), CBDeclarSppf);
    form->addRow(s("N° unique SPPF"), EUniqueSppfIdGood);
    form->addRow(s("Ancien n° SPPF"), EUniqueSppfId);
    form->addRow(QString(), CBDeclarSdrm);
    form->addRow(s("Type de support"), CBTypeSupport);
    form->addRow(s("Projet"), CBProjet);
    auto *counts = new QHBoxLayout;
    counts->addWidget(SENbTitres);
    auto *lForcer = new QLabel(s("Forcer"), general);
    lForcer->setBuddy(SEForcer);
    counts->addWidget(lForcer);
    counts->addWidget(SEForcer);
    counts->addWidget(CBTitresDecomptes);
    form->addRow(s("Nombre de titres"), counts);
    form->labelForField(counts)->setObjectName(QStringLiteral("LSENbTitres"));
    form->addRow(QString(), CBCompil);
    form->addRow(s("Editeur compil"), EEditeurCompil);
    form->addRow(s("Catégorie de prix"), CBCategPrix);
    top->addLayout(form, 1);

    auto *categories = new QVBoxLayout;
    auto *lCategories = new QLabel(s("Catégories de supports"), general);
    lCategories->setObjectName(QStringLiteral("LCategories"));
    categories->addWidget(lCategories);
    vCategories = new GridView(general);
    vCategories->setObjectName(QStringLiteral("vCategories"));
    navCategories = new GridNavigator(general);
    categories->addWidget(vCategories, 1);
    categories->addWidget(navCategories);
    top->addLayout(categories, 1);
    layout->addLayout(top);

    auto *tools = new QToolBar(general);
    tools->setObjectName(QStringLiteral("tbCastings"));
    auto action = [this, tools](const char *name, const QString &caption, const QString &hint,
                                void (TFFicheSupport::*slot)()) {
        auto *a = tools->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aRattacherContrat =
        action("aRattacherContrat", s("Rattacher"), s("Rattacher ce support à un autre contrat"),
               &TFFicheSupport::aRattacherContratExecute);
    aDetacherContrat = action("aDetacherContrat", s("Détacher"), s("Détacher ce contrat du support"),
                              &TFFicheSupport::aDetacherContratExecute);
    aRecalcParTitres = action("aRecalcParTitres", s("Recalcul des castings"), QString(),
                              &TFFicheSupport::aRecalcParTitresExecute);
    aInfoCastings =
        action("aInfoCastings", s("Info castings"), QString(), &TFFicheSupport::aInfoCastingsExecute);
    aOuvrirContrat =
        action("aOuvrirContrat", s("Ouvrir contrat"), QString(), &TFFicheSupport::aOuvrirContratExecute);
    layout->addWidget(tools);
    vCastings = new GridView(general);
    vCastings->setObjectName(QStringLiteral("vCastings"));
    layout->addWidget(vCastings, 1);
    return general;
}

void TFFicheSupport::buildGrids()
{
    for (GridView *g : {vCategories, vCastings, vCoffrets, VTitres, vCodes, VVentes, vCoffretsLies})
        g->setEditorWheelNeedsCtrl(true);

    vCategories->setSource(qLSC);
    vCategories->gridModel()->setLookup(QStringLiteral("idcategoriesupport"),
                                        new LookupList(m_categories, QStringLiteral("id_categoriesupport"),
                                                       {QStringLiteral("libelle")}, this));
    (new GridColumnSetup(vCategories))
        ->setColumns({Col{QStringLiteral("idcategoriesupport"), s("Catégories de supports")}});
    navCategories->setDataset(qLSC);
    navCategories->setGrid(vCategories);
    navCategories->setVisibleButtons(
        {GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel});
    navCategories->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Delete && qLSC->currentRow() >= 0) {
            qLSC->remove();
            done = true;
        }
    });

    vCastings->setSource(qCAST);
    vCastings->gridModel()->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(qCTR, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    vCastings->gridModel()->setDisplayFormat(QStringLiteral("proratan"), QStringLiteral("##0.00"));
    vCastings->gridModel()->setDisplayFormat(QStringLiteral("proratad"), QStringLiteral("##0.00"));
    auto *castings = new GridColumnSetup(vCastings);
    castings->setColumns(
        {Col{QStringLiteral("idcontrat"), s("Contrats"), 140}, Col{QStringLiteral("artiste"), s("Artiste")},
         Col{QStringLiteral("proratan"), s("Prorata N")}, Col{QStringLiteral("proratad"), s("Prorata D")},
         Col{QStringLiteral("nbtitres"), s("NbTitres")}});
    castings->setFooter(QStringLiteral("idcontrat"), SummaryKind::Count);
    castings->setFooter(QStringLiteral("proratan"), SummaryKind::Sum);
    castings->setSort(QStringLiteral("idcontrat"));
    ui::installDropHandler(
        vCastings, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropContracts(rows); });

    vCoffrets->setSource(qCoffrets);
    vCoffrets->gridModel()->setLookup(QStringLiteral("idsupport"),
                                      new LookupList(qluSUP, QStringLiteral("idsupport"),
                                                     {QStringLiteral("nom"), QStringLiteral("ref")}, this));
    vCoffrets->gridModel()->setLookup(QStringLiteral("idtypedistributeur"),
                                      new LookupList(m_distributorTypes, QStringLiteral("idtypedistributeur"),
                                                     {QStringLiteral("libelle")}, this));
    auto *boxSet = new GridColumnSetup(vCoffrets);
    boxSet->setColumns({Col{QStringLiteral("idsupport"), s("Supports compris dans le coffret"), 220},
                        Col{QStringLiteral("interprete"), s("Interprète")},
                        Col{QStringLiteral("typedesupport"), s("Type support")},
                        Col{QStringLiteral("ref"), s("Réf")},
                        Col{QStringLiteral("coeffcoffret"), s("Coeff. coffret")},
                        Col{QStringLiteral("idtypedistributeur"), s("Type distributeur")}});
    boxSet->setFooter(QStringLiteral("coeffcoffret"), SummaryKind::Sum);
    navCoffrets->setDataset(qCoffrets);
    navCoffrets->setGrid(vCoffrets);
    navCoffrets->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                    GridNavigator::Cancel, GridNavigator::Refresh});
    ui::installDropHandler(vCoffrets, [this](const ui::DraggedRows &rows, const ui::DropContext &) {
        dropBoxSetReleases(rows);
    });

    VTitres->setSource(qTitresSupports);
    VTitres->setMultiSelect(true);
    auto *tracks = new GridColumnSetup(VTitres);
    tracks->setColumns(
        {Col{QStringLiteral("nom"), s("Titre")}, Col{QStringLiteral("interprete"), s("Interprète")},
         Col{QStringLiteral("version"), s("Version")}, Col{QStringLiteral("isrc"), s("ISRC")},
         Col{QStringLiteral("upc"), s("UPC")}, Col{QStringLiteral("nbcontrats"), s("Nb contrats")},
         Col{QStringLiteral("dealamont"), s("Deal amont")}});
    navTitres->setDataset(qTitresSupports);
    navTitres->setGrid(VTitres);
    navTitres->setVisibleButtons(
        {GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel, GridNavigator::Refresh});
    // Removing a track goes without a question.
    navTitres->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Delete && qTitresSupports->currentRow() >= 0) {
            qTitresSupports->remove();
            done = true;
        }
    });
    auto countTracks = [this] {
        m_trackCount->setText(QString::number(qTitresSupports->rowCount()) + QStringLiteral(" Titres"));
    };
    connect(qTitresSupports, &RowSource::sourceReset, this, countTracks);
    connect(qTitresSupports, &RowSource::rowsRemoved, this, countTracks);
    connect(qTitresSupports, &RowSource::rowsInserted, this, countTracks);
    connect(VTitres, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idtitre"), qTitresSupports->value(row, QStringLiteral("idtitre")));
    });
    ui::installDropHandler(
        VTitres, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropTitles(rows); });

    vCodes->setSource(qCodes);
    (new GridColumnSetup(vCodes))
        ->setColumns({Col{QStringLiteral("codetype"), s("CodeType")}, Col{QStringLiteral("code"), s("Code")},
                      Col{QStringLiteral("provider"), s("Provider")},
                      Col{QStringLiteral("title"), s("Title")}, Col{QStringLiteral("artist"), s("Artist")}});
    navCodes->setDataset(qCodes);
    navCodes->setGrid(vCodes);
    navCodes->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                 GridNavigator::Cancel, GridNavigator::Refresh});

    VVentes->setSource(qVentes);
    VVentes->setReadOnly(true);
    VVentes->gridModel()->setDisplayFormat(QStringLiteral("qte"), QStringLiteral("0"));
    auto *sales = new GridColumnSetup(VVentes);
    sales->setColumns(
        {Col{QStringLiteral("datevente"), s("Date vente")}, Col{QStringLiteral("qte"), s("Qté")},
         Col{QStringLiteral("montant"), s("Montant")}, Col{QStringLiteral("pays"), s("Pays")},
         Col{QStringLiteral("distributeur"), s("Distributeur")}, Col{QStringLiteral("ppd"), s("PGHT")},
         Col{QStringLiteral("source"), s("Provenance")}, Col{QStringLiteral("issynchro"), s("isSynchro")},
         Col{QStringLiteral("isstream"), s("isstream")},
         Col{QStringLiteral("typedistributeur"), s("typedistributeur")}});
    sales->setFooter(QStringLiteral("qte"), SummaryKind::Sum);
    sales->setFooter(QStringLiteral("montant"), SummaryKind::Sum);
    sales->setLayoutKey(kSalesLayoutKey);
    navVentes->setDataset(qVentes);
    navVentes->setGrid(VVentes);
    navVentes->setVisibleButtons({GridNavigator::Delete, GridNavigator::Refresh});
    const int chooser = navVentes->addCustomButton(s("Montrer/cacher les colonnes"));
    navVentes->setHandler([this, chooser](int index, bool &done) {
        if (index == chooser) {
            chooseSalesColumns();
            done = true;
        }
    });
    connect(VVentes, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idvente"), qVentes->value(row, QStringLiteral("idvente")));
    });

    vCoffretsLies->setSource(qCoffretsLies);
    vCoffretsLies->setReadOnly(true);
    connect(vCoffretsLies, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idsupport"), qCoffretsLies->value(row, QStringLiteral("idcoffret")));
    });
}

void TFFicheSupport::bindTexts()
{
    m_texts = new TranslatedTexts(this);
    translateCardTexts(m_texts, QStringLiteral("@TFFicheSupport."), this, LCOnglets,
                       {QStringLiteral("liGeneral"), QStringLiteral("liCoffret"), QStringLiteral("liTitres"),
                        QStringLiteral("liCodes"), QStringLiteral("liVentes"),
                        QStringLiteral("liCoffretsLies")});
}

void TFFicheSupport::updateCaption()
{
    if (qSUP->isOpen() && qSUP->currentRow() >= 0)
        setWindowTitle(QStringLiteral("Support ") + qSUP->fieldValue(QStringLiteral("nom")).toString());
}

void TFFicheSupport::afterReleaseLoaded()
{
    const bool withKey = releaseKey() > 0;
    for (QAction *a : {aRattacherContrat, aDetacherContrat, aRecalcParTitres})
        a->setEnabled(withKey);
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

void TFFicheSupport::tabChosen(int index)
{
    runCardCommand([&] {
        switch (index) {
        case TabTitres:
            qTitresSupports->openOrRefresh();
            break;
        case TabCodes:
            if (!qCodes->isOpen())
                qCodes->open();
            break;
        case TabVentes:
            if (!qVentes->isOpen())
                qVentes->open();
            break;
        case TabCoffretsLies:
            if (!qCoffretsLies->isOpen())
                qCoffretsLies->open();
            break;
        default:
            break;
        }
    });
}

void TFFicheSupport::chooseSalesColumns()
{
    QMenu menu(this);
    ui::GridModel *model = VVentes->gridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->fieldName(c);
        QAction *a = menu.addAction(model->caption(c));
        a->setCheckable(true);
        a->setChecked(!VVentes->isColumnHidden(field));
        connect(a, &QAction::toggled, this,
                [this, field](bool shown) { VVentes->setColumnHidden(field, !shown); });
    }
    menu.exec(QCursor::pos());
}

// ---- saving and closing

void TFFicheSupport::saveAll()
{
    for (Dataset *ds : {qSUP, qCAST, qTitresSupports, qLSC, qCodes}) {
        if (ds->isEditing())
            ds->post();
    }
}

void TFFicheSupport::aSaveExecute()
{
    runCardCommand([this] { saveAll(); });
}

void TFFicheSupport::aValiderExecute()
{
    if (runCardCommand([this] { saveAll(); }))
        close();
}

void TFFicheSupport::aAnnulerExecute()
{
    qSUP->cancel();
    qCAST->cancel();
    close();
}

void TFFicheSupport::closeEvent(QCloseEvent *event)
{
    RecordCard::closeEvent(event);
    if (event->isAccepted() && qVentes->isOpen())
        VVentes->saveLayout(kSalesLayoutKey);
}

// ---- castings

void TFFicheSupport::aRattacherContratExecute()
{
    runCardCommand([this] {
        qCAST->insert();
        qCAST->setFieldValue(QStringLiteral("idsupport"), Variant(releaseKey()));
        vCastings->setFocus();
    });
}

void TFFicheSupport::aDetacherContratExecute()
{
    if (qCAST->currentRow() < 0)
        return;
    if (userInteraction().ask(s("Voulez-vous détacher ce support du contrat ?"), Buttons::YesNo) !=
        Answer::Yes)
        return;
    runCardCommand([this] { qCAST->remove(); });
}

void TFFicheSupport::rebuildCastings()
{
    RecalculCastings(*m_context.helpers, int(releaseKey()));
    emit castingsRebuilt();
    qCAST->openOrRefresh();
}

void TFFicheSupport::aRecalcParTitresExecute()
{
    runCardCommand([this] {
        if (qCAST->isEditing())
            qCAST->post();
        rebuildCastings();
    });
}

void TFFicheSupport::aOuvrirContratExecute()
{
    if (!qCAST->isOpen() || qCAST->currentRow() < 0)
        return;
    openCardOf(QStringLiteral("idcontrat"), qCAST->fieldValue(QStringLiteral("idcontrat")));
}

void TFFicheSupport::aInfoCastingsExecute()
{
    runCardCommand(
        [this] { previewCastingsReport(loadCastingsReport(*m_context.connection, releaseKey()), this); });
}

bool TFFicheSupport::saveCastingsReportPdf(const QString &path)
{
    bool written = false;
    runCardCommand([&] {
        written = writeCastingsReportPdf(loadCastingsReport(*m_context.connection, releaseKey()), path);
    });
    return written;
}

// ---- drops

bool TFFicheSupport::acceptsRows(const ui::DraggedRows &) const
{
    return true;
}

void TFFicheSupport::dropRows(const ui::DraggedRows &rows)
{
    if (rows.hasColumn(QStringLiteral("idtitre")))
        dropTitles(rows);
    else if (rows.hasColumn(QStringLiteral("idcontrat")))
        dropContracts(rows);
    else if (rows.hasColumn(QStringLiteral("idsupport")))
        dropBoxSetReleases(rows);
    else
        userInteraction().showMessage(s("Vous devez faire glisser un titre ici"));
}

void TFFicheSupport::dropTitles(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idtitre"))) {
        userInteraction().showMessage(s("Vous devez faire glisser un titre ici"));
        return;
    }
    const qint64 idsupport = releaseKey();
    if (idsupport < 0)
        return;
    QVector<LinkRow> links;
    for (qint64 idtitre : rows.keys(QStringLiteral("idtitre")))
        links.append({{QStringLiteral("idsupport"), Variant(idsupport)},
                      {QStringLiteral("idtitre"), Variant(idtitre)}});
    VTitres->setUpdatesEnabled(false);
    runCardCommand([&] {
        const int inserted = linkDroppedRows(
            *m_context.connection,
            {QStringLiteral("SELECT nom FROM titresupport ts JOIN titres t ON t.idtitre=ts.idtitre "
                            "WHERE ts.idsupport=:idsupport AND ts.idtitre=:idtitre"),
             QStringLiteral("INSERT INTO titresupport (idsupport,idtitre) VALUES (:idsupport,:idtitre)"),
             [](const Variant &nom) {
                 return s("Le titre ") + nom.toString() + s(" est déjà présent sur ce support.");
             }},
            links, userInteraction());
        if (inserted == 0)
            return;
        try {
            rebuildCastings();
        } catch (const std::exception &e) {
            // The tracks stay linked; the castings wait for the next rebuild.
            userInteraction().showMessage(QString::fromUtf8(e.what()));
            return;
        }
        qTitresSupports->openOrRefresh();
    });
    VTitres->setUpdatesEnabled(true);
}

void TFFicheSupport::dropContracts(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idcontrat"))) {
        userInteraction().showMessage(s("Vous devez faire glisser un contrat ici"));
        return;
    }
    const qint64 idsupport = releaseKey();
    if (idsupport < 0)
        return;
    QVector<LinkRow> links;
    for (qint64 idcontrat : rows.keys(QStringLiteral("idcontrat")))
        links.append({{QStringLiteral("idsupport"), Variant(idsupport)},
                      {QStringLiteral("idcontrat"), Variant(idcontrat)}});
    vCastings->setUpdatesEnabled(false);
    runCardCommand([&] {
        const int inserted = linkDroppedRows(
            *m_context.connection,
            {QStringLiteral(
                 "SELECT idcasting FROM castings c WHERE c.idcontrat=:idcontrat AND c.idsupport=:idsupport"),
             QStringLiteral("INSERT INTO castings(idcontrat,idsupport) VALUES (:idcontrat,:idsupport)"),
             [](const Variant &) { return s("Le contrat est déjà présent sur ce support."); }},
            links, userInteraction());
        if (inserted > 0)
            qCAST->openOrRefresh();
    });
    vCastings->setUpdatesEnabled(true);
}

void TFFicheSupport::dropBoxSetReleases(const ui::DraggedRows &rows)
{
    const qint64 idcoffret = releaseKey();
    if (!rows.hasColumn(QStringLiteral("idsupport")) || idcoffret < 0)
        return;
    vCoffrets->setUpdatesEnabled(false);
    runCardCommand([&] {
        addReleasesToBoxSet(*m_context.connection, idcoffret, rows.keys(QStringLiteral("idsupport")));
        qCoffrets->openOrRefresh();
    });
    vCoffrets->setUpdatesEnabled(true);
}

} // namespace zelmo::entitylists
