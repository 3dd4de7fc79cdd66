/*
 * Builds and runs the record card of one release: a form, a castings grid and further tabs for box
 * set, tracks, codes, sales and linked box sets. The constructor creates the datasets first, then
 * the widgets, then the bindings between them, and opens the release last. ReleaseCardData holds
 * the rows, while the grids, editors and navigators are views on its datasets. Button clicks and
 * drops run through runCardCommand and act on the key from releaseKey(). Dropped rows become link
 * rows in the database, after which the datasets concerned are read again.
 */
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
#include "entitylists/ReleaseCardData.h"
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

// Used twice, when the sales grid gets its layout key in buildGrids and when closeEvent saves the
// layout. Both must use the same text, and changing it leaves layouts stored under the former key
// unread.
const QString TFFicheSupport::kSalesLayoutKey = QStringLiteral("Software\\Qel\\Zelmo\\FicheSupport\\VVentes");

namespace
{

// Decodes a plain literal as UTF-8, whatever the locale, so the accented captions and messages
// below come out right. The source file must therefore stay in UTF-8.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The order of the build steps is fixed. buildForm binds editors to m_data and to the lookups made
// by buildDatasets, buildGrids fills grids and navigators made by buildForm, and setMainDataset
// needs both qSUP and ENom. Moving a step up would use pointers that are not set yet.
TFFicheSupport::TFFicheSupport(const CardContext &context, qint64 AIdSupport, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheSupport"), AIdSupport, parent), m_context(context)
{
    setWindowTitle(QStringLiteral("Fiche support"));
    buildDatasets();
    buildForm();
    buildGrids();
    bindTexts();
    setMainDataset(m_data->qSUP, ENom);
    // One question for every dataset the card edits.
    setCloseQuestions(CloseQuestions::OneForAll, QStringLiteral("Enregistrer les modifications ?"));
    // These are the datasets the card lets the user edit, and they take part in the question on
    // closing. Sales and linked box sets are left out, as their grids are read-only. A new
    // editable dataset has to be added to this list.
    for (Dataset *ds : {m_data->qSUP, m_data->qCAST, m_data->qTitresSupports, m_data->qLSC, m_data->qCodes,
                        m_data->qCoffrets})
        addDataset(ds, QString());

    // The release is opened after the signals are connected and the editors bound, so they follow
    // the load. afterReleaseLoaded comes next because it relies on the key of the opened release.
    m_data->open(AIdSupport);
    LCOnglets->setCurrentIndex(TabGeneral);
    afterReleaseLoaded();
    updateCaption();
}

TFFicheSupport::~TFFicheSupport() = default;

// The callers below treat a negative key as a release that is not stored yet and do nothing, since
// a link row needs a real idsupport. Read it afresh each time, because the key can change when the
// release is saved.
qint64 TFFicheSupport::releaseKey() const
{
    return m_data->releaseKey();
}

void TFFicheSupport::buildDatasets()
{
    // The card is the QObject parent of the data, so Qt deletes the data with it and no explicit
    // delete is needed.
    m_data = new ReleaseCardData(*m_context.connection, this);
    connect(m_data, &ReleaseCardData::releaseStored, this, &TFFicheSupport::releaseActionsFollowKey);
    // The window title depends on the name field, on which row is current and on the reload of the
    // rows, so three signals lead to updateCaption.
    connect(m_data->qSUP, &RowSource::rowChanged, this, &TFFicheSupport::updateCaption);
    connect(m_data->qSUP, &Dataset::currentRowChanged, this, &TFFicheSupport::updateCaption);
    connect(m_data->qSUP, &RowSource::sourceReset, this, &TFFicheSupport::updateCaption);
    // The artist of a contract chosen in the grid shows once the row is
    // stored (it comes from a join).
    m_data->qCAST->afterPost = [this](Dataset &) {
        // A zero timer puts the refresh off until control is back in the event loop, so the
        // dataset is not re-read from inside its own post. With the card as context, Qt drops the
        // call if the card is destroyed first. The state is tested again inside because the
        // dataset may have been closed, or another edit begun, in the meantime; a refresh would
        // then disturb that edit.
        QTimer::singleShot(0, this, [this] {
            if (m_data->qCAST->isOpen() && !m_data->qCAST->isEditing())
                runCardCommand([this] { m_data->qCAST->refresh(); });
        });
    };

    // These four lists come from sharedLookup rather than from m_data. They must exist before
    // buildForm and buildGrids, which hand them to combo boxes and grid lookups.
    m_projects = sharedLookup(m_context, QStringLiteral("qProjets"), this);
    m_releaseTypes = sharedLookup(m_context, QStringLiteral("qTypesSupports"), this);
    m_categories = sharedLookup(m_context, QStringLiteral("qCategoriesSupports"), this);
    m_distributorTypes = sharedLookup(m_context, QStringLiteral("qTypeDistributeur"), this);
}

// Creates the widgets and binds the form fields. The pages must be added in the order of the Tab
// constants, because tabChosen switches on the page index, and in the order of the text keys
// listed in bindTexts. A page inserted in the middle means changing all three places.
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
    // The check box belongs to the release, not to the rows of the box set, and is bound to qSUP
    // further down. Inserting it at position 0 and the button at position 1 puts both above what
    // addGridPage placed in the layout.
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
            m_data->qCoffrets->insert();
            // The cell is looked up after insert(), so that it lies in the new row. If there is no
            // current row, or the grid lacks the idsupport column, the index is invalid and no
            // editor opens, but the inserted row remains.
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
    // Connected once the pages exist. QTabWidget emits currentChanged when its first page is
    // added, and tabChosen would otherwise run during the build.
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

    // Binding waits until here because the fields are created in three places: ENom above, most of
    // the others in buildGeneralTab, and CBIsCoffret on the box set page. A field bound before its
    // creation would pass an unset pointer.
    m_editors = new ui::DataEditors(m_data->qSUP, this);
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
    // Price categories come from the card's own data, unlike the release types and projects above,
    // which use the shared lists.
    m_editors->bindLookup(CBCategPrix, QStringLiteral("idcatprix"), m_data->qCategPrix,
                          QStringLiteral("idcatprix"), QStringLiteral("nom"), 20);
    m_editors->bindCheck(CBIsCoffret, QStringLiteral("iscoffret"));
    m_editors->bindLabel(LIdSupport, QStringLiteral("idsupport"));
}

// Creates the first page and stores its widgets in the members that buildForm binds afterwards.
// The small lambdas give each widget its object name, which is kept equal to the member name. The
// data is not touched here; grids and navigator get their sources in buildGrids.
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
        // QSpinBox clamps what is set outside this range: 120000 becomes 99999 and -5 becomes -1.
        // Both number fields of the form share these limits.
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
    // The form layout creates this label itself from the row's text, so it has to be fetched back
    // before it can be given an object name.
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
    navCategories->setObjectName(QStringLiteral("navCategories"));
    categories->addWidget(vCategories, 1);
    categories->addWidget(navCategories);
    top->addLayout(categories, 1);
    layout->addLayout(top);

