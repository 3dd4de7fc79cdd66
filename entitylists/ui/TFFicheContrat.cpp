/*
 * Builds and runs the window that edits one contract, with its payees, sales channels,
 * equivalences, provisions, castings and titles. Editors on the pages are bound to fields of the
 * contract's own row, while the grids show linked rows from separate datasets held by `m_data`.
 * The constructor must create the datasets first, then the widgets, then the grid set-up, and only
 * then open the contract. Datasets behind the other tabs are opened when their tab is first
 * chosen. Rows dropped on the card are sorted by the key column they carry, written over the
 * connection, and the grids concerned are then read again.
 */
#include "entitylists/ui/TFFicheContrat.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/DisplayFormat.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/services/Castings.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/translation/TranslatedTexts.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/WaitCursor.h"
#include "entitylists/ContractCardData.h"
#include "entitylists/ContractLinks.h"
#include "entitylists/ui/CardPages.h"
#include "entitylists/ui/TitleShareColumn.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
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

namespace
{

// Resource group in which text() looks up this card's messages.
const QString kUnit = QStringLiteral("FicheContrat");
// Names both the contract's own key and the key matched in the list of parent contracts.
const QString kIdContrat = QStringLiteral("idcontrat");

// The literals hold French accents in UTF-8; reading them as Latin-1 would garble words such as
// "Généralités".
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Resource names are plain ASCII identifiers, so Latin-1 is enough here, unlike the captions that
// go through s().
QString text(const char *name)
{
    return resourceString(kUnit, QString::fromLatin1(name));
}

// Lets tabChosen() and the toolbar commands ask for a dataset without reading it twice: one that
// is already open is not touched, so coming back to a tab leaves its rows as they were.
void openIfClosed(Dataset *ds)
{
    if (!ds->isOpen())
        ds->open();
}

} // namespace

