/*
 * Edits one payee over four tabs: contact details, contract links, balances and financial
 * movements, all held by one PayeeCardData. The constructor creates the data first, because the
 * build steps bind widgets to its datasets, then registers four datasets with the base card and
 * opens the payee. When a tab is shown, tabChosen() asks for the contract list its lookup uses and
 * opens the tab's dataset if it is still closed. The add, delete and duplicate handlers then work
 * on those datasets, and the grids follow them.
 */
#include "entitylists/ui/TFFicheBeneficiaire.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/data/LookupList.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/DataEditors.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridNavigator.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/WaitCursor.h"
#include "entitylists/PayeeCardData.h"
#include "entitylists/ui/CardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::entitylists
{

using ui::GridNavigator;
using ui::GridView;
using Col = ui::GridColumnSetup::Column;

namespace
{

// The button goes to the end of `bar`, so the order of calls is the order on screen. Callers pass
// an empty hint for a button without a tooltip.
QPushButton *toolButton(const QString &caption, const char *name, const QString &hint, QWidget *parent,
                        QBoxLayout *bar)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    bar->addWidget(b);
    return b;
}

} // namespace

TFFicheBeneficiaire::TFFicheBeneficiaire(const CardContext &context, qint64 AIdBeneficiaire, QWidget *parent)
    : RecordCard(QStringLiteral("FFicheBeneficiaire"), AIdBeneficiaire, parent), m_context(context)
{
    setWindowTitle(QStringLiteral("Fiche bénéficiaire"));
    // buildDatasets() must come first, since the other steps use `m_data`, and buildForm() second,
    // since it creates lgOnglets. The remaining order fixes the tab positions: details, contracts,
    // balances, movements. The Tab constants used by reveal() and tabChosen() have to match these
    // positions, so moving a step means changing them as well.
    buildDatasets();
    buildForm();
    buildContracts();
    buildBalances();
    buildMovements();
    setMainDataset(m_data->qBenef, ENom);
    // Each dataset is registered with its own question and a callback that brings up the tab where
    // its rows are edited. For the payee that is the details tab, although ENom itself sits above
    // the tabs and stays visible on all of them.
    addDataset(
        m_data->fMVTS, QStringLiteral("Voulez-vous enregistrer ce mouvement financier ?"),
        [this] { reveal(TabMouvements); }, false);
    addDataset(
        m_data->TBenefContrats, QStringLiteral("Voulez-vous enregistrer ce solde ?"),
        [this] { reveal(TabSoldes); }, false);
    addDataset(
        m_data->qBenef, QStringLiteral("Voulez-vous enregistrer ce bénéficiaire ?"),
        [this] { reveal(TabCoordonnees); }, false);
    addDataset(
        m_data->qLienContratBenef, QStringLiteral("Voulez-vous enregistrer ce lien contrat/bénéficiaire ?"),
        [this] { reveal(TabContrats); }, false);
    // Opened after the bindings and registrations, so that they are in place when the payee's
    // record arrives.
    runCardCommand([this, AIdBeneficiaire] { m_data->open(AIdBeneficiaire); });
}

void TFFicheBeneficiaire::buildDatasets()
{
    m_data = new PayeeCardData(*m_context.connection, this);
    // Gives the data class the same interaction object that the card uses for its own questions.
    m_data->setInteraction(userInteraction());
}

