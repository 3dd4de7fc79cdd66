/*
 * Runs the card of one title: a form bound to the title row, plus grids for its contracts, sales,
 * codes and releases. The constructor builds the datasets, then the widgets bound to them, then
 * opens the data, and signals from the title's dataset keep the caption and the contracts grid in
 * step with the row. Saving goes through the title's datasets, whereas contracts and releases
 * dropped on the card are written to their link tables at once, after which the grid concerned is
 * read again. Those links need the title's key, so a title without one must be saved before
 * anything can be attached. Commands that touch the database run inside runCardCommand, whose
 * result decides whether the card may close.
 */
#include "entitylists/ui/TFFicheTitre.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/translation/TranslatedTexts.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/DroppedLinks.h"
#include "entitylists/RecordCodeStep.h"
#include "entitylists/TitleCardData.h"
#include "entitylists/TitleShare.h"
#include "entitylists/ui/CardPages.h"
#include "entitylists/ui/TitleShareColumn.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::entitylists
{

using ui::GridColumnSetup;
using ui::GridNavigator;
using ui::GridView;

namespace
{

// Unit name handed to resourceString with each key that text() looks up, so the message names
// below are relative to it.
const QString kUnit = QStringLiteral("FicheTitre");

QString text(const char *name)
{
    return resourceString(kUnit, QString::fromLatin1(name));
}

} // namespace

// The order of the build steps matters. buildForm binds editors to m_data and m_projects, which
// buildDatasets creates; buildGrids fills grids that buildForm creates; and setMainDataset needs
// ENom to exist. The plain window title set first stays until updateCaption finds a current row.
TFFicheTitre::TFFicheTitre(const CardContext &context, qint64 AIdTitre, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheTitre"), AIdTitre, parent), m_context(context)
{
    setWindowTitle(QStringLiteral("Fiche titre"));
    buildDatasets();
    buildForm();
    buildGrids();
    bindTexts();
    setMainDataset(m_data->qTitres, ENom);
    // Each registration pairs a dataset with the question to ask about its unsaved changes. The
    // optional callback leads the user to the place concerned: the name field for the title, the
    // Codes tab for the codes.
    addDataset(m_data->qTitres, text("Ask_SaveTitleData"), [this] { ENom->setFocus(); });
    addDataset(m_data->qTitreContrats, text("Ask_SaveContractData"));
    addDataset(m_data->qCodes, QStringLiteral("Enregistrer les modifications ?"), [this] {
        // setCurrentIndex calls tabChosen before it returns, so the flag has to be raised around
        // that one call. Without it, a title still being edited would make tabChosen go back to
        // the previous tab and show its message instead of revealing the codes.
        m_revealing = true;
        lgOnglets->setCurrentIndex(TabCodes);
        m_revealing = false;
    });

    // Opened last, once the signals are connected and the editors and grids are attached. The two
    // calls after it set the caption and the contracts grid directly, so the first display does
    // not depend on which signals the opening sends.
    m_data->open(AIdTitre);
    updateCaption();
    updateContractsEnabled();
}

TFFicheTitre::~TFFicheTitre() = default;

// A negative key means the title is not stored yet; the drop methods and updateContractsEnabled
// test for that.
qint64 TFFicheTitre::titleKey() const
{
    return m_data->titleKey();
}

// Creates the data object and ties the title's signals to the parts of the card that depend on its
// row. The connection in the context is dereferenced here, so it must be set.
void TFFicheTitre::buildDatasets()
{
    m_data = new TitleCardData(*m_context.connection, this);
    // A new title can get its key when its row is posted, so a change of state is a moment to
    // check again whether contracts can be attached.
    connect(m_data->qTitres, &Dataset::stateChanged, this, [this] { updateContractsEnabled(); });
    connect(m_data->qTitres, &Dataset::currentRowChanged, this, [this] { updateCaption(); });
    connect(m_data->qTitres, &RowSource::rowChanged, this, [this] {
        updateCaption();
        updateContractsEnabled();
    });
    connect(m_data->qTitres, &RowSource::sourceReset, this, [this] {
        updateCaption();
        updateContractsEnabled();
    });

    // Fetched here because buildForm passes it to the project combo box as the list to choose
    // from.
    m_projects = sharedLookup(m_context, QStringLiteral("qProjets"), this);
}

// Creates the widgets and binds the title's editors. Object names are set beside the widgets, and
// the grids made here stay without a source until buildGrids.
void TFFicheTitre::buildForm()
{
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    auto *lNom = new QLabel(QStringLiteral("Nom"), this);
    lNom->setObjectName(QStringLiteral("LNom"));
    ENom = new QLineEdit(this);
    ENom->setObjectName(QStringLiteral("ENom"));
    nameRow->addWidget(lNom);
    nameRow->addWidget(ENom, 1);
    main->addLayout(nameRow);

    lgOnglets = new QTabWidget(this);
    lgOnglets->setObjectName(QStringLiteral("lgOnglets"));
    main->addWidget(lgOnglets, 1);

    // "Généralités": the title's columns and its contracts.
    auto *general = new QWidget(lgOnglets);
    auto *generalLayout = new QHBoxLayout(general);
    auto *form = new QFormLayout;
    // Gives the line edits of the form the same parent and an object name equal to their member's
    // name.
    auto line = [general](const char *name) { return namedLineEdit(name, general); };
    EVersion = line("EVersion");
    EInterprete = line("EInterprete");
    EIsrc = line("EIsrc");
    EMinutage = new QTimeEdit(general);
    EMinutage->setObjectName(QStringLiteral("EMinutage"));
    EUpc = line("EUpc");
    EUniqueSppfId = line("EUniqueSppfId");
    ELabel = line("ELabel");
    CBProjet = new QComboBox(general);
    CBProjet->setObjectName(QStringLiteral("CBProjet"));
    EProjet = line("EProjet");
    MNotes = new QPlainTextEdit(general);
    MNotes->setObjectName(QStringLiteral("MNotes"));
    form->addRow(QStringLiteral("Version"), EVersion);
    form->addRow(QStringLiteral("Interprète"), EInterprete);
    form->addRow(QStringLiteral("ISRC"), EIsrc);
    form->addRow(QStringLiteral("Minutage"), EMinutage);
    form->addRow(QStringLiteral("UPC"), EUpc);
    form->addRow(QStringLiteral("N° unique SPPF"), EUniqueSppfId);
    form->addRow(QStringLiteral("Label"), ELabel);
    form->addRow(QStringLiteral("Projet"), CBProjet);
    form->addRow(QStringLiteral("Note projet"), EProjet);
    form->addRow(QStringLiteral("Notes"), MNotes);
    generalLayout->addLayout(form, 1);

    GContrats = new QGroupBox(QStringLiteral("Contrats associés"), general);
    GContrats->setObjectName(QStringLiteral("GContrats"));
    auto *contractsLayout = new QVBoxLayout(GContrats);
    tvContrats = new GridView(GContrats);
    tvContrats->setObjectName(QStringLiteral("tvContrats"));
    navContrats = new GridNavigator(GContrats);
    navContrats->setObjectName(QStringLiteral("navContrats"));
    auto *contractsHelp = new QLabel(
        QStringLiteral(
            "Pour ajouter des Contrats à ce titre, faites-les glisser depuis la liste des Contrats."),
        GContrats);
    contractsHelp->setObjectName(QStringLiteral("LAideContrats"));
    contractsHelp->setWordWrap(true);
    contractsLayout->addWidget(tvContrats, 1);
    contractsLayout->addWidget(navContrats);
    contractsLayout->addWidget(contractsHelp);
    generalLayout->addWidget(GContrats, 1);
    lgOnglets->addTab(general, QStringLiteral("Généralités"));

    // The order in which pages are added gives them their index, and tabChosen compares that index
    // with TabVentes and TabSupports. A page inserted or moved here needs the Tab values and the
    // list of names in bindTexts changed with it.
    tvVentes = addGridPage(lgOnglets, QStringLiteral("Ventes"), QStringLiteral("tvVentes"), false).grid;
    const GridPage codes = addGridPage(lgOnglets, QStringLiteral("Codes"), QStringLiteral("tvCodes"), true);
    tvCodes = codes.grid;
    navCodes = codes.navigator;
    tvSupports = addGridPage(lgOnglets, QStringLiteral("Supports"), QStringLiteral("tvSupports"), false).grid;
    lgOnglets->setCurrentIndex(TabGeneral);
    // Connected after the pages are added and the first one is selected. QTabWidget reports a
    // change of current page when its first page is added, and tabChosen must not run on a
    // half-built card.
    connect(lgOnglets, &QTabWidget::currentChanged, this, &TFFicheTitre::tabChosen);

    // The key, then the commands.
    auto *foot = new QHBoxLayout;
    LIdTitre = new QLabel(this);
    LIdTitre->setObjectName(QStringLiteral("LIdTitre"));
    BValiderSansFermer = new QPushButton(QStringLiteral("Valider sans fermer"), this);
    BValiderSansFermer->setObjectName(QStringLiteral("BValiderSansFermer"));
    BValider = new QPushButton(QStringLiteral("Valider"), this);
    BValider->setObjectName(QStringLiteral("BValider"));
    BValider->setDefault(true);
    BAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    foot->addWidget(LIdTitre);
    foot->addStretch(1);
    foot->addWidget(BValiderSansFermer);
    foot->addWidget(BValider);
    foot->addWidget(BAnnuler);
    main->addLayout(foot);
    connect(BValider, &QPushButton::clicked, this, &TFFicheTitre::aValExecute);
    connect(BAnnuler, &QPushButton::clicked, this, &TFFicheTitre::aCancelExecute);
    connect(BValiderSansFermer, &QPushButton::clicked, this, &TFFicheTitre::aValNoCloseExecute);
    // The same slot also serves after "Valider sans fermer" and after a contract drop, so the
    // three paths reload the contracts in one way.
    aRefresh = new QAction(QStringLiteral("Actualiser"), this);
    aRefresh->setObjectName(QStringLiteral("aRefresh"));
    connect(aRefresh, &QAction::triggered, this, &TFFicheTitre::aRefreshExecute);
    addAction(aRefresh);

    m_editors = new ui::DataEditors(m_data->qTitres, this);
    m_editors->bindText(ENom, QStringLiteral("nom"));
    m_editors->bindText(EVersion, QStringLiteral("version"));
    m_editors->bindText(EInterprete, QStringLiteral("interprete"));
    // The pattern asks for exactly 12 digits or capital letters: "ABC123456789" fits, while
    // "ABC12345" is too short and "abc123456789" has small letters. The UPC below follows the same
    // rule with 13 characters, so it may hold letters as well as digits.
    m_editors->bindText(EIsrc, QStringLiteral("isrc"), true, QStringLiteral("[0-9A-Z]{12}"));
    m_editors->bindTimeOfDay(EMinutage, QStringLiteral("minutage"));
    m_editors->bindText(EUpc, QStringLiteral("upc"), true, QStringLiteral("[0-9A-Z]{13}"));
    m_editors->bindText(EUniqueSppfId, QStringLiteral("uniquesppfid"), true);
    m_editors->bindText(ELabel, QStringLiteral("label"));
    m_editors->bindLookup(CBProjet, QStringLiteral("idprojet"), m_projects, QStringLiteral("idprojet"),
                          QStringLiteral("nom"), 20);
    m_editors->bindText(EProjet, QStringLiteral("projet"));
    m_editors->bindMemo(MNotes, QStringLiteral("notes"));
    m_editors->bindLabel(LIdTitre, QStringLiteral("idtitre"));
    // An ISRC or UPC typed in part is refused before anything is written.
    m_data->qTitres->beforePost = [this](Dataset &) { m_editors->checkPatterns(); };
}

// Attaches each grid to its dataset, sets its columns, and installs the double clicks and drops.
// The sales and releases sources may still be closed at this point; tabChosen opens them when
// their page is shown.
void TFFicheTitre::buildGrids()
{
    using Col = GridColumnSetup::Column;
    for (GridView *g : {tvContrats, tvVentes, tvCodes, tvSupports})
        g->setEditorWheelNeedsCtrl(true);

    tvContrats->setSource(m_data->qTitreContrats);
    tvContrats->setMultiSelect(true);
    tvContrats->gridModel()->setDisplayFormat(QStringLiteral("ratio"), QStringLiteral("0.00 %"));
    auto *contracts = new GridColumnSetup(tvContrats);
    contracts->setColumns({Col{QStringLiteral("nomcontrat"), QStringLiteral("Contrat")},
                           Col{QStringLiteral("nomad"), QStringLiteral("Ayant droit")},
                           Col{QStringLiteral("nomsociete"), QStringLiteral("Société")},
                           Col{QStringLiteral("ratio"), QStringLiteral("Ratio"), 80}});
    contracts->setFooter(QStringLiteral("ratio"), SummaryKind::Sum);
    contracts->setFooter(QStringLiteral("nomcontrat"), SummaryKind::Count);
    showTitleSharesAsPaid(*tvContrats, QStringLiteral("ratio"));
    navContrats->setDataset(m_data->qTitreContrats);
    navContrats->setGrid(tvContrats);
    // There is no Insert button because a contract is attached by dropping it, which writes the
    // link row directly.
    navContrats->setVisibleButtons(
        {GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel, GridNavigator::Refresh});
    // A link goes without a question.
    navContrats->setHandler([this](int index, bool &done) {
        // Returning with done untouched leaves the other buttons, and a Delete without a current
        // row, to the navigator. Setting done after the removal tells it that the deletion has
        // been dealt with, so it must not delete again.
        if (index != GridNavigator::Delete || m_data->qTitreContrats->currentRow() < 0)
            return;
        m_data->qTitreContrats->remove();
        done = true;
    });
    connect(tvContrats, &GridView::cellDoubleClicked, this, &TFFicheTitre::contractDoubleClicked);
    ui::installDropHandler(
        tvContrats, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropContracts(rows); });
    // The grid is disabled without a key; a drop on it lands on its box.
    ui::installDropHandler(
        GContrats, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropContracts(rows); });

    tvVentes->setSource(m_data->qVentes);
    tvVentes->setReadOnly(true);
    tvVentes->gridModel()->setDisplayFormat(QStringLiteral("qte"), QStringLiteral("0"));
    auto *sales = new GridColumnSetup(tvVentes);
    sales->setColumns({Col{QStringLiteral("datevente"), QStringLiteral("DateVente")},
                       Col{QStringLiteral("qte"), QStringLiteral("Qté")},
                       Col{QStringLiteral("montant"), QStringLiteral("Montant")},
                       Col{QStringLiteral("ppd"), QStringLiteral("PPD")},
                       Col{QStringLiteral("distributeur"), QStringLiteral("Distributeur")},
                       Col{QStringLiteral("pays"), QStringLiteral("Pays")},
                       Col{QStringLiteral("source"), QStringLiteral("Provenance")},
                       Col{QStringLiteral("idimport"), QStringLiteral("Import")},
                       Col{QStringLiteral("isstream"), QStringLiteral("Strm")},
                       Col{QStringLiteral("issynchro"), QStringLiteral("Sync")}});
    sales->setFooter(QStringLiteral("montant"), SummaryKind::Sum);
    sales->setFooter(QStringLiteral("qte"), SummaryKind::Sum);
    // Grouped by the user, every group shows its totals too.
    sales->setGroupSummary(QStringLiteral("montant"), SummaryKind::Sum);
    sales->setGroupSummary(QStringLiteral("qte"), SummaryKind::Sum);
    // The column is ignored, so a double click on any cell of the row opens the sale. The
    // contracts grid differs: there the column decides which card opens.
    connect(tvVentes, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idvente"), m_data->qVentes->value(row, QStringLiteral("idvente")));
    });

    tvCodes->setSource(m_data->qCodes);
    auto *codes = new GridColumnSetup(tvCodes);
    codes->setColumns({Col{QStringLiteral("codetype"), QStringLiteral("Type de code")},
                       Col{QStringLiteral("code"), QStringLiteral("Code")},
                       Col{QStringLiteral("provider"), QStringLiteral("Fournisseur")},
                       Col{QStringLiteral("title"), QStringLiteral("Titre")},
                       Col{QStringLiteral("artist"), QStringLiteral("Artiste")},
                       Col{QStringLiteral("idimport"), QStringLiteral("idimport")},
                       Col{QStringLiteral("created"), QStringLiteral("created")},
                       Col{QStringLiteral("creator"), QStringLiteral("creator")}});
    navCodes->setDataset(m_data->qCodes);
    navCodes->setGrid(tvCodes);
    // Codes are typed in by hand, so this navigator offers Insert, which the contracts' one does
    // not.
    navCodes->setVisibleButtons(
        {GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post, GridNavigator::Cancel});
    navCodes->setButtonHint(GridNavigator::Insert, QStringLiteral("Ajouter un code"));
    navCodes->setButtonHint(GridNavigator::Delete, QStringLiteral("Supprimer le code"));
    navCodes->setButtonHint(GridNavigator::Post, QStringLiteral("Enregistrer le code"));
    navCodes->setButtonHint(GridNavigator::Cancel, QStringLiteral("Annuler les modifications du code"));

    tvSupports->setSource(m_data->qTitreSupport);
    tvSupports->setReadOnly(true);
    auto *releases = new GridColumnSetup(tvSupports);
    releases->setColumns({Col{QStringLiteral("ref"), QStringLiteral("Ref")},
                          Col{QStringLiteral("nom"), QStringLiteral("Nom")},
                          Col{QStringLiteral("interprete"), QStringLiteral("Interprète")},
                          Col{QStringLiteral("typesupp"), QStringLiteral("Type supp")}});
    connect(tvSupports, &GridView::cellDoubleClicked, this, [this](int row, int) {
        openCardOf(QStringLiteral("idsupport"),
                   m_data->qTitreSupport->value(row, QStringLiteral("idsupport")));
    });
    // Drops on this grid go straight to dropReleases, without the check for pending edits that
    // dropRows makes first.
    ui::installDropHandler(
        tvSupports, [this](const ui::DraggedRows &rows, const ui::DropContext &) { dropReleases(rows); });
}