// The order of the steps matters. Editors and grids bind to datasets made by buildDatasets(),
// buildGrids() fills grids created by buildForm(), and bindTexts() needs the tabs in place.
// Closing questions also refer to the tab widget and the datasets.
TFFicheContrat::TFFicheContrat(const CardContext &context, qint64 AIdContrat, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheContrat"), AIdContrat, parent), m_context(context)
{
    setWindowTitle(QStringLiteral("Contrat"));
    buildDatasets();
    buildForm();
    buildGrids();
    buildChannelGrids();
    bindTexts();
    setMainDataset(m_data->qContrats, ENumero);
    registerCloseQuestions();

    // Opened last, because a state change of qContrats calls contractStateChanged(), which uses
    // the tabs, grids and buttons; they must exist by then.
    m_data->open(AIdContrat);
    LCOnglets->setCurrentIndex(TabGeneral);
    // Called directly so that the card starts in the right state whether or not opening emitted a
    // signal. It also gives BSave its first caption, as the button is created without one.
    contractStateChanged();
    updateCaption();
}

TFFicheContrat::~TFFicheContrat() = default;

// Callers below take a negative key to mean that there is no stored contract to link rows to, and
// do nothing.
qint64 TFFicheContrat::contractKey() const
{
    return m_data->contractKey();
}

// Creates the data side of the card and the connections that keep it in step with the contract.
// Nothing is opened here, since the widgets used by the connected slots do not exist yet.
void TFFicheContrat::buildDatasets()
{
    m_data = new ContractCardData(*m_context.connection, this);
    connect(m_data->qContrats, &Dataset::stateChanged, this, &TFFicheContrat::contractStateChanged);
    // The caption shows the current row's number, so it has to be worked out again both when a row
    // changes and when the whole source is reset.
    connect(m_data->qContrats, &RowSource::rowChanged, this, &TFFicheContrat::updateCaption);
    connect(m_data->qContrats, &RowSource::sourceReset, this, &TFFicheContrat::updateCaption);
    // The release's reference and performer come from a join: shown once
    // the casting is stored.
    m_data->qCast->afterPost = [this](Dataset &) {
        // The zero timer puts the refresh off until control returns to the event loop, so the
        // dataset is not reloaded from inside its own post. With `this` as context, the call is
        // dropped if the card is destroyed first. By then the dataset may be closed or in a new
        // edit, which a refresh would disturb, hence the test.
        QTimer::singleShot(0, this, [this] {
            if (m_data->qCast->isOpen() && !m_data->qCast->isEditing())
                runCardCommand([this] { m_data->qCast->refresh(); });
        });
    };

    // These lists come through the card's context instead of m_data. They must be fetched before
    // buildGrids(), which builds the category and equivalence lookups on them.
    m_releaseTypes = sharedLookup(m_context, QStringLiteral("qTypesSupports"), this);
    m_categories = sharedLookup(m_context, QStringLiteral("qCategoriesSupports"), this);
    m_distributorTypes = sharedLookup(m_context, QStringLiteral("qTypeDistributeur"), this);
    m_distributors = sharedLookup(m_context, QStringLiteral("qDistributeurs"), this);
}

// Gives each dataset its own question and a callback that selects the tab where its rows are
// edited, so the user can see what the question is about.
void TFFicheContrat::registerCloseQuestions()
{
    setCloseQuestions(CloseQuestions::PerPart);
    // Returns a new function for each tab. The inner lambda keeps its own copy of `tab`, because
    // it is called long after this method and its local variables are gone.
    auto show = [this](int tab) { return [this, tab] { LCOnglets->setCurrentIndex(tab); }; };
    addDataset(m_data->qContrats, text("Ask_SaveChangesToThisContract"), show(TabGeneral));
    addDataset(m_data->fCAN, text("Ask_SaveChangesToSalesChannels"), show(TabCanaux));
    addDataset(m_data->qCast, text("Ask_SaveChangesToCastings"), show(TabSupports));
    addDataset(m_data->fEQ, text("Ask_SaveChangesToEquivalences"), show(TabEquivalences));
    addDataset(m_data->qTitreContrat, text("Ask_SaveChangesToTitles"), show(TabTitres));
    addDataset(m_data->qLienContratCategorie, text("Ask_SaveChangesToComplements"), show(TabComplements));
    addDataset(m_data->qProvisions, text("Ask_SaveChangesToProvisions"), show(TabProvisions));
    // Payee links and tiers are edited on the general tab, so both questions lead there and not to
    // a tab of their own.
    addDataset(m_data->qLienContratBenef, s("Voulez-vous enregistrer ce lien contrat/bénéficiaire ?"),
               show(TabGeneral), false);
    addDataset(m_data->qPaliers, s("Voulez-vous enregistrer ces paliers ?"), show(TabGeneral), false);
}

// ---- the window

void TFFicheContrat::buildForm()
{
    // Tabs must be added in the order of the Tab constants, because those constants serve as tab
    // indexes throughout the class, and in the order of the names in bindTexts(). Swapping two
    // pages would make tabChosen() open the wrong dataset and would mix up the captions.
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    // The contract's name sits above the tabs, so it stays visible and editable whichever page is
    // shown.
    ENumero = namedLineEdit("ENumero", this);
    auto *lNumero = new QLabel(s("Nom du contrat"), this);
    lNumero->setObjectName(QStringLiteral("LENumero"));
    lNumero->setBuddy(ENumero);
    nameRow->addWidget(lNumero);
    nameRow->addWidget(ENumero, 1);
    main->addLayout(nameRow);

    LCOnglets = new QTabWidget(this);
    LCOnglets->setObjectName(QStringLiteral("LCOnglets"));
    main->addWidget(LCOnglets, 1);
    // Must exist before the pages are built: the build...Tab() methods bind their fields through
    // it, all to the contract's single row.
    m_editors = new ui::DataEditors(m_data->qContrats, this);
    m_editors->bindText(ENumero, QStringLiteral("numero"));

    LCOnglets->addTab(buildGeneralTab(), s("Généralités"));
    const GridPage channels = addGridPage(LCOnglets, s("Canaux de vente"), QStringLiteral("vCanaux"), true);
    vCanaux = channels.grid;
    navCanaux = channels.navigator;
    auto *newChannel = new QPushButton(s("Cliquez ici pour ajouter un canal de vente"), channels.page);
    newChannel->setObjectName(QStringLiteral("BNouveauCanal"));
    newChannel->setFlat(true);
    newChannel->setStyleSheet(QStringLiteral("text-align: left; color: gray;"));
    channels.layout->insertWidget(0, newChannel);
    // The button does not open fCAN itself. It can only be reached on the channels tab, and
    // tabChosen() opens the dataset when that tab is chosen.
    connect(newChannel, &QPushButton::clicked, this,
            [this] { runCardCommand([this] { m_data->fCAN->insert(); }); });
    LCOnglets->addTab(buildComplementsTab(), s("Compléments/Notes"));
    LCOnglets->addTab(buildCampaignsTab(), s("Campagnes pub."));
    LCOnglets->addTab(buildEquivalencesTab(), s("Equivalences"));
    const GridPage provisions = addGridPage(LCOnglets, s("Provisions"), QStringLiteral("vProvisions"), true);
    vProvisions = provisions.grid;
    navProvisions = provisions.navigator;

    // Laid out by hand because this page has a toolbar above its grid and no navigator; attaching
    // and detaching go through the two actions.
    auto *supports = new QWidget(LCOnglets);
    auto *supportsLayout = new QVBoxLayout(supports);
    auto *castTools = new QToolBar(supports);
    castTools->setObjectName(QStringLiteral("tbSupports"));
    aRattacherSupport = castTools->addAction(s("Rattacher"));
    aRattacherSupport->setObjectName(QStringLiteral("aRattacherSupport"));
    aRattacherSupport->setToolTip(s("Rattacher un nouveau support à ce contrat"));
    connect(aRattacherSupport, &QAction::triggered, this, &TFFicheContrat::aRattacherSupportExecute);
    aDetacherSupport = castTools->addAction(s("Détacher"));
    aDetacherSupport->setObjectName(QStringLiteral("aDetacherSupport"));
    aDetacherSupport->setToolTip(s("Détacher ce support de ce contrat"));
    connect(aDetacherSupport, &QAction::triggered, this, &TFFicheContrat::aDetacherSupportExecute);
    supportsLayout->addWidget(castTools);
    VSupports = new GridView(supports);
    VSupports->setObjectName(QStringLiteral("VSupports"));
    supportsLayout->addWidget(VSupports, 1);
    LCOnglets->addTab(supports, s("Supports"));

    const GridPage titles = addGridPage(LCOnglets, s("Titres"), QStringLiteral("vTitres"), true);
    vTitres = titles.grid;
    navTitres = titles.navigator;
    // Connected after the last tab is added. A QTabWidget emits currentChanged when its first tab
    // becomes current, and building the form should not run tabChosen().
    connect(LCOnglets, &QTabWidget::currentChanged, this, &TFFicheContrat::tabChosen);

    auto *foot = new QHBoxLayout;
    LIdContrat = new QLabel(this);
    LIdContrat->setObjectName(QStringLiteral("LIdContrat"));
    m_editors->bindLabel(LIdContrat, kIdContrat);
    // Its caption follows the contract's state (contractStateChanged), not
    // the translated captions.
    BSave = new QPushButton(this);
    BSave->setObjectName(QStringLiteral("BSave"));
    BOk = new QPushButton(s("Valider"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setDefault(true);
    Bannuler = new QPushButton(s("Annuler"), this);
    Bannuler->setObjectName(QStringLiteral("Bannuler"));
    foot->addWidget(LIdContrat);
    foot->addStretch(1);
    foot->addWidget(BSave);
    foot->addWidget(BOk);
    foot->addWidget(Bannuler);
    main->addLayout(foot);
    connect(BSave, &QPushButton::clicked, this, &TFFicheContrat::aSaveExecute);
    connect(BOk, &QPushButton::clicked, this, &TFFicheContrat::aValiderExecute);
    connect(Bannuler, &QPushButton::clicked, this, &TFFicheContrat::aAnnulerExecute);

    // Rows dropped anywhere on the card land alike.
    ui::installDropTarget(this, this);
}

// Fills the left side with fields of the contract's row and the right side with the tiers and
// payees, whose rows live in other datasets. Each small helper creates a named editor; `number`
// and `date` also bind it, while a combo is bound by the caller because its list, key and shown
// column differ from case to case.
QWidget *TFFicheContrat::buildGeneralTab()
{
    auto *general = new QWidget(LCOnglets);
    auto *layout = new QHBoxLayout(general);
    auto *left = new QVBoxLayout;
    auto *form = new QFormLayout;
    auto combo = [general](const char *name) {
        auto *c = new QComboBox(general);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto number = [this, general](const char *name, const char *field, const QString &mask) {
        QLineEdit *e = namedLineEdit(name, general);
        m_editors->bindNumber(e, QLatin1String(field), mask);
        return e;
    };
    auto date = [this, general](const char *name, const char *field) {
        QLineEdit *e = namedLineEdit(name, general);
        m_editors->bindDate(e, QLatin1String(field));
        return e;
    };
    const QString pct = DisplayFormat::Percents;
    // Used for the two SDRM contribution rates, which show three decimals where the other
    // percentages use the common mask.
    const QString pct3 = QStringLiteral("0.000 %");

    CBSociete = combo("CBSociete");
    m_editors->bindLookup(CBSociete, QStringLiteral("idsociete"), m_data->qSocietes,
                          QStringLiteral("idsociete"), QStringLiteral("nom"));
    form->addRow(s("Société"), CBSociete);
    ELettrage = namedLineEdit("ELettrage", general);
    // One character is all the field takes: either a grouping letter or the `*` that keeps the
    // contract out of cross-collateralisation.
    ELettrage->setMaxLength(1);
    ELettrage->setToolTip(s("Lettrage utilisé pour la cross-collatéralisation (indiquer * pour ne pas "
                            "cross-collatéraliser ce contrat)"));
    m_editors->bindText(ELettrage, QStringLiteral("lettrage"));
    form->addRow(s("X-collat."), ELettrage);
    CBActif = new QCheckBox(s("Actif"), general);
    CBActif->setObjectName(QStringLiteral("CBActif"));
    m_editors->bindCheck(CBActif, QStringLiteral("isactive"));
    form->addRow(QString(), CBActif);
    CBContratParent = combo("CBContratParent");
    // The contract stores idcontratparent, but the list is searched by its own key, idcontrat.
    // With idcontratparent = 12, the combo shows the numero of the row whose idcontrat is 12.
    m_editors->bindLookup(CBContratParent, QStringLiteral("idcontratparent"), m_data->qContratsParents,
                          kIdContrat, QStringLiteral("numero"));
    form->addRow(s("Contrat parent"), CBContratParent);
    CBArtiste = combo("CBArtiste");
    m_editors->bindLookup(CBArtiste, QStringLiteral("idad"), m_data->qArtists, QStringLiteral("idad"),
                          QStringLiteral("nom"));
    form->addRow(s("Artiste"), CBArtiste);
    QLineEdit *territoire = namedLineEdit("ETerritoire", general);
    m_editors->bindText(territoire, QStringLiteral("territoire"));
    form->addRow(s("Territoires"), territoire);
    auto *dates = new QHBoxLayout;
    dates->addWidget(date("EDateDebut", "datedebut"));
    dates->addWidget(new QLabel(s("Date fin"), general));
    dates->addWidget(date("EDateFin", "datefin"));
    form->addRow(s("Date début"), dates);
    CBNature = combo("CBNature");
    m_editors->bindLookup(CBNature, QStringLiteral("idnaturecontrat"), m_data->qNaturesContrats,
                          QStringLiteral("idnaturecontrat"), QStringLiteral("libelle"), 20);
    form->addRow(s("Nature"), CBNature);
    auto *payments = new QHBoxLayout;
    payments->addWidget(new QLabel(s("Début"), general));
    payments->addWidget(date("EDateDebutReversements", "datedebutreversements"));
    payments->addWidget(new QLabel(s("Fin"), general));
    payments->addWidget(date("EDateFinReversements", "datefinreversements"));
    form->addRow(s("Début/fin de reversements"), payments);
    LDerniereCloture = new QLabel(general);
    LDerniereCloture->setObjectName(QStringLiteral("LDerniereCloture"));
    // Bound to a label and not to an editor: the last closing date is shown here but cannot be
    // typed over.
    m_editors->bindLabel(LDerniereCloture, QStringLiteral("datedernierecloture"));
    form->addRow(s("Dernière clôture"), LDerniereCloture);
    left->addLayout(form);

    auto *decompte = new QGroupBox(s("Décompte"), general);
    decompte->setObjectName(QStringLiteral("GBDecompte"));
    auto *decompteForm = new QFormLayout(decompte);
    QLineEdit *base = number("EBaseRedevance", "baseredevance", pct);
    base->setToolTip(s("La proportion des ventes sur laquelle est payé l'artiste (pour les vieux contrats, "
                       "avant le BIEM).\nPour tous les contrats récents, la base est de 100%."));
    decompteForm->addRow(s("Base de redevance"), base);
    decompteForm->addRow(s("Abattement supp. courts"), number("EAbatSupCourts", "abatsupcourts", pct));
    decompteForm->addRow(s("Abattement compilation"), number("EAbatCompil", "abatcompil", pct));
    decompteForm->addRow(s("Quote part synchro"), number("EQpSynchro", "qpsynchro", pct));
    decompteForm->addRow(s("Taux cotisation SDRM France"),
                         number("ETauxSdrmFr", "tauxcotisationsdrmfr", pct3));
    decompteForm->addRow(s("Taux cotisation SDRM Étranger"),
                         number("ETauxSdrmEtr", "tauxcotisationsdrmetr", pct3));
    left->addWidget(decompte);

    auto *reserve = new QGroupBox(s("Réserve pour retours"), general);
    reserve->setObjectName(QStringLiteral("GBReserve"));
    auto *reserveForm = new QFormLayout(reserve);
    auto *months = new QSpinBox(reserve);
    months->setObjectName(QStringLiteral("SENbMois"));
    // QSpinBox holds only 0 to 99 by default and clamps the rest. Without this range a stored 120
    // would turn into 99 and a stored -1 into 0.
    months->setRange(-1, 999);
    m_editors->bindSpin(months, QStringLiteral("nbmoisreintegrationreserves"));
    reserveForm->addRow(s("Nb mois avant libération"), months);
    reserveForm->addRow(s("Supports longs"), number("EPctRetours", "pctretours", pct));
    reserveForm->addRow(s("Supports courts"), number("EPctRetoursCourts", "pctretourssupcourts", pct));
    QLineEdit *libelle = namedLineEdit("ELibelleProvisions", reserve);
    m_editors->bindText(libelle, QStringLiteral("libelleprovisions"));
    reserveForm->addRow(s("Libellé"), libelle);
    left->addWidget(reserve);
    left->addStretch(1);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(buildTiersGroup(general));
    auto *payees = new QGroupBox(s("Bénéficiaires"), general);
    payees->setObjectName(QStringLiteral("GBBeneficiaires"));
    auto *payeesLayout = new QVBoxLayout(payees);
    // Although this grid sits on the general tab, its rows need a stored contract, so
    // contractStateChanged() disables it separately while the contract is new.
    vBeneficiaires = new GridView(payees);
    vBeneficiaires->setObjectName(QStringLiteral("vBeneficiaires"));
    navBeneficiaires = new GridNavigator(payees);
    navBeneficiaires->setObjectName(QStringLiteral("navBeneficiaires"));
    payeesLayout->addWidget(vBeneficiaires, 1);
    payeesLayout->addWidget(navBeneficiaires);
    right->addWidget(payees, 1);
    layout->addLayout(right, 1);
    return general;
}

// The two halves are saved differently. The category abatements are rows of qLienContratCategorie,
// whereas the notes are a field of the contract row and are posted with it.
QWidget *TFFicheContrat::buildComplementsTab()
{
    auto *page = new QWidget(LCOnglets);
    auto *layout = new QVBoxLayout(page);
    auto *splitter = new QSplitter(Qt::Vertical, page);
    auto *categories = new QGroupBox(s("Abattements par catégories de supports"), splitter);
    categories->setObjectName(QStringLiteral("GBCategories"));
    auto *categoriesLayout = new QVBoxLayout(categories);
    vCategories = new GridView(categories);
    vCategories->setObjectName(QStringLiteral("vCategories"));
    navCategories = new GridNavigator(categories);
    navCategories->setObjectName(QStringLiteral("navCategories"));
    categoriesLayout->addWidget(vCategories, 1);
    categoriesLayout->addWidget(navCategories);
    auto *notes = new QGroupBox(s("Notes (jamais imprimées)"), splitter);
    notes->setObjectName(QStringLiteral("GBNotes"));
    auto *notesLayout = new QVBoxLayout(notes);
    MNotes = new QPlainTextEdit(notes);
    MNotes->setObjectName(QStringLiteral("MNotes"));
    // Not the same text as the memo on the campaigns page: this one is the field `notes`, the
    // other is `memocontrat`.
    m_editors->bindMemo(MNotes, QStringLiteral("notes"));
    notesLayout->addWidget(MNotes);
    splitter->addWidget(categories);
    splitter->addWidget(notes);
    layout->addWidget(splitter);
    return page;
}

// Lays out four campaign brackets, one per grid row. They are not linked rows but numbered columns
// of the contract itself, cp1... to cp4..., so the page needs no dataset of its own and the number
// of brackets is fixed by those columns.
QWidget *TFFicheContrat::buildCampaignsTab()
{
    auto *page = new QWidget(LCOnglets);
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    // The headings span the cells built below: columns 0 to 2 hold the minimum, "à" and the
    // maximum, column 3 the abatement, and columns 4 to 7 the quantity limit, "ou" and the
    // percentage limit. Adding a cell to a row means moving these spans too.
    grid->addWidget(new QLabel(s("Montant de la campagne"), page), 0, 0, 1, 3);
    grid->addWidget(new QLabel(s("Abattement"), page), 0, 3);
    grid->addWidget(new QLabel(s("Limites"), page), 0, 4, 1, 4);
    for (int n = 1; n <= 4; ++n) {
        // Builds the column name for the bracket: with n = 2, field("maxqte") gives cp2maxqte. The
        // widget names derive from it, so that spin box is called SEcp2maxqte.
        auto field = [n](const char *rest) {
            return QStringLiteral("cp%1%2").arg(n).arg(QLatin1String(rest));
        };
        auto number = [this, page, &field](const char *rest, const QString &mask) {
            auto *e = new QLineEdit(page);
            e->setObjectName(QStringLiteral("E") + field(rest));
            m_editors->bindNumber(e, field(rest), mask);
            return e;
        };
        grid->addWidget(number("montantmin", DisplayFormat::Euros), n, 0);
        grid->addWidget(new QLabel(s("à"), page), n, 1);
        grid->addWidget(number("montantmax", DisplayFormat::Euros), n, 2);
        grid->addWidget(number("abatpct", DisplayFormat::Percents), n, 3);
        auto *qte = new QSpinBox(page);
        qte->setObjectName(QStringLiteral("SE") + field("maxqte"));
        // The upper bound still fits a 32-bit int. With the default range of QSpinBox, a stored
        // quantity of 5000 would be clamped to 99.
        qte->setRange(-1, 999999999);
        m_editors->bindSpin(qte, field("maxqte"));
        grid->addWidget(new QLabel(s("Qté"), page), n, 4);
        grid->addWidget(qte, n, 5);
        grid->addWidget(new QLabel(s("ou"), page), n, 6);
        grid->addWidget(number("maxabatpct", DisplayFormat::Percents), n, 7);
        auto *tarif = new QCheckBox(s("Sur prix tarif"), page);
        tarif->setObjectName(QStringLiteral("CB") + field("maxabatpt"));
        m_editors->bindCheck(tarif, field("maxabatpt"));
        grid->addWidget(tarif, n, 8);
    }
    layout->addLayout(grid);
    auto *lMemo = new QLabel(s("Mémo contrat"), page);
    lMemo->setObjectName(QStringLiteral("LMMemoContrat"));
    layout->addWidget(lMemo);
    MMemoContrat = new QPlainTextEdit(page);
    MMemoContrat->setObjectName(QStringLiteral("MMemoContrat"));
    m_editors->bindMemo(MMemoContrat, QStringLiteral("memocontrat"));
    layout->addWidget(MMemoContrat, 1);
    return page;
}

// Combines two general coefficients, stored in the contract's row, with a grid of coefficients by
// release type, stored in fEQ. Following the label on the page, a coefficient of 10 means that ten
// units count as one CD.
QWidget *TFFicheContrat::buildEquivalencesTab()
{
    auto *page = new QWidget(LCOnglets);
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    QLineEdit *perTitle = namedLineEdit("EEquivTitre", page);
    m_editors->bindNumber(perTitle, QStringLiteral("equivtitre"), QStringLiteral("0.00"));
    form->addRow(s("Coefficient pour les ventes au titre par titre"), perTitle);
    QLineEdit *stream = namedLineEdit("EEquivStream", page);
    // This mask groups thousands and keeps one decimal, whereas the title coefficient above shows
    // two decimals without grouping.
    m_editors->bindNumber(stream, QStringLiteral("equivstream"), QStringLiteral("# ##0.0"));
    form->addRow(s("Coefficient pour les streams"), stream);
    layout->addLayout(form);
    layout->addWidget(new QLabel(s("Les coefficients indiquent combien d'unités représentent 1 CD"), page));
    auto *tools = new QToolBar(page);
    tools->setObjectName(QStringLiteral("tbEquivalences"));
    aAjouterEquivalence = tools->addAction(s("Ajouter"));
    aAjouterEquivalence->setObjectName(QStringLiteral("aAjouterEquivalence"));
    aAjouterEquivalence->setToolTip(s("Ajouter une équivalence pour ce contrat"));
    connect(aAjouterEquivalence, &QAction::triggered, this, &TFFicheContrat::aAjouterEquivalenceExecute);
    aSupprimerEquivalence = tools->addAction(s("Supprimer"));
    aSupprimerEquivalence->setObjectName(QStringLiteral("aSupprimerEquivalence"));
    aSupprimerEquivalence->setToolTip(s("Supprimer cette équivalence"));
    connect(aSupprimerEquivalence, &QAction::triggered, this, &TFFicheContrat::aSupprimerEquivalenceExecute);
    layout->addWidget(tools);
    vEquivalences = new GridView(page);
    vEquivalences->setObjectName(QStringLiteral("vEquivalences"));
    layout->addWidget(vEquivalences, 1);
    return page;
}

// Connects the grids to their datasets and sets their columns, lookups, footers and commands.
// Datasets may still be closed at this point; rows appear once they are opened. The grid of sales
// channels is not handled here.
void TFFicheContrat::buildGrids()
{
    // With this set, turning the wheel over an open cell editor does not alter its value unless
    // Ctrl is held, so scrolling through a grid cannot change a share by accident.
    for (GridView *g : {vBeneficiaires, vCategories, vEquivalences, vProvisions, VSupports, vTitres})
        g->setEditorWheelNeedsCtrl(true);

    // Payees and their shares; a link without both shares shows in the error style.
    vBeneficiaires->setSource(m_data->qLienContratBenef);
    vBeneficiaires->setMultiSelect(true);
    ui::GridModel *payees = vBeneficiaires->gridModel();
    // The link row stores only idbeneficiaire; the lookup turns it into the payee's name and
    // offers the two name columns when choosing one.
    payees->setLookup(QStringLiteral("idbeneficiaire"),
                      new LookupList(m_data->qBeneficiaires, QStringLiteral("idbeneficiaire"),
                                     {QStringLiteral("nom"), QStringLiteral("nomad")}, this));
    payees->setLookupMatchesAnywhere(QStringLiteral("idbeneficiaire"), true);
    payees->setDisplayFormat(QStringLiteral("proratan"), QStringLiteral(",0.00"));
    payees->setDisplayFormat(QStringLiteral("proratad"), QStringLiteral(",0.00"));
    // One missing share is enough: a numerator of 1 with an empty denominator gives the error
    // style. The column argument is ignored, so the cells of the row are styled alike.
    payees->setStyleRule([this](int row, int) {
        const bool missing =
            m_data->qLienContratBenef->value(row, QStringLiteral("proratan")).isEmptyOrNull() ||
            m_data->qLienContratBenef->value(row, QStringLiteral("proratad")).isEmptyOrNull();
        return missing ? ui::TextStyle::GridError : ui::TextStyle::None;
    });
    auto *payeeColumns = new GridColumnSetup(vBeneficiaires);
    payeeColumns->setColumns({Col{QStringLiteral("idbeneficiaire"), s("Bénéficiaire"), 300},
                              Col{QStringLiteral("proratan"), s("Prorata N")},
                              Col{QStringLiteral("proratad"), s("Prorata D")}});
    // The footers add up each column by itself and do not add fractions. Two payees at 1/2 each
    // show 2 under the numerators and 4 under the denominators.
    payeeColumns->setFooter(QStringLiteral("proratan"), SummaryKind::Sum);
    payeeColumns->setFooter(QStringLiteral("proratad"), SummaryKind::Sum);
    navBeneficiaires->setDataset(m_data->qLienContratBenef);
    navBeneficiaires->setGrid(vBeneficiaires);
    navBeneficiaires->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                         GridNavigator::Cancel, GridNavigator::Refresh});
    // The index returned for the new button is kept, as the handler below has no other way to
    // recognise it.
    bEqualShares = navBeneficiaires->addCustomButton(s("Répartir à parts égales entre les bénéficiaires"));
    // Setting `done` tells the navigator that the click has been dealt with; for the other buttons
    // it stays as it was and the navigator acts by itself. Refresh is taken over because it must
    // also re-read the list of payees, so that names added elsewhere can be chosen.
    navBeneficiaires->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Refresh) {
            done = true;
            runCardCommand([this] {
                m_data->qLienContratBenef->openOrRefresh();
                m_data->qBeneficiaires->openOrRefresh();
            });
        } else if (index == bEqualShares) {
            done = true;
            aEqualSharesExecute();
        }
    });

    // Abatements by release category: removed without a question.
    vCategories->setSource(m_data->qLienContratCategorie);
    // The key is spelled differently on the two sides: idcategoriesupport in the link row,
    // id_categoriesupport in the shared list. Using one spelling for both would leave the names
    // unresolved.
    vCategories->gridModel()->setLookup(QStringLiteral("idcategoriesupport"),
                                        new LookupList(m_categories, QStringLiteral("id_categoriesupport"),
                                                       {QStringLiteral("libelle")}, this));
    vCategories->gridModel()->setLookup(QStringLiteral("idtypedistributeur"),
                                        new LookupList(m_distributorTypes,
                                                       QStringLiteral("idtypedistributeur"),
                                                       {QStringLiteral("libelle")}, this));
    vCategories->gridModel()->setDisplayFormat(QStringLiteral("abattement"), QStringLiteral("0.00%"));
    (new GridColumnSetup(vCategories))
        ->setColumns({Col{QStringLiteral("idcategoriesupport"), s("Catégorie de support"), 180},
                      Col{QStringLiteral("idtypedistributeur"), s("Type distributeur"), 160},
                      Col{QStringLiteral("abattement"), s("Abattement")}});
    navCategories->setDataset(m_data->qLienContratCategorie);
    navCategories->setGrid(vCategories);
    navCategories->setVisibleButtons(
        {GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel});
    // Steps in only for Delete with a current row, and removes that row directly. With no current
    // row, `done` is left alone and the navigator keeps its own handling.
    navCategories->setHandler([this](int index, bool &done) {
        if (index == GridNavigator::Delete && m_data->qLienContratCategorie->currentRow() >= 0) {
            done = true;
            runCardCommand([this] { m_data->qLienContratCategorie->remove(); });
        }
    });

    // There is no navigator for this grid; rows are added and removed by the toolbar actions
    // aAjouterEquivalence and aSupprimerEquivalence.
    vEquivalences->setSource(m_data->fEQ);
    vEquivalences->gridModel()->setLookup(
        QStringLiteral("idtypesupport"),
        new LookupList(m_releaseTypes, QStringLiteral("idtypesupport"), {QStringLiteral("nom")}, this));
    // Decimals appear only when needed, two at most: a coefficient of 10 shows as a whole number,
    // while one and a half shows a single decimal.
    vEquivalences->gridModel()->setDisplayFormat(QStringLiteral("coeff"), QStringLiteral("0.##"));
    (new GridColumnSetup(vEquivalences))
        ->setColumns({Col{QStringLiteral("idtypesupport"), s("Type de support"), 180},
                      Col{QStringLiteral("coeff"), s("Coefficient")}});

    vProvisions->setSource(m_data->qProvisions);
    vProvisions->gridModel()->setDisplayFormat(QStringLiteral("montant"), DisplayFormat::Euros);
    (new GridColumnSetup(vProvisions))
        ->setColumns({Col{QStringLiteral("datecloture"), s("Date constitution")},
                      Col{QStringLiteral("dateliberation"), s("Date libération")},
                      Col{QStringLiteral("montant"), s("Montant")}});
    navProvisions->setDataset(m_data->qProvisions);
    navProvisions->setGrid(vProvisions);
    navProvisions->setVisibleButtons(
        {GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel});

    // Castings: the release chosen by name; its reference, performer and
    // counts are shown only.
    VSupports->setSource(m_data->qCast);
    ui::GridModel *castings = VSupports->gridModel();
    // Only the key is stored in the casting. The reference, project and release type are listed
    // beside the name, which helps to tell releases with the same name apart.
    castings->setLookup(QStringLiteral("idsupport"),
                        new LookupList(m_data->qSup, QStringLiteral("idsupport"),
                                       {QStringLiteral("nom"), QStringLiteral("ref"),
                                        QStringLiteral("nomprojet"), QStringLiteral("typesupport")},
                                       this));
    castings->setDisplayFormat(QStringLiteral("proratan"), QStringLiteral("##0.00"));
    castings->setDisplayFormat(QStringLiteral("proratad"), QStringLiteral("##0.00"));
    (new GridColumnSetup(VSupports))
        ->setColumns({Col{QStringLiteral("idsupport"), s("Support"), 260},
                      Col{QStringLiteral("ref"), s("Réf")},
                      Col{QStringLiteral("interprete"), s("Interprète")},
                      Col{QStringLiteral("proratan"), s("Prorata Numérateur")},
                      Col{QStringLiteral("proratad"), s("Prorata Dénominateur")},
                      Col{QStringLiteral("nbtitres"), s("Nb titres total")},
                      Col{QStringLiteral("nbtitresrattaches"), s("Nb titres rattachés")},
                      Col{QStringLiteral("iscompil"), s("Compil ?")}});
    // The key is read from the row that was clicked. A row whose release is not chosen yet, or
    // whose key is below 1, opens nothing.
    connect(VSupports, &GridView::cellDoubleClicked, this, [this](int row, int) {
        const Variant idsupport = m_data->qCast->value(row, QStringLiteral("idsupport"));
        if (!idsupport.isEmptyOrNull() && idsupport.toInt64() >= 1)
            openCardOf(QStringLiteral("idsupport"), idsupport);
    });

    // Titles with their ratio; a double click opens the title's card.
    vTitres->setSource(m_data->qTitreContrat);
    vTitres->setMultiSelect(true);
    vTitres->gridModel()->setLookup(
        QStringLiteral("idtitre"),
        new LookupList(m_data->qTitres, QStringLiteral("idtitre"), {QStringLiteral("nom")}, this));
    vTitres->gridModel()->setDisplayFormat(QStringLiteral("ratio"), DisplayFormat::Percents);
    auto *titleColumns = new GridColumnSetup(vTitres);
    titleColumns->setColumns(
        {Col{QStringLiteral("idtitre"), s("Titres"), 220}, Col{QStringLiteral("interprete"), s("Interprète")},
         Col{QStringLiteral("version"), s("Version")}, Col{QStringLiteral("isrc"), s("ISRC")},
         Col{QStringLiteral("ratio"), s("Ratio (%)")}});
    titleColumns->setFooter(QStringLiteral("ratio"), SummaryKind::Sum);
    showTitleSharesAsPaid(*vTitres, QStringLiteral("ratio"));
    titleColumns->setSort(QStringLiteral("idtitre"));
    navTitres->setDataset(m_data->qTitreContrat);
    navTitres->setGrid(vTitres);
    // Insert is left out: this card links titles through dropTitles(), which takes rows dragged
    // onto it.
    navTitres->setVisibleButtons(
        {GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel, GridNavigator::Refresh});
    bFullRatio = navTitres->addCustomButton(s("Attribuer 100% à tous les titres dont le ratio est vide"));
    // Only the custom button is handled here. Refresh is left to the navigator, unlike in the
    // payees grid, where a second dataset has to be read too.
    navTitres->setHandler([this](int index, bool &done) {
        if (index == bFullRatio) {
            done = true;
            aFullRatioExecute();
        }
    });
    // Double clicks in the ratio column do not open the title's card, so that the cell can be
    // clicked and edited in place. The field name is compared without regard to case.
    connect(vTitres, &GridView::cellDoubleClicked, this, [this](int row, int column) {
        if (vTitres->gridModel()->fieldName(column).compare(QStringLiteral("ratio"), Qt::CaseInsensitive) !=
            0)
            openCardOf(QStringLiteral("idtitre"),
                       m_data->qTitreContrat->value(row, QStringLiteral("idtitre")));
    });

    // These grids pass their rows to the same dropRows() as the rest of the card. The kind of row
    // decides, not the place: payees dropped on the titles grid still become payee links.
    for (QWidget *w : {static_cast<QWidget *>(vBeneficiaires), static_cast<QWidget *>(VSupports),
                       static_cast<QWidget *>(vTitres)})
        installCardDrops(w);
}