    auto *tools = new QToolBar(general);
    tools->setObjectName(QStringLiteral("tbCastings"));
    // The last parameter is a member function pointer, so a new tool needs just a name, a caption
    // and a slot without arguments; Qt drops the checked flag that triggered carries. With an
    // empty hint the tooltip is left alone, and QAction then falls back on its caption.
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

// Connects the grids made by buildForm to their datasets, columns, lookups, navigators and drop
// handlers. Column names are the field names of the dataset and must match them exactly, as must
// the names given to setLookup, setFooter and setDisplayFormat.
void TFFicheSupport::buildGrids()
{
    for (GridView *g : {vCategories, vCastings, vCoffrets, VTitres, vCodes, VVentes, vCoffretsLies})
        g->setEditorWheelNeedsCtrl(true);

    vCategories->setSource(m_data->qLSC);
    // The two key names differ on purpose of the data: the row holds idcategoriesupport, while the
    // shared list calls its key id_categoriesupport. Giving both the same spelling would break the
    // match between them.
    vCategories->gridModel()->setLookup(QStringLiteral("idcategoriesupport"),
                                        new LookupList(m_categories, QStringLiteral("id_categoriesupport"),
                                                       {QStringLiteral("libelle")}, this));
    (new GridColumnSetup(vCategories))
        ->setColumns({Col{QStringLiteral("idcategoriesupport"), s("Catégories de supports")}});
    navCategories->setDataset(m_data->qLSC);
    navCategories->setGrid(vCategories);
    navCategories->setVisibleButtons(
        {GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel});
    // Deletes the category link at once and sets done to tell the navigator that the click has
    // been dealt with. Without a current row done is left untouched, as it is for the other
    // buttons, which stay with the navigator.
    navCategories->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Delete && m_data->qLSC->currentRow() >= 0) {
            m_data->qLSC->remove();
            done = true;
        }
    });

    vCastings->setSource(m_data->qCAST);
    // The casting row stores idcontrat, and this lookup shows the contract's numero in its place.
    // The artist column has no lookup; it is filled by the query and follows after the deferred
    // refresh set up in buildDatasets.
    vCastings->gridModel()->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(m_data->qCTR, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    vCastings->gridModel()->setDisplayFormat(QStringLiteral("proratan"), QStringLiteral("##0.00"));
    vCastings->gridModel()->setDisplayFormat(QStringLiteral("proratad"), QStringLiteral("##0.00"));
    auto *castings = new GridColumnSetup(vCastings);
    castings->setColumns(
        {Col{QStringLiteral("idcontrat"), s("Contrats"), 140}, Col{QStringLiteral("artiste"), s("Artiste")},
         Col{QStringLiteral("proratan"), s("Prorata N")}, Col{QStringLiteral("proratad"), s("Prorata D")},
         Col{QStringLiteral("nbtitres"), s("NbTitres")}});
    // The footer counts the contracts and adds up their numerators. Two castings with proratan 3.5
    // and 6.5 give a count of 2 and a sum of 10.
    castings->setFooter(QStringLiteral("idcontrat"), SummaryKind::Count);
    castings->setFooter(QStringLiteral("proratan"), SummaryKind::Sum);
    castings->setSort(QStringLiteral("idcontrat"));
    // A drop straight on this grid goes to dropContracts, whatever columns the rows have, and that
    // method does its own check. dropRows chooses by column instead, for rows dropped on the card.
    ui::installDropHandler(
        vCastings, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropContracts(rows); });

    vCoffrets->setSource(m_data->qCoffrets);
    // A member of the box set is stored as an idsupport and shown by its name and reference from
    // qluSUP. The box set itself is the release this card displays.
    vCoffrets->gridModel()->setLookup(QStringLiteral("idsupport"),
                                      new LookupList(m_data->qluSUP, QStringLiteral("idsupport"),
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
    navCoffrets->setDataset(m_data->qCoffrets);
    navCoffrets->setGrid(vCoffrets);
    navCoffrets->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                    GridNavigator::Cancel, GridNavigator::Refresh});
    ui::installDropHandler(vCoffrets, [this](const ui::DraggedRows &rows, const ui::DropContext &) {
        dropBoxSetReleases(rows);
    });

    VTitres->setSource(m_data->qTitresSupports);
    VTitres->setMultiSelect(true);
    auto *tracks = new GridColumnSetup(VTitres);
    tracks->setColumns(
        {Col{QStringLiteral("nom"), s("Titre")}, Col{QStringLiteral("interprete"), s("Interprète")},
         Col{QStringLiteral("version"), s("Version")}, Col{QStringLiteral("isrc"), s("ISRC")},
         Col{QStringLiteral("upc"), s("UPC")}, Col{QStringLiteral("nbcontrats"), s("Nb contrats")},
         Col{QStringLiteral("dealamont"), s("Deal amont")}});
    navTitres->setDataset(m_data->qTitresSupports);
    navTitres->setGrid(VTitres);
    // There is no Insert button here: tracks reach a release by dropping titles on the grid, which
    // links existing titles instead of typing new ones.
    navTitres->setVisibleButtons(
        {GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel, GridNavigator::Refresh});
    // Removing a track goes without a question.
    navTitres->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Delete && m_data->qTitresSupports->currentRow() >= 0) {
            m_data->qTitresSupports->remove();
            done = true;
        }
    });
    // Writes the row count under the grid, for instance "12 Titres". It is tied to reset,
    // insertion and removal, the events that change the number of rows; editing a cell does not
    // need it.
    auto countTracks = [this] {
        m_trackCount->setText(QString::number(m_data->qTitresSupports->rowCount()) +
                              QStringLiteral(" Titres"));
    };
    connect(m_data->qTitresSupports, &RowSource::sourceReset, this, countTracks);
    connect(m_data->qTitresSupports, &RowSource::rowsRemoved, this, countTracks);
    connect(m_data->qTitresSupports, &RowSource::rowsInserted, this, countTracks);
    // The card opened is that of the title in the clicked row, whichever column was hit, so the
    // row must carry idtitre although no column shows it.
    connect(VTitres, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idtitre"), m_data->qTitresSupports->value(row, QStringLiteral("idtitre")));
    });
    ui::installDropHandler(
        VTitres, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropTitles(rows); });

    vCodes->setSource(m_data->qCodes);
    (new GridColumnSetup(vCodes))
        ->setColumns({Col{QStringLiteral("codetype"), s("CodeType")}, Col{QStringLiteral("code"), s("Code")},
                      Col{QStringLiteral("provider"), s("Provider")},
                      Col{QStringLiteral("title"), s("Title")}, Col{QStringLiteral("artist"), s("Artist")}});
    navCodes->setDataset(m_data->qCodes);
    navCodes->setGrid(vCodes);
    navCodes->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                 GridNavigator::Cancel, GridNavigator::Refresh});

    VVentes->setSource(m_data->qVentes);
    // Read-only concerns typing in the cells. The navigator set up below still offers Delete and
    // Refresh for this dataset.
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
    navVentes->setDataset(m_data->qVentes);
    navVentes->setGrid(VVentes);
    navVentes->setVisibleButtons({GridNavigator::Delete, GridNavigator::Refresh});
    // The index of the added button is known only at run time, so it is captured by value and
    // compared in the handler. Clicks on the standard buttons do not match it and stay with the
    // navigator.
    const int chooser = navVentes->addCustomButton(s("Montrer/cacher les colonnes"));
    navVentes->setHandler([this, chooser](int index, bool &done) {
        if (index == chooser) {
            chooseSalesColumns();
            done = true;
        }
    });
    connect(VVentes, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idvente"), m_data->qVentes->value(row, QStringLiteral("idvente")));
    });

    vCoffretsLies->setSource(m_data->qCoffretsLies);
    vCoffretsLies->setReadOnly(true);
    // A linked box set is itself a release, so the value of idcoffret is passed as an idsupport
    // key and opens another release card.
    connect(vCoffretsLies, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idsupport"),
                   m_data->qCoffretsLies->value(row, QStringLiteral("idcoffret")));
    });
}