// The names in the list stand in the order of the tabs made in buildForm, one for each page.
void TFFicheTitre::bindTexts()
{
    m_texts = new TranslatedTexts(this);
    translateCardTexts(m_texts, QStringLiteral("@TFFicheTitre."), this, lgOnglets,
                       {QStringLiteral("liGeneral"), QStringLiteral("liVentes"), QStringLiteral("liCodes"),
                        QStringLiteral("liSupports")});
}

// Does nothing while the dataset is closed or has no current row, so the previous caption stays.
// With "Aube" in nom the window reads "Titre Aube".
void TFFicheTitre::updateCaption()
{
    if (m_data->qTitres->isOpen() && m_data->qTitres->currentRow() >= 0)
        setWindowTitle(QStringLiteral("Titre ") +
                       m_data->qTitres->fieldValue(QStringLiteral("nom")).toString());
}

// A link row needs the title's key, so the grid stays disabled while the key is negative. The box
// around it is left enabled, so that a drop made too early still reaches dropContracts and gets an
// explanation.
void TFFicheTitre::updateContractsEnabled()
{
    tvContrats->setEnabled(titleKey() >= 0);
}

// Refuses to change tab while the title row is being edited, unless the card itself is revealing a
// tab. By the time this runs the tab widget has already switched, so refusing means switching back
// to the tab remembered in m_shownTab.
void TFFicheTitre::tabChosen(int index)
{
    if (!m_revealing && m_data->qTitres->isEditing()) {
        // Switching back would send currentChanged again and re-enter this method while the row is
        // still being edited, showing the message a second time. The blocker silences the signal,
        // but the page still changes.
        const QSignalBlocker block(lgOnglets);
        lgOnglets->setCurrentIndex(m_shownTab);
        userInteraction().showMessage(text("Err_MustSaveFirst"));
        return;
    }
    // Recorded only for an accepted change. Going from tab 0 to tab 1 during an edit leaves 0
    // here, so the next refusal also returns to 0.
    m_shownTab = index;
    // Sales and releases are read when their tab is first shown, which spares those queries when
    // the card is opened for something else. Coming back to a tab whose dataset is open does not
    // read it again.
    runCardCommand([&] {
        if (index == TabVentes && !m_data->qVentes->isOpen())
            m_data->qVentes->open();
        else if (index == TabSupports && !m_data->qTitreSupport->isOpen())
            m_data->qTitreSupport->open();
    });
}