// Installs two callbacks on the widget: the first carries out the drop with the keys held at that
// moment, the second tells whether the rows can be taken at all, using acceptsRows().
void TFFicheContrat::installCardDrops(QWidget *widget)
{
    ui::installDropHandler(
        widget,
        [this](const ui::DraggedRows &rows, const ui::DropContext &context) {
            dropRows(rows, context.modifiers);
        },
        [this](const ui::DraggedRows &rows, const ui::DropContext &) { return acceptsRows(rows); });
}

// The names in the list stand for the tabs by position, first name for first tab, so a new tab
// needs its name inserted at the same place.
void TFFicheContrat::bindTexts()
{
    m_texts = new TranslatedTexts(this);
    translateCardTexts(m_texts, QStringLiteral("@TFFicheContrat."), this, LCOnglets,
                       {QStringLiteral("liGeneral"), QStringLiteral("liCanaux"),
                        QStringLiteral("liComplements"), QStringLiteral("liCampagnes"),
                        QStringLiteral("liEquivalences"), QStringLiteral("liProvisions"),
                        QStringLiteral("liSupports"), QStringLiteral("liTitres")});
}

// Follows the contract's number: numero "A12" gives the title "Contrat A12". With no open row or
// an empty number the title is left as it is, which for a new contract is the plain word set by
// the constructor.
void TFFicheContrat::updateCaption()
{
    if (m_data->qContrats->isOpen() && m_data->qContrats->currentRow() >= 0 &&
        !m_data->qContrats->fieldValue(QStringLiteral("numero")).isEmptyOrNull())
        setWindowTitle(QStringLiteral("Contrat ") +
                       m_data->qContrats->fieldValue(QStringLiteral("numero")).toString());
}