// The keys name the tabs from left to right: general, box set, tracks, codes, sales, linked box
// sets. Swapping two of them would swap the captions.
void TFFicheSupport::bindTexts()
{
    m_texts = new TranslatedTexts(this);
    translateCardTexts(m_texts, QStringLiteral("@TFFicheSupport."), this, LCOnglets,
                       {QStringLiteral("liGeneral"), QStringLiteral("liCoffret"), QStringLiteral("liTitres"),
                        QStringLiteral("liCodes"), QStringLiteral("liVentes"),
                        QStringLiteral("liCoffretsLies")});
}

// Without an open dataset and a current row the title stays as it was, so a card starts out as
// "Fiche support". A release named "Aurore" then gives "Support Aurore".
void TFFicheSupport::updateCaption()
{
    if (m_data->qSUP->isOpen() && m_data->qSUP->currentRow() >= 0)
        setWindowTitle(QStringLiteral("Support ") +
                       m_data->qSUP->fieldValue(QStringLiteral("nom")).toString());
}

// Attaching, detaching and recalculating need a stored release, so they are disabled while the key
// is zero or negative. It runs after loading and again on releaseStored, which lets a new release
// gain these tools after its first save without reopening the card. The two other tools are not
// switched here.
void TFFicheSupport::releaseActionsFollowKey()
{
    const bool withKey = releaseKey() > 0;
    for (QAction *a : {aRattacherContrat, aDetacherContrat, aRecalcParTitres})
        a->setEnabled(withKey);
}