// Chooses the card from the field under the click: the contract's name opens the contract, the
// right holder's name opens the right holder, and other columns do nothing. It tests the field's
// name rather than a column number, so reordering the columns in buildGrids does not break it.
void TFFicheTitre::contractDoubleClicked(int row, int column)
{
    const QString field = tvContrats->gridModel()->fieldName(column);
    if (field == QLatin1String("nomcontrat"))
        openCardOf(QStringLiteral("idcontrat"),
                   m_data->qTitreContrats->value(row, QStringLiteral("idcontrat")));
    else if (field == QLatin1String("nomad"))
        openCardOf(QStringLiteral("idad"), m_data->qTitreContrats->value(row, QStringLiteral("idad")));
}

// ---- commands

void TFFicheTitre::aValExecute()
{
    // The card closes only if the save is reported as successful; otherwise it stays open so the
    // user can correct the entry.
    const bool saved = runCardCommand([this] { m_data->postEdits(); });
    if (saved)
        close();
}

// The edits are dropped before closing, so that close() does not find them still pending.
void TFFicheTitre::aCancelExecute()
{
    m_data->cancelEdits();
    close();
}

// Acts only when the title row itself is being edited, and posts that row. If the post throws, the
// lambda ends there and the contracts are not reloaded.
void TFFicheTitre::aValNoCloseExecute()
{
    if (!m_data->qTitres->isEditing())
        return;
    runCardCommand([this] {
        m_data->qTitres->post();
        aRefreshExecute();
    });
}