// While the contract is new only its general tab can be used.
void TFFicheContrat::contractStateChanged()
{
    // The other tabs show rows that refer to the contract by its key. Until the contract has been
    // stored there is nothing for them to refer to, so they are closed off and come back as soon
    // as the state is no longer Insert.
    const bool inserting = m_data->qContrats->state() == DatasetState::Insert;
    for (int tab = TabGeneral + 1; tab < LCOnglets->count(); ++tab)
        LCOnglets->setTabEnabled(tab, !inserting);
    // Payees and tiers are on the general tab, which stays usable, so the loop above does not
    // cover them and they are disabled one by one.
    vBeneficiaires->setEnabled(!inserting);
    navBeneficiaires->setEnabled(!inserting);
    vPaliers->setEnabled(!inserting);
    navPaliers->setEnabled(!inserting);
    // The tier table would otherwise start a tier of its own.
    for (QLineEdit *rate : std::as_const(ETauxPaliers))
        rate->setEnabled(!inserting);
    for (QSpinBox *limit : std::as_const(SELimitesPaliers))
        limit->setEnabled(!inserting);
    // While inserting, the button creates the contract; afterwards it saves without closing. Both
    // captions come from the common resource group and not from this card's own.
    BSave->setText(
        inserting ? resourceString(QStringLiteral("GlobalResourceStrings"), QStringLiteral("button_create"))
                  : resourceString(QStringLiteral("GlobalResourceStrings"),
                                   QStringLiteral("button_SaveWithoutClosing")));
}