void TFFicheBeneficiaire::buildForm()
{
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Nom"), this));
    // The name stays outside the tabs, so the payee can be recognised whichever tab is in front.
    ENom = namedLineEdit("ENom", this);
    nameRow->addWidget(ENom, 1);
    main->addLayout(nameRow);
    lgOnglets = new QTabWidget(this);
    lgOnglets->setObjectName(QStringLiteral("lgOnglets"));
    main->addWidget(lgOnglets, 1);

    auto *page = new QWidget(lgOnglets);
    auto *pageLayout = new QVBoxLayout(page);
    auto *groups = new QHBoxLayout;
    pageLayout->addLayout(groups);
    // Widgets made by these two helpers start as children of the page. Adding them to the layout
    // of a group box makes that box their parent, as Qt layouts do.
    auto line = [page](const char *name) { return namedLineEdit(name, page); };
    auto check = [page](const QString &caption, const char *name, const QString &hint = QString()) {
        auto *box = new QCheckBox(caption, page);
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(hint);
        return box;
    };

    auto *address = new QGroupBox(QStringLiteral("Adresse"), page);
    address->setObjectName(QStringLiteral("GAdresse"));
    auto *addressForm = new QFormLayout(address);
    auto *lines = new QVBoxLayout;
    const char *adrNames[] = {"EAdr1", "EAdr2", "EAdr3", "EAdr4", "EAdr5"};
    // The count of five must agree with the names above and with the binding loop further down,
    // which uses the same indexes.
    for (int i = 0; i < 5; ++i) {
        EAdr[i] = line(adrNames[i]);
        lines->addWidget(EAdr[i]);
    }
    EEmail = line("EEmail");
    EPseudo = line("EPseudo");
    CBArtiste = new QComboBox(page);
    CBArtiste->setObjectName(QStringLiteral("CBArtiste"));
    addressForm->addRow(QStringLiteral("Adresse"), lines);
    addressForm->addRow(QStringLiteral("Email"), EEmail);
    addressForm->addRow(QStringLiteral("Pseudo"), EPseudo);
    addressForm->addRow(QStringLiteral("Artiste lié"), CBArtiste);
    groups->addWidget(address, 1);

    auto *statement = new QGroupBox(QStringLiteral("Décompte"), page);
    statement->setObjectName(QStringLiteral("GDecompte"));
    auto *statementForm = new QFormLayout(statement);
    EProrataN = line("EProrataN");
    EProrataD = line("EProrataD");
    // The payee's prorata is displayed here but cannot be typed. The contract links have
    // `proratan` and `proratad` columns of their own in their grid.
    EProrataN->setReadOnly(true);
    EProrataD->setReadOnly(true);
    auto *prorata = new QHBoxLayout;
    prorata->addWidget(EProrataN);
    prorata->addWidget(new QLabel(QStringLiteral("/"), page));
    prorata->addWidget(EProrataD);
    CBSociete = check(QStringLiteral("Est une société"), "CBSociete");
    CBChargesSociales = check(QStringLiteral("Calculer cotisations sociales"), "CBChargesSociales");
    // The rates appear only in the hint. This card binds the `calctva` flag and calculates no tax,
    // so changing the text changes no result.
    CBCalcTva =
        check(QStringLiteral("Calculer TVA"), "CBCalcTva",
              QStringLiteral("Si coché, Zelmo calcule une TVA à 20% pour les sociétés, à 10% pour les "
                             "personnes physiques."));
    CBAnglais = check(QStringLiteral("Décompte en anglais"), "CBAnglais",
                      QStringLiteral("Ce réglage n'est pas utilisé (voir la fiche ayant droit)"));
    EPeriodicite = line("EPeriodicite");
    statementForm->addRow(QStringLiteral("Prorata"), prorata);
    for (QCheckBox *b : {CBSociete, CBChargesSociales, CBCalcTva, CBAnglais})
        statementForm->addRow(QString(), b);
    statementForm->addRow(QStringLiteral("Périodicité"), EPeriodicite);
    groups->addWidget(statement, 1);

    auto *others = new QFormLayout;
    CBEtranger = check(QStringLiteral("Réside à l'étranger"), "CBEtranger");
    EPrelevementSource = line("EPrelevementSource");
    // Qt shows this text only while the editor is empty, so it does not appear over a rate of zero
    // that is written out.
    EPrelevementSource->setPlaceholderText(QStringLiteral("( indéfinie )"));
    ENumeroComptable = line("ENumeroComptable");
    ENumSecu = line("ENumSecu");
    ENumTva = line("ENumTva");
    EObjet = line("EObjet");
    others->addRow(QString(), CBEtranger);
    others->addRow(QStringLiteral("Retenue à la source"), EPrelevementSource);
    others->addRow(QStringLiteral("Numéro comptable"), ENumeroComptable);
    others->addRow(QStringLiteral("N° de sécurité sociale"), ENumSecu);
    others->addRow(QStringLiteral("N° TVA intracommunautaire"), ENumTva);
    others->addRow(QStringLiteral("Objet"), EObjet);
    pageLayout->addLayout(others);
    pageLayout->addStretch(1);
    lgOnglets->addTab(page, QStringLiteral("Coordonnées"));

    auto *foot = new QHBoxLayout;
    LIdBeneficiaire = new QLabel(this);
    LIdBeneficiaire->setObjectName(QStringLiteral("LIdBeneficiaire"));
    foot->addWidget(LIdBeneficiaire);
    foot->addStretch(1);
    // The commands receive all four datasets, not just the payee, because the edits made on the
    // other tabs belong to the same card.
    m_commands = addCardCommands(
        this, foot, {m_data->qBenef, m_data->fMVTS, m_data->TBenefContrats, m_data->qLienContratBenef});

    auto *ed = new ui::DataEditors(m_data->qBenef, this);
    ed->bindText(ENom, QStringLiteral("nom"));
    // Columns count from 1 and the array from 0: EAdr[0] is bound to "adr1" and EAdr[4] to "adr5".
    for (int i = 0; i < 5; ++i)
        ed->bindText(EAdr[i], QStringLiteral("adr%1").arg(i + 1));
    ed->bindText(EEmail, QStringLiteral("email"));
    ed->bindText(EPseudo, QStringLiteral("pseudo"));
    // The first `idad` is the payee's own field, the second the key looked up in `qArtists`; the
    // list shows `nomprenom`.
    ed->bindLookup(CBArtiste, QStringLiteral("idad"), m_data->qArtists, QStringLiteral("idad"),
                   QStringLiteral("nomprenom"));
    ed->bindNumber(EProrataN, QStringLiteral("proratan"), QStringLiteral("# ##0.00"));
    ed->bindNumber(EProrataD, QStringLiteral("proratad"), QStringLiteral("# ##0.00"));
    ed->bindCheck(CBSociete, QStringLiteral("issociete"));
    ed->bindCheck(CBChargesSociales, QStringLiteral("calcchargessociales"));
    ed->bindCheck(CBCalcTva, QStringLiteral("calctva"));
    ed->bindCheck(CBAnglais, QStringLiteral("enanglais"));
    ed->bindNumber(EPeriodicite, QStringLiteral("periodicity"), QStringLiteral("0"));
    ed->bindCheck(CBEtranger, QStringLiteral("isetranger"));
    ed->bindNumber(EPrelevementSource, QStringLiteral("prelevementsource"), QStringLiteral("##0.00 %"));
    ed->bindText(ENumeroComptable, QStringLiteral("numerocomptable"));
    ed->bindText(ENumSecu, QStringLiteral("numsecu"));
    ed->bindText(ENumTva, QStringLiteral("numtvaintracomm"));
    ed->bindText(EObjet, QStringLiteral("objetdecompte"));
    ed->bindLabel(LIdBeneficiaire, QStringLiteral("idbeneficiaire"));
    main->addLayout(foot);
    // The first addTab() makes its page current and emits this signal. Connecting afterwards keeps
    // tabChosen() from running during that step, and the tabs appended later leave the current one
    // unchanged.
    connect(lgOnglets, &QTabWidget::currentChanged, this, &TFFicheBeneficiaire::tabChosen);
}