// Reloads the contracts alone, opening their dataset if it was closed. It has its own
// runCardCommand because it is called from a button's command, from a drop and from the action.
void TFFicheTitre::aRefreshExecute()
{
    runCardCommand([this] {
        if (m_data->qTitreContrats->isOpen())
            m_data->qTitreContrats->refresh();
        else
            m_data->qTitreContrats->open();
    });
}

// ---- drops

bool TFFicheTitre::acceptsRows(const ui::DraggedRows &) const
{
    return true;
}

// Sends a drop on the card to the right method according to the columns the rows carry. The
// contract column is tested first, so rows holding both idcontrat and idsupport are attached as
// contracts.
void TFFicheTitre::dropRows(const ui::DraggedRows &rows)
{
    if (rows.hasColumn(QStringLiteral("idcontrat"))) {
        dropContracts(rows);
    } else if (rows.hasColumn(QStringLiteral("idsupport"))) {
        // The releases tab is only reachable once the title is saved.
        if (m_data->qTitres->isEditing() || titleKey() < 0)
            userInteraction().showMessage(text("Err_MustSaveFirst"));
        else
            dropReleases(rows);
    } else {
        userInteraction().showMessage(text("Err_YouMustDragAContractHere"));
    }
}

// Turns the dropped rows into link rows for this title, has them inserted, and reloads the grid if
// at least one went in. The key and the column are checked here as well as in dropRows, because
// the grid and its box call this method directly.
void TFFicheTitre::dropContracts(const ui::DraggedRows &rows)
{
    const qint64 idtitre = titleKey();
    if (idtitre < 0) {
        userInteraction().showMessage(text("Err_SaveTitleBeforeAttachingAContract"));
        return;
    }
    if (!rows.hasColumn(QStringLiteral("idcontrat"))) {
        userInteraction().showMessage(text("Err_YouMustDragAContractHere"));
        return;
    }
    // Rows dragged from a list without a ratio column are still accepted: storedTitleShare is then
    // given a null and supplies the value to store.
    const bool withRatio = rows.hasColumn(QStringLiteral("ratio"));
    QVector<LinkRow> links;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const Variant idcontrat = rows.value(r, QStringLiteral("idcontrat"));
        // A row without a contract id is passed over, not treated as an error: dropped ids 12,
        // empty and 15 give two links.
        if (idcontrat.isEmptyOrNull())
            continue;
        links.append(
            {{QStringLiteral("idcontrat"), Variant(idcontrat.toInt64())},
             {QStringLiteral("idtitre"), Variant(idtitre)},
             {QStringLiteral("ratio"),
              storedTitleShare(withRatio ? rows.value(r, QStringLiteral("ratio")) : Variant::null())}});
    }
    // Declared outside the lambda to survive it. If the insertion throws, it keeps the value 0 and
    // the grid is not reloaded.
    int inserted = 0;
    runCardCommand([&] {
        // The first statement looks for an existing link and returns the contract's number, which
        // the function after it puts into the "already attached" message. The second statement
        // inserts the link. Their parameter names must match the field names put in each LinkRow
        // above. The cast gives the ratio an explicit type, which a null value does not carry by
        // itself.
        inserted = linkDroppedRows(
            *m_context.connection,
            {QStringLiteral(
                 "SELECT c.numero FROM titrecontrat tc JOIN contrats c ON tc.idcontrat=c.idcontrat "
                 "WHERE tc.idcontrat=:idcontrat AND tc.idtitre=:idtitre"),
             QStringLiteral("INSERT INTO titrecontrat (idcontrat,idtitre,ratio) "
                            "VALUES (:idcontrat,:idtitre,CAST(:ratio AS double precision))"),
             [](const Variant &numero) {
                 return text("Err_ContractIsAlreadyAttachedToThisTitle")
                     .replace(QStringLiteral("%s"), numero.toString());
             }},
            links, userInteraction());
    });
    if (inserted > 0)
        aRefreshExecute();
}