// Does two things when a tab is chosen: sends the user back if the contract is still new, and
// otherwise opens the datasets that the page needs. Opening them here keeps the card from reading
// all its linked rows at the start.
void TFFicheContrat::tabChosen(int index)
{
    // Backs up the disabled tabs set by contractStateChanged(), for a tab that becomes current by
    // some other way than a click.
    if (index != TabGeneral && m_data->qContrats->state() == DatasetState::Insert) {
        // Going back to the former tab would itself emit currentChanged and enter this method
        // again; the blocker prevents that until the method returns.
        QSignalBlocker quiet(LCOnglets);
        LCOnglets->setCurrentIndex(m_lastTab);
        userInteraction().showMessage(text("Err_YouMustFirstSaveTheContract"));
        return;
    }
    // Recorded only once the tab has been accepted, so m_lastTab is the page to return to after a
    // refusal.
    m_lastTab = index;
    ui::WaitCursor wait;
    runCardCommand([&] {
        switch (index) {
        case TabCanaux:
            // Lists that supply names are opened before the rows that use them, here and for the
            // releases and titles below, so the grid can resolve its keys when its rows arrive.
            openIfClosed(m_data->qBasePrix);
            openIfClosed(m_data->qPays);
            // Tested by hand instead of through openIfClosed(), because the scroll bar must be
            // reset only on first opening. On later visits the grid keeps the position the user
            // left.
            if (!m_data->fCAN->isOpen()) {
                m_data->fCAN->open();
                // The grid starts on its first columns, whatever cell holds the focus.
                vCanaux->view()->horizontalScrollBar()->setValue(0);
            }
            break;
        case TabSupports:
            openIfClosed(m_data->qSup);
            openIfClosed(m_data->qCast);
            break;
        case TabEquivalences:
            openIfClosed(m_data->fEQ);
            break;
        case TabTitres:
            openIfClosed(m_data->qTitres);
            openIfClosed(m_data->qTitreContrat);
            break;
        case TabComplements:
            // Only the links are opened here, as both lookups of this grid use the shared lists
            // fetched in buildDatasets().
            openIfClosed(m_data->qLienContratCategorie);
            break;
        case TabProvisions:
            openIfClosed(m_data->qProvisions);
            break;
        // The general and campaigns pages have no case of their own: their fields belong to the
        // contract's row, which the constructor has already opened.
        default:
            break;
        }
    });
}