void TFFicheSupport::afterReleaseLoaded()
{
    releaseActionsFollowKey();
    m_data->reloadDetails();
}

// Loads the heavier tabs when they are first shown, so opening the card does not wait for them.
// The tracks are read again at each visit, whereas codes, sales and linked box sets are opened
// once and then keep their rows. The general and box set tabs fall to the default case, since
// their data does not depend on the tab being chosen.
void TFFicheSupport::tabChosen(int index)
{
    runCardCommand([&] {
        switch (index) {
        case TabTitres:
            m_data->qTitresSupports->openOrRefresh();
            break;
        case TabCodes:
            if (!m_data->qCodes->isOpen())
                m_data->qCodes->open();
            break;
        case TabVentes:
            if (!m_data->qVentes->isOpen())
                m_data->qVentes->open();
            break;
        case TabCoffretsLies:
            if (!m_data->qCoffretsLies->isOpen())
                m_data->qCoffretsLies->open();
            break;
        default:
            break;
        }
    });
}

// Offers one checkable entry per column of the sales grid. The menu lives on the stack, which
// works because exec() blocks until it closes, and each toggle takes effect at once. The choice is
// written to the stored layout by closeEvent.
void TFFicheSupport::chooseSalesColumns()
{
    QMenu menu(this);
    ui::GridModel *model = VVentes->gridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->fieldName(c);
        QAction *a = menu.addAction(model->caption(c));
        a->setCheckable(true);
        a->setChecked(!VVentes->isColumnHidden(field));
        // Connected after setChecked, so that setting the initial tick does not already call the
        // slot. The flag is inverted: unticking sends shown = false, which hides the column. The
        // field name is captured by value because it ends with each pass of the loop.
        connect(a, &QAction::toggled, this,
                [this, field](bool shown) { VVentes->setColumnHidden(field, !shown); });
    }
    menu.exec(QCursor::pos());
}