void TFFicheBeneficiaire::buildContracts()
{
    const GridPage page =
        addGridPage(lgOnglets, QStringLiteral("Contrats"), QStringLiteral("tvContrats"), true);
    tvContrats = page.grid;
    navContrats = page.navigator;
    tvContrats->setSource(m_data->qLienContratBenef);
    tvContrats->setMultiSelect(true);
    tvContrats->setEditorWheelNeedsCtrl(true);
    ui::GridModel *model = tvContrats->gridModel();
    // A link row holds `idcontrat`, while the user sees and picks the contract's `numero`. This
    // list is built on `qContrats`; the balances and movements use `ql_contrats` instead.
    model->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(m_data->qContrats, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    model->setLookupMatchesAnywhere(QStringLiteral("idcontrat"), true);
    model->setHint(QStringLiteral("sortorder"), QStringLiteral("Ordre de tri"));
    (new ui::GridColumnSetup(tvContrats))
        ->setColumns({Col{QStringLiteral("ouvrir"), QString(), 30},
                      Col{QStringLiteral("lettrage"), QStringLiteral("X-Collat")},
                      Col{QStringLiteral("idcontrat"), QStringLiteral("Contrat")},
                      Col{QStringLiteral("proratan"), QStringLiteral("Prorata N")},
                      Col{QStringLiteral("proratad"), QStringLiteral("Prorata D")},
                      Col{QStringLiteral("sortorder"), QStringLiteral("Tri"), 40},
                      Col{QStringLiteral("isactive"), QStringLiteral("Actif")}});
    // The button column opens the row's contract card.
    model->setHint(QStringLiteral("ouvrir"), QStringLiteral("Ouvrir la fiche contrat"));
    // The clicked index belongs to the view, so only its column is taken from it, and that is
    // compared by field name so that reordering the columns above does not break the test. The
    // dataset row comes from focusedSourceRow(), as a row number in the view need not be the one
    // in the source; a negative value means there is no row to open.
    connect(tvContrats->view(), &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const int row = tvContrats->focusedSourceRow();
        if (row >= 0 && tvContrats->gridModel()->fieldName(index.column()) == QLatin1String("ouvrir"))
            openCardOf(QStringLiteral("idcontrat"),
                       m_data->qLienContratBenef->value(row, QStringLiteral("idcontrat")));
    });
    navContrats->setDataset(m_data->qLienContratBenef);
    navContrats->setGrid(tvContrats);
    navContrats->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                    GridNavigator::Cancel, GridNavigator::Refresh});
    navContrats->setButtonHint(GridNavigator::Refresh, QStringLiteral("Actualiser la liste"));
    // The returned index is kept because the handler below recognises the button by it.
    bDupliquerContrat = navContrats->addCustomButton(QStringLiteral("Dupliquer ce contrat"));
    // `done` is set only for the clicks dealt with here. Other buttons, and Delete when there is
    // no current row, are left to the navigator.
    navContrats->setHandler([this](int index, bool &done) {
        // A link goes without a question.
        if (index == GridNavigator::Delete && m_data->qLienContratBenef->currentRow() >= 0) {
            done = true;
            runCardCommand([this] { m_data->qLienContratBenef->remove(); });
        } else if (index == bDupliquerContrat) {
            done = true;
            aCloneContractExecute();
        }
    });
}