// ---- saving and closing

void TFFicheContrat::saveAll()
{
    // Common step of aSaveExecute() and aValiderExecute(); it posts the pending edits through
    // m_data and leaves the handling of a failure to the runCardCommand() around it.
    m_data->postEdits();
}

// Saves and leaves the card open, so the result does not matter here. After a new contract is
// stored, the change of state unlocks the other tabs.
void TFFicheContrat::aSaveExecute()
{
    runCardCommand([this] { saveAll(); });
}

void TFFicheContrat::aValiderExecute()
{
    // The card closes only if saving succeeded. After a failure it stays open, so that the user
    // can correct the entry and does not lose it.
    if (runCardCommand([this] { saveAll(); }))
        close();
}

void TFFicheContrat::aAnnulerExecute()
{
    // Edits are dropped before closing; otherwise close() would find them pending and could ask
    // the questions set up in registerCloseQuestions().
    m_data->cancelEdits();
    close();
}

// ---- grid commands

void TFFicheContrat::aEqualSharesExecute()
{
    // Without a stored contract there are no links to share between.
    if (contractKey() < 0)
        return;
    runCardCommand([this] {
        // A link still being edited is posted first. The sharing works on the database and not on
        // the grid's rows, so an unposted payee would not be counted.
        if (m_data->qLienContratBenef->isEditing())
            m_data->qLienContratBenef->post();
        shareContractEqually(*m_context.connection, contractKey());
        // The shares were written past the dataset, so the grid would go on showing the old ones
        // without this.
        m_data->qLienContratBenef->openOrRefresh();
    });
}