// ---- saving and closing

void TFFicheSupport::saveAll()
{
    // Has no error handling of its own. Both callers, aSaveExecute and aValiderExecute, wrap it in
    // runCardCommand, and a new caller should do likewise.
    m_data->postEdits();
}

void TFFicheSupport::aSaveExecute()
{
    runCardCommand([this] { saveAll(); });
}

// The card closes when runCardCommand reports success. If saving fails it stays open with the
// input still there to be corrected.
void TFFicheSupport::aValiderExecute()
{
    if (runCardCommand([this] { saveAll(); }))
        close();
}

// The edits of the release and of the castings are cancelled before close(), so that closing does
// not find them pending.
void TFFicheSupport::aAnnulerExecute()
{
    m_data->qSUP->cancel();
    m_data->qCAST->cancel();
    close();
}

// The base class goes first because it may refuse the close, and a card that stays open should not
// store its layout yet. If the sales tab was never visited its dataset is not open, and the stored
// layout is left as it is. Valider and Annuler also come through here, since both call close().
void TFFicheSupport::closeEvent(QCloseEvent *event)
{
    RecordCard::closeEvent(event);
    if (event->isAccepted() && m_data->qVentes->isOpen())
        VVentes->saveLayout(kSalesLayoutKey);
}

// ---- castings

void TFFicheSupport::aRattacherContratExecute()
{
    runCardCommand([this] {
        m_data->qCAST->insert();
        // Must follow insert(), because it writes to the row that has just become current. The
        // user then picks the contract in the grid, and nothing is stored until that row is
        // posted.
        m_data->qCAST->setFieldValue(QStringLiteral("idsupport"), Variant(releaseKey()));
        vCastings->setFocus();
    });
}

// Removes the casting row that ties the release to the contract; the contract itself is not
// deleted. Any answer other than Yes leaves the row in place.
void TFFicheSupport::aDetacherContratExecute()
{
    if (m_data->qCAST->currentRow() < 0)
        return;
    if (userInteraction().ask(s("Voulez-vous détacher ce support du contrat ?"), Buttons::YesNo) !=
        Answer::Yes)
        return;
    runCardCommand([this] { m_data->qCAST->remove(); });
}

// Recalculates the castings in the database, announces it, then reloads the grid. If the
// recalculation throws, neither the signal nor the reload happens. Slots connected directly to
// castingsRebuilt run before this card's grid is up to date, so they should read the database and
// not qCAST.
void TFFicheSupport::rebuildCastings()
{
    RecalculCastings(*m_context.helpers, int(releaseKey()));
    emit castingsRebuilt();
    m_data->qCAST->openOrRefresh();
}

void TFFicheSupport::aRecalcParTitresExecute()
{
    runCardCommand([this] {
        // A casting still being edited is posted first, so that the recalculation sees it and the
        // reload that follows does not meet an open edit.
        if (m_data->qCAST->isEditing())
            m_data->qCAST->post();
        rebuildCastings();
    });
}

// Does nothing when no casting is selected, as there is then no idcontrat to open.
void TFFicheSupport::aOuvrirContratExecute()
{
    if (!m_data->qCAST->isOpen() || m_data->qCAST->currentRow() < 0)
        return;
    openCardOf(QStringLiteral("idcontrat"), m_data->qCAST->fieldValue(QStringLiteral("idcontrat")));
}