// Same course as dropContracts, with the release links of the title: no ratio to convert, and the
// ids come from the rows' keys.
void TFFicheTitre::dropReleases(const ui::DraggedRows &rows)
{
    if (!rows.hasColumn(QStringLiteral("idsupport"))) {
        userInteraction().showMessage(text("Err_YouMustDragAReleaseHere"));
        return;
    }
    const qint64 idtitre = titleKey();
    if (idtitre < 0) {
        userInteraction().showMessage(text("Err_MustSaveFirst"));
        return;
    }
    QVector<LinkRow> links;
    for (qint64 idsupport : rows.keys(QStringLiteral("idsupport")))
        links.append({{QStringLiteral("idtitre"), Variant(idtitre)},
                      {QStringLiteral("idsupport"), Variant(idsupport)}});
    // Repainting is suspended so that the grid shows just the final list while the releases are
    // inserted and read again.
    tvSupports->setUpdatesEnabled(false);
    int inserted = 0;
    runCardCommand([&] {
        inserted = linkDroppedRows(
            *m_context.connection,
            {QStringLiteral("SELECT nom FROM titresupport ts JOIN supports s ON s.idsupport=ts.idsupport "
                            "WHERE ts.idtitre=:idtitre AND ts.idsupport=:idsupport"),
             QStringLiteral("INSERT INTO titresupport (idtitre,idsupport) VALUES (:idtitre,:idsupport)"),
             [](const Variant &nom) {
                 return QStringLiteral("Le support ") + nom.toString() +
                        QStringLiteral(" est déjà lié à ce titre.");
             }},
            links, userInteraction());
        // The releases tab may not have been visited yet, in which case its dataset is still
        // closed and has to be opened, not refreshed.
        if (inserted > 0)
            m_data->qTitreSupport->openOrRefresh();
    });
    // Placed after the command and not inside the lambda, where an exception would skip it and
    // leave the grid without repainting.
    tvSupports->setUpdatesEnabled(true);
}

} // namespace zelmo::entitylists