// Follows the same course as aEqualSharesExecute(): post the pending edit, write through the
// connection, then read the grid again. Posting first matters because a ratio typed but not yet
// stored would still count as empty in the database.
void TFFicheContrat::aFullRatioExecute()
{
    if (contractKey() < 0)
        return;
    runCardCommand([this] {
        if (m_data->qTitreContrat->isEditing())
            m_data->qTitreContrat->post();
        giveFullRatioToEmptyTitles(*m_context.connection, contractKey());
        m_data->qTitreContrat->openOrRefresh();
    });
}

// Starts an empty equivalence row and moves the focus to the grid, where the user picks the
// release type and types the coefficient. Nothing is stored until the row is posted.
void TFFicheContrat::aAjouterEquivalenceExecute()
{
    runCardCommand([this] {
        openIfClosed(m_data->fEQ);
        m_data->fEQ->insert();
        vEquivalences->setFocus();
    });
}

// Needs an open dataset with a current row. Anything but a clear Yes leaves the equivalence in
// place.
void TFFicheContrat::aSupprimerEquivalenceExecute()
{
    if (!m_data->fEQ->isOpen() || m_data->fEQ->currentRow() < 0)
        return;
    if (userInteraction().ask(text("Ask_DeleteThisEquivalence"), Buttons::YesNo) != Answer::Yes)
        return;
    runCardCommand([this] { m_data->fEQ->remove(); });
}