// The report is loaded through the connection by release key and not from the grid, so a casting
// edit that has not been posted is not in it.
void TFFicheSupport::aInfoCastingsExecute()
{
    runCardCommand(
        [this] { previewCastingsReport(loadCastingsReport(*m_context.connection, releaseKey()), this); });
}

bool TFFicheSupport::saveCastingsReportPdf(const QString &path)
{
    // Stays false if loading or writing breaks off before the assignment, so the caller can tell a
    // failed export from a finished one.
    bool written = false;
    runCardCommand([&] {
        written = writeCastingsReportPdf(loadCastingsReport(*m_context.connection, releaseKey()), path);
    });
    return written;
}

// ---- drops

bool TFFicheSupport::acceptsRows(const ui::DraggedRows &) const
{
    // Every kind of row is let in, and dropRows does the sorting. That way a wrong drop gets an
    // explanatory message instead of being refused silently.
    return true;
}

// The order of the tests decides when rows carry several keys. Titles that also have an idsupport
// column go to dropTitles, because idtitre is tested first; testing idsupport earlier would add
// their releases to the box set.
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

// Links the dropped titles to this release, then rebuilds the castings, which depend on its
// tracks, and reloads the track list. It checks the column itself because the grid's drop handler
// calls it directly, without going through dropRows.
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
    // One link row per title key. The names given here must equal the :idsupport and :idtitre
    // placeholders of the two statements below.
    for (qint64 idtitre : rows.keys(QStringLiteral("idtitre")))
        links.append({{QStringLiteral("idsupport"), Variant(idsupport)},
                      {QStringLiteral("idtitre"), Variant(idtitre)}});
    // Repainting is paused while the rows change. The returns inside the lambda leave just the
    // lambda, so the line that turns updates back on is still reached; a return placed between the
    // two outside it would leave the grid frozen.
    VTitres->setUpdatesEnabled(false);
    runCardCommand([&] {
        // The first statement looks for an existing link, the second adds one, and the lambda
        // words the message for a title that is already there. Its argument is the nom read by the
        // first statement: "Aube" gives "Le titre Aube est déjà présent sur ce support."
        const int inserted = linkDroppedRows(
            *m_context.connection,
            {QStringLiteral("SELECT nom FROM titresupport ts JOIN titres t ON t.idtitre=ts.idtitre "
                            "WHERE ts.idsupport=:idsupport AND ts.idtitre=:idtitre"),
             QStringLiteral("INSERT INTO titresupport (idsupport,idtitre) VALUES (:idsupport,:idtitre)"),
             [](const Variant &nom) {
                 return s("Le titre ") + nom.toString() + s(" est déjà présent sur ce support.");
             }},
            links);
        // When each dropped title was already linked nothing has changed, so the costly rebuild
        // and the reload are skipped.
        if (inserted == 0)
            return;
        try {
            rebuildCastings();
        } catch (const std::exception &e) {
            // The tracks stay linked; the castings wait for the next rebuild.
            userInteraction().showMessage(QString::fromUtf8(e.what()));
            return;
        }
        m_data->qTitresSupports->openOrRefresh();
    });
    VTitres->setUpdatesEnabled(true);
}

// Attaches the release to the dropped contracts by inserting castings rows. Unlike dropTitles it
// does not rebuild the castings: the rows it adds are the castings themselves, and reloading the
// grid is enough.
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
            links);
        // Reloads after at least one insertion; a drop of contracts that were all present already
        // leaves the grid as it is.
        if (inserted > 0)
            m_data->qCAST->openOrRefresh();
    });
    vCastings->setUpdatesEnabled(true);
}

// The release on this card plays the box set here: its key is passed as idcoffret and the dropped
// keys are its members. Rows without idsupport, or a card not saved yet, are ignored without a
// message. The reload does not depend on a count, unlike in the two other drops.
void TFFicheSupport::dropBoxSetReleases(const ui::DraggedRows &rows)
{
    const qint64 idcoffret = releaseKey();
    if (!rows.hasColumn(QStringLiteral("idsupport")) || idcoffret < 0)
        return;
    vCoffrets->setUpdatesEnabled(false);
    runCardCommand([&] {
        addReleasesToBoxSet(*m_context.connection, idcoffret, rows.keys(QStringLiteral("idsupport")));
        m_data->qCoffrets->openOrRefresh();
    });
    vCoffrets->setUpdatesEnabled(true);
}

} // namespace zelmo::entitylists