// Called from the custom button of navContrats. No row is passed, so the data class determines
// which link to copy.
void TFFicheBeneficiaire::aCloneContractExecute()
{
    m_data->cloneFocusedContract();
}

// This page has two buttons of its own in place of a navigator, so the question before a deletion
// is asked in aDeleteSoldeExecute().
void TFFicheBeneficiaire::buildBalances()
{
    auto *page = new QWidget(lgOnglets);
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    auto *barTitle = new QLabel(QStringLiteral("Soldes"), page);
    bar->addWidget(barTitle);
    BAddSolde = toolButton(QStringLiteral("Ajouter"), "BAddSolde", QString(), page, bar);
    BDeleteSolde = toolButton(QStringLiteral("Supprimer"), "BDeleteSolde", QString(), page, bar);
    bar->addStretch(1);
    layout->addLayout(bar);
    tvSoldes = new GridView(page);
    tvSoldes->setObjectName(QStringLiteral("tvSoldes"));
    layout->addWidget(tvSoldes, 1);
    lgOnglets->addTab(page, QStringLiteral("Soldes"));

    tvSoldes->setSource(m_data->TBenefContrats);
    tvSoldes->setEditorWheelNeedsCtrl(true);
    // Contracts are shown by `numero` here too. tabChosen() calls readPayeeContracts() before it
    // opens the balances, so the list is asked for ahead of the rows that refer to it.
    tvSoldes->gridModel()->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(m_data->ql_contrats, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    tvSoldes->gridModel()->setDisplayFormat(QStringLiteral("solde"), QStringLiteral("# ##0.00"));
    auto *columns = new ui::GridColumnSetup(tvSoldes);
    columns->setColumns({Col{QStringLiteral("idcontrat"), QStringLiteral("Contrat")},
                         Col{QStringLiteral("solde"), QStringLiteral("Solde")},
                         Col{QStringLiteral("datecloture"), QStringLiteral("Date clôture")}});
    // The footer adds up the column: balances of 120.50 and -20.50 give 100.00.
    columns->setFooter(QStringLiteral("solde"), SummaryKind::Sum);
    connect(BAddSolde, &QPushButton::clicked, this, &TFFicheBeneficiaire::aAddSoldeExecute);
    connect(BDeleteSolde, &QPushButton::clicked, this, &TFFicheBeneficiaire::aDeleteSoldeExecute);
}

void TFFicheBeneficiaire::buildMovements()
{
    auto *page = new QWidget(lgOnglets);
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    BAddMvt = toolButton(QStringLiteral("Ajouter"), "BAddMvt",
                         QStringLiteral("Ajouter un mouvement financier pour ce bénéficiaire"), page, bar);
    BDeleteMvt = toolButton(QStringLiteral("Supprimer"), "BDeleteMvt",
                            QStringLiteral("Supprimer ce mouvement financier"), page, bar);
    BDuplicateMvt = toolButton(QStringLiteral("Dupliquer"), "BDuplicateMvt", QString(), page, bar);
    bar->addStretch(1);
    layout->addLayout(bar);
    tvMvts = new GridView(page);
    tvMvts->setObjectName(QStringLiteral("tvMvts"));
    layout->addWidget(tvMvts, 1);
    lgOnglets->addTab(page, QStringLiteral("Mouvements financiers"));

    tvMvts->setSource(m_data->fMVTS);
    tvMvts->setEditorWheelNeedsCtrl(true);
    // A second LookupList over the same `ql_contrats` as the balances grid, so one call to
    // readPayeeContracts() serves both tabs.
    tvMvts->gridModel()->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(m_data->ql_contrats, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    tvMvts->gridModel()->setDisplayFormat(QStringLiteral("montant"), QStringLiteral("# ##0.00"));
    auto *columns = new ui::GridColumnSetup(tvMvts);
    columns->setColumns({Col{QStringLiteral("dateope"), QStringLiteral("Date opération")},
                         Col{QStringLiteral("dateetat"), QStringLiteral("Période")},
                         Col{QStringLiteral("idcontrat"), QStringLiteral("Contrat")},
                         Col{QStringLiteral("libelle"), QStringLiteral("Libellé")},
                         Col{QStringLiteral("montant"), QStringLiteral("Montant")},
                         Col{QStringLiteral("tva"), QStringLiteral("Tva")},
                         Col{QStringLiteral("isnet"), QStringLiteral("Net")}});
    columns->setFooter(QStringLiteral("montant"), SummaryKind::Sum);
    // Grouped by contract, the groups always open. The movements are read
    // when their tab is first shown: the grouping waits for their columns.
    QTreeView *view = tvMvts->view();
    // QTreeView emits this once the group has closed, so the handler opens it again. `view` is
    // also the context object, which ends the connection when the view is destroyed.
    connect(view, &QTreeView::collapsed, view, [view](const QModelIndex &index) { view->expand(index); });
    auto expand = [view] { view->expandAll(); };
    // The grouping is set only while there is none, so this can run at every reset: the direct
    // call below tries at once, a later reset tries again if that did not take, and a grouping
    // already in force is kept.
    auto group = [this, view] {
        if (tvMvts->groupColumns().isEmpty())
            tvMvts->setGroupColumns({QStringLiteral("idcontrat")});
        view->expandAll();
    };
    group();
    // Queued, so that the slots run from the event loop, after the grid has handled the same
    // signal itself. Called directly, they could expand a view that does not yet have the new
    // rows. Inserted rows need only the expansion, a reset may need the grouping as well.
    connect(m_data->fMVTS, &RowSource::sourceReset, view, group, Qt::QueuedConnection);
    connect(m_data->fMVTS, &RowSource::rowsInserted, view, expand, Qt::QueuedConnection);
    connect(BAddMvt, &QPushButton::clicked, this, &TFFicheBeneficiaire::aAddMvtExecute);
    connect(BDeleteMvt, &QPushButton::clicked, this, &TFFicheBeneficiaire::aDeleteMvtExecute);
    connect(BDuplicateMvt, &QPushButton::clicked, this, &TFFicheBeneficiaire::aDuplicateMvtExecute);
}

// When `tab` is not the current one, the change of index emits currentChanged, so tabChosen() runs
// too and opens that tab's dataset if it is closed.
void TFFicheBeneficiaire::reveal(int tab)
{
    lgOnglets->setCurrentIndex(tab);
}

void TFFicheBeneficiaire::tabChosen(int index)
{
    // The cursor object lives until the method returns, so it covers the whole command below.
    ui::WaitCursor wait;
    runCardCommand([&] {
        switch (index) {
        case TabMouvements:
            // The contract list is asked for at each visit and before the rows, whose `idcontrat`
            // is displayed through it. The movements are opened only when closed, so coming back
            // to the tab does not open them a second time.
            m_data->readPayeeContracts();
            if (!m_data->fMVTS->isOpen())
                m_data->fMVTS->open();
            // Also needed on a return to the tab, when the dataset is already open and no reset
            // comes to trigger the expansion.
            tvMvts->view()->expandAll();
            break;
        case TabContrats:
            // The links tab looks up its contracts through a different list from the two other
            // grids, hence a different call, again made ahead of the rows.
            m_data->readContractList();
            if (!m_data->qLienContratBenef->isOpen())
                m_data->qLienContratBenef->open();
            break;
        case TabSoldes:
            m_data->readPayeeContracts();
            if (!m_data->TBenefContrats->isOpen())
                m_data->TBenefContrats->open();
            break;
        // The details tab ends up here: its editors are bound to the payee's record, which the
        // constructor opens.
        default:
            break;
        }
    });
}

// ---- balances and movements

void TFFicheBeneficiaire::aAddSoldeExecute()
{
    // Showing the tab normally opens the dataset already. The test lets the command work without
    // that visit, since a row can be inserted only in an open dataset. The focus is set outside
    // the command, so that the new row can be filled in from the keyboard.
    runCardCommand([this] {
        if (!m_data->TBenefContrats->isOpen())
            m_data->TBenefContrats->open();
        m_data->TBenefContrats->insert();
    });
    tvSoldes->setFocus();
}

void TFFicheBeneficiaire::aDeleteSoldeExecute()
{
    // Without a current row there is nothing to delete, so the method returns before asking. Any
    // answer but Yes leaves the balance in place.
    if (m_data->TBenefContrats->currentRow() < 0)
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer ce solde ?"), Buttons::YesNo) == Answer::Yes)
        runCardCommand([this] { m_data->TBenefContrats->remove(); });
}

void TFFicheBeneficiaire::aAddMvtExecute()
{
    // Follows the same steps as aAddSoldeExecute(): open if needed, insert, then focus the grid.
    runCardCommand([this] {
        if (!m_data->fMVTS->isOpen())
            m_data->fMVTS->open();
        m_data->fMVTS->insert();
    });
    tvMvts->setFocus();
}

void TFFicheBeneficiaire::aDeleteMvtExecute()
{
    // The same guard as for balances: no question is asked when no movement is current.
    if (m_data->fMVTS->currentRow() < 0)
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer ce mouvement financier ?"), Buttons::YesNo) ==
        Answer::Yes)
        runCardCommand([this] { m_data->fMVTS->remove(); });
}

void TFFicheBeneficiaire::aDuplicateMvtExecute()
{
    // A closed dataset, an empty one or one without a current row offers nothing to copy, and the
    // click then has no effect. Unlike the add command, this one does not open the dataset, as a
    // freshly opened list would hold no movement the user had chosen.
    if (!m_data->fMVTS->isOpen() || m_data->fMVTS->rowCount() == 0 || m_data->fMVTS->currentRow() < 0)
        return;
    // The data class copies the focused movement; the rowsInserted connection made in
    // buildMovements() expands the groups again when a row is added.
    runCardCommand([this] { m_data->duplicateFocusedMovement(); });
}

} // namespace zelmo::entitylists