// Starts an empty casting in which the user chooses the release by name, whereas dropReleases()
// links releases that are already chosen. The list of releases is opened first so that there are
// names to choose from.
void TFFicheContrat::aRattacherSupportExecute()
{
    runCardCommand([this] {
        openIfClosed(m_data->qSup);
        openIfClosed(m_data->qCast);
        m_data->qCast->insert();
        VSupports->setFocus();
    });
}

// Removes the casting row that links the release to this contract; the release's own row is not
// the one being deleted.
void TFFicheContrat::aDetacherSupportExecute()
{
    if (!m_data->qCast->isOpen() || m_data->qCast->currentRow() < 0)
        return;
    if (userInteraction().ask(text("Ask_DetachThisRelease"), Buttons::YesNo) != Answer::Yes)
        return;
    runCardCommand([this] { m_data->qCast->remove(); });
}

// ---- drops

bool TFFicheContrat::acceptsRows(const ui::DraggedRows &rows) const
{
    // A contract still being inserted has no key that a link could refer to, so nothing can be
    // dropped on it.
    if (m_data->qContrats->state() == DatasetState::Insert || contractKey() < 0)
        return false;
    // Rows are welcome if they carry at least one of the four keys that dropRows() can handle. The
    // two lists must name the same keys, or the card would accept rows and then do nothing with
    // them.
    return !rows.firstColumnOf({QStringLiteral("idbeneficiaire"), QStringLiteral("idcanalvente"),
                                QStringLiteral("idtitre"), QStringLiteral("idsupport")})
                .isEmpty();
}

void TFFicheContrat::dropRows(const ui::DraggedRows &rows)
{
    // From the main window's tab: no key is known to be held.
    dropRows(rows, Qt::NoModifier);
}

void TFFicheContrat::dropRows(const ui::DraggedRows &rows, Qt::KeyboardModifiers modifiers)
{
    // Tested again because the overload without modifiers can bring rows here without passing
    // through acceptsRows().
    if (m_data->qContrats->state() == DatasetState::Insert || contractKey() < 0)
        return;
    // A single kind is chosen for the whole drop. Rows that carry several of these keys are
    // therefore linked once, and rows with none of them are ignored. The held keys are passed on
    // for sales channels only.
    const QString kind = rows.firstColumnOf({QStringLiteral("idsupport"), QStringLiteral("idbeneficiaire"),
                                             QStringLiteral("idcanalvente"), QStringLiteral("idtitre")});
    if (kind == QLatin1String("idsupport"))
        dropReleases(rows);
    else if (kind == QLatin1String("idbeneficiaire"))
        dropPayees(rows);
    else if (kind == QLatin1String("idcanalvente"))
        dropChannels(rows, modifiers);
    else if (kind == QLatin1String("idtitre"))
        dropTitles(rows);
}

// Casts the dropped releases on this contract. The grid's painting is suspended during the work
// and resumed after the command, outside the lambda.
void TFFicheContrat::dropReleases(const ui::DraggedRows &rows)
{
    VSupports->setUpdatesEnabled(false);
    runCardCommand([&] {
        const int inserted = castReleasesOnContract(
            *m_context.connection, contractKey(), rows.keys(QStringLiteral("idsupport")), userInteraction());
        // Nothing is read again if no casting was added. A closed dataset is left closed, since
        // tabChosen() reads the new rows when the castings tab is first shown.
        if (inserted > 0 && m_data->qCast->isOpen())
            m_data->qCast->refresh();
    });
    VSupports->setUpdatesEnabled(true);
}

// Links the dropped payees to this contract. The grid is on the general tab and has no tab choice
// to open it later, so openOrRefresh() is used where dropReleases() can leave a closed dataset
// alone.
void TFFicheContrat::dropPayees(const ui::DraggedRows &rows)
{
    vBeneficiaires->setUpdatesEnabled(false);
    runCardCommand([&] {
        const int inserted =
            linkPayeesToContract(*m_context.connection, contractKey(),
                                 rows.keys(QStringLiteral("idbeneficiaire")), userInteraction());
        if (inserted > 0)
            m_data->qLienContratBenef->openOrRefresh();
    });
    vBeneficiaires->setUpdatesEnabled(true);
}

// Gathers the dropped titles, links them, and has the castings recalculated. Rows without a title
// key are skipped: keys 5, empty and 9 give two titles.
void TFFicheContrat::dropTitles(const ui::DraggedRows &rows)
{
    // The ratio is taken over only when the dragged rows have that column. Otherwise the titles
    // are passed with a null ratio, the case aFullRatioExecute() can fill in later.
    const bool withRatio = rows.hasColumn(QStringLiteral("ratio"));
    QVector<DroppedTitle> titles;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const Variant idtitre = rows.value(r, QStringLiteral("idtitre"));
        if (idtitre.isEmptyOrNull())
            continue;
        titles.append(
            {idtitre.toInt64(), withRatio ? rows.value(r, QStringLiteral("ratio")) : Variant::null()});
    }
    vTitres->setUpdatesEnabled(false);
    runCardCommand([&] {
        const int inserted =
            linkTitlesToContract(*m_context.connection, contractKey(), titles, userInteraction());
        // With no new link the castings need no recalculation. The return leaves only the lambda,
        // so painting is still switched on again below.
        if (inserted == 0)
            return;
        // The links have already been made, so a failing recalculation is caught and shown here
        // instead of making the whole command count as failed.
        try {
            RecalculCastings(*m_context.helpers);
        } catch (const std::exception &e) {
            // The titles stay linked; the castings wait for the next rebuild.
            userInteraction().showMessage(QString::fromUtf8(e.what()));
            return;
        }
        // Both grids may have changed, the titles by the new links and the castings by the
        // recalculation. Those still closed are read when their tab is first opened.
        if (m_data->qTitreContrat->isOpen())
            m_data->qTitreContrat->refresh();
        if (m_data->qCast->isOpen())
            m_data->qCast->refresh();
    });
    // Placed after the command and not at its end, so that the early returns inside the lambda
    // cannot leave the grid frozen.
    vTitres->setUpdatesEnabled(true);
}

} // namespace zelmo::entitylists
