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
#include "entitylists/CloneContrat.h"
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
    buildDatasets();
    buildForm();
    buildContracts();
    buildBalances();
    buildMovements();
    setMainDataset(qBenef, ENom);
    addDataset(
        fMVTS, QStringLiteral("Voulez-vous enregistrer ce mouvement financier ?"),
        [this] { reveal(TabMouvements); }, false);
    addDataset(
        TBenefContrats, QStringLiteral("Voulez-vous enregistrer ce solde ?"), [this] { reveal(TabSoldes); },
        false);
    addDataset(
        qBenef, QStringLiteral("Voulez-vous enregistrer ce bénéficiaire ?"),
        [this] { reveal(TabCoordonnees); }, false);
    addDataset(
        qLienContratBenef, QStringLiteral("Voulez-vous enregistrer ce lien contrat/bénéficiaire ?"),
        [this] { reveal(TabContrats); }, false);
    qBenef->setParam(QStringLiteral("idbeneficiaire"), Variant(AIdBeneficiaire));
    runCardCommand([this] {
        qBenef->open();
        qArtists->setResult(m_context.connection->exec(QStringLiteral(
            "SELECT idad, nom, prenom, concat_ws(' ', nom, prenom) AS nomprenom FROM artists ORDER BY nom")));
    });
}

void TFFicheBeneficiaire::buildDatasets()
{
    db::Connection &c = *m_context.connection;
    const QString key = QStringLiteral("idbeneficiaire");
    qBenef =
        namedDataset(c, this, "qBenef",
                     QStringLiteral("SELECT * FROM beneficiaires WHERE idbeneficiaire = :idbeneficiaire"));
    qBenef->setUpdateTable(QStringLiteral("beneficiaires"), key);
    qBenef->setKeySequence(QStringLiteral("beneficiaires_id_seq"));

    qArtists = new ResultRowSource(this);
    qContrats = new ResultRowSource(this);
    ql_contrats = new ResultRowSource(this);

    qLienContratBenef = namedDataset(
        c, this, "qLienContratBenef",
        QStringLiteral(
            "SELECT '...'::text AS ouvrir, lcb.idliencontratbenef, lcb.idcontrat, lcb.idbeneficiaire, "
            "lcb.proratan, lcb.proratad, "
            "lcb.sortorder, c.lettrage, c.isactive FROM liencontratbenef lcb "
            "JOIN contrats c ON c.idcontrat=lcb.idcontrat WHERE lcb.idbeneficiaire = :idbeneficiaire "
            "ORDER BY lcb.sortorder, c.numero"));
    qLienContratBenef->setUpdateTable(QStringLiteral("liencontratbenef"),
                                      QStringLiteral("idliencontratbenef"));
    qLienContratBenef->setKeySequence(QStringLiteral("liencontratbenef_idliencontratbenef_seq"));
    qLienContratBenef->setFieldReadOnly(QStringLiteral("ouvrir"), true);
    qLienContratBenef->setFieldReadOnly(QStringLiteral("lettrage"), true);
    qLienContratBenef->setFieldReadOnly(QStringLiteral("isactive"), true);
    qLienContratBenef->setFieldRequired(QStringLiteral("idcontrat"), true);
    qLienContratBenef->setFieldRequired(key, true);
    qLienContratBenef->setMaster(qBenef, key, key);

    TBenefContrats =
        namedDataset(c, this, "TBenefContrats",
                     QStringLiteral("SELECT idsoldebenef, idbeneficiaire, idcontrat, solde, datecloture "
                                    "FROM benefcontrats WHERE idbeneficiaire = :idbeneficiaire "
                                    "ORDER BY datecloture, idsoldebenef"));
    TBenefContrats->setUpdateTable(QStringLiteral("benefcontrats"), QStringLiteral("idsoldebenef"));
    TBenefContrats->setKeySequence(QStringLiteral("benefcontrats_idsoldebenef_seq"));
    TBenefContrats->setMaster(qBenef, key, key);

    fMVTS = namedDataset(
        c, this, "fMVTS",
        QStringLiteral("SELECT idmvtfin, idbeneficiaire, montant, tva, isnet, idcontrat, dateope, "
                       "dateetat, libelle FROM mvtsfin WHERE idbeneficiaire = :idbeneficiaire "
                       "ORDER BY dateope, idmvtfin"));
    fMVTS->setUpdateTable(QStringLiteral("mvtsfin"), QStringLiteral("idmvtfin"));
    fMVTS->setKeySequence(QStringLiteral("mvtsfin_id_seq"));
    fMVTS->setMaster(qBenef, key, key);
}

void TFFicheBeneficiaire::buildForm()
{
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Nom"), this));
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
    EProrataN->setReadOnly(true);
    EProrataD->setReadOnly(true);
    auto *prorata = new QHBoxLayout;
    prorata->addWidget(EProrataN);
    prorata->addWidget(new QLabel(QStringLiteral("/"), page));
    prorata->addWidget(EProrataD);
    CBSociete = check(QStringLiteral("Est une société"), "CBSociete");
    CBChargesSociales = check(QStringLiteral("Calculer cotisations sociales"), "CBChargesSociales");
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
    commands = addCardCommands(this, foot, {qBenef, fMVTS, TBenefContrats, qLienContratBenef});

    auto *ed = new ui::DataEditors(qBenef, this);
    ed->bindText(ENom, QStringLiteral("nom"));
    for (int i = 0; i < 5; ++i)
        ed->bindText(EAdr[i], QStringLiteral("adr%1").arg(i + 1));
    ed->bindText(EEmail, QStringLiteral("email"));
    ed->bindText(EPseudo, QStringLiteral("pseudo"));
    ed->bindLookup(CBArtiste, QStringLiteral("idad"), qArtists, QStringLiteral("idad"),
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
    connect(lgOnglets, &QTabWidget::currentChanged, this, &TFFicheBeneficiaire::tabChosen);
}

void TFFicheBeneficiaire::buildContracts()
{
    const GridPage page =
        addGridPage(lgOnglets, QStringLiteral("Contrats"), QStringLiteral("tvContrats"), true);
    tvContrats = page.grid;
    navContrats = page.navigator;
    tvContrats->setSource(qLienContratBenef);
    tvContrats->setMultiSelect(true);
    tvContrats->setEditorWheelNeedsCtrl(true);
    ui::GridModel *model = tvContrats->gridModel();
    model->setLookup(QStringLiteral("idcontrat"), new LookupList(qContrats, QStringLiteral("idcontrat"),
                                                                 {QStringLiteral("numero")}, this));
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
    // The "Tri" column holds two characters on this card.
    qLienContratBenef->beforePost = [](Dataset &ds) {
        if (ds.fieldValue(QStringLiteral("sortorder")).toString().size() > 2)
            throw std::runtime_error("Tri : deux caractères au plus");
    };
    // The button column opens the row's contract card.
    model->setHint(QStringLiteral("ouvrir"), QStringLiteral("Ouvrir la fiche contrat"));
    connect(tvContrats->view(), &QTreeView::clicked, this, [this](const QModelIndex &index) {
        const int row = tvContrats->focusedSourceRow();
        if (row >= 0 && tvContrats->gridModel()->fieldName(index.column()) == QLatin1String("ouvrir"))
            openCardOf(QStringLiteral("idcontrat"),
                       qLienContratBenef->value(row, QStringLiteral("idcontrat")));
    });
    navContrats->setDataset(qLienContratBenef);
    navContrats->setGrid(tvContrats);
    navContrats->setVisibleButtons({GridNavigator::Insert, GridNavigator::Delete, GridNavigator::Post,
                                    GridNavigator::Cancel, GridNavigator::Refresh});
    navContrats->setButtonHint(GridNavigator::Refresh, QStringLiteral("Actualiser la liste"));
    bDupliquerContrat = navContrats->addCustomButton(QStringLiteral("Dupliquer ce contrat"));
    navContrats->setHandler([this](int index, bool &done) {
        // A link goes without a question.
        if (index == GridNavigator::Delete && qLienContratBenef->currentRow() >= 0) {
            done = true;
            runCardCommand([this] { qLienContratBenef->remove(); });
        } else if (index == bDupliquerContrat) {
            done = true;
            aCloneContractExecute();
        }
    });
}

void TFFicheBeneficiaire::reloadContractList()
{
    qContrats->setResult(m_context.connection->exec(
        QStringLiteral("SELECT idcontrat, numero, lettrage, isactive FROM contrats ORDER BY numero")));
}

void TFFicheBeneficiaire::aCloneContractExecute()
{
    const int row = qLienContratBenef->currentRow();
    if (row < 0)
        return;
    const Variant idcontrat = qLienContratBenef->value(row, QStringLiteral("idcontrat"));
    if (idcontrat.isNull())
        return;
    // The copy shows its own failure; the lists stay as they were.
    if (!CloneContrat(*m_context.connection, idcontrat.toInt(), userInteraction()))
        return;
    reloadContractList();
    qLienContratBenef->refresh();
}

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

    tvSoldes->setSource(TBenefContrats);
    tvSoldes->setEditorWheelNeedsCtrl(true);
    tvSoldes->gridModel()->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(ql_contrats, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    tvSoldes->gridModel()->setDisplayFormat(QStringLiteral("solde"), QStringLiteral("# ##0.00"));
    auto *columns = new ui::GridColumnSetup(tvSoldes);
    columns->setColumns({Col{QStringLiteral("idcontrat"), QStringLiteral("Contrat")},
                         Col{QStringLiteral("solde"), QStringLiteral("Solde")},
                         Col{QStringLiteral("datecloture"), QStringLiteral("Date clôture")}});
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

    tvMvts->setSource(fMVTS);
    tvMvts->setEditorWheelNeedsCtrl(true);
    tvMvts->gridModel()->setLookup(
        QStringLiteral("idcontrat"),
        new LookupList(ql_contrats, QStringLiteral("idcontrat"), {QStringLiteral("numero")}, this));
    tvMvts->gridModel()->setDisplayFormat(QStringLiteral("montant"), QStringLiteral("# ##0.00"));
    auto *columns = new ui::GridColumnSetup(tvMvts);
    columns->setColumns({Col{QStringLiteral("dateope"), QStringLiteral("Date opération")},
                         Col{QStringLiteral("dateetat"), QStringLiteral("Période")},
                         Col{QStringLiteral("idcontrat"), QString()},
                         Col{QStringLiteral("libelle"), QStringLiteral("Libellé")},
                         Col{QStringLiteral("montant"), QStringLiteral("Montant")},
                         Col{QStringLiteral("tva"), QStringLiteral("Tva")},
                         Col{QStringLiteral("isnet"), QStringLiteral("Net")}});
    columns->setFooter(QStringLiteral("montant"), SummaryKind::Sum);
    tvMvts->setGroupColumns({QStringLiteral("idcontrat")});
    // The contract groups stay open.
    QTreeView *view = tvMvts->view();
    connect(view, &QTreeView::collapsed, view, [view](const QModelIndex &index) { view->expand(index); });
    auto expand = [view] { view->expandAll(); };
    connect(fMVTS, &RowSource::sourceReset, view, expand, Qt::QueuedConnection);
    connect(fMVTS, &RowSource::rowsInserted, view, expand, Qt::QueuedConnection);
    connect(BAddMvt, &QPushButton::clicked, this, &TFFicheBeneficiaire::aAddMvtExecute);
    connect(BDeleteMvt, &QPushButton::clicked, this, &TFFicheBeneficiaire::aDeleteMvtExecute);
    connect(BDuplicateMvt, &QPushButton::clicked, this, &TFFicheBeneficiaire::aDuplicateMvtExecute);
}

void TFFicheBeneficiaire::reveal(int tab)
{
    lgOnglets->setCurrentIndex(tab);
}

void TFFicheBeneficiaire::reloadPayeeContracts()
{
    ql_contrats->setResult(m_context.connection->exec(
        QStringLiteral("SELECT c.idcontrat, c.numero FROM contrats c JOIN liencontratbenef l ON "
                       "l.idcontrat=c.idcontrat WHERE l.idbeneficiaire = :idbeneficiaire ORDER BY c.numero"),
        {{QStringLiteral("idbeneficiaire"), Variant(qBenef->currentRow() < 0 ? -1 : qBenef->currentKey())}}));
}

void TFFicheBeneficiaire::tabChosen(int index)
{
    ui::WaitCursor wait;
    runCardCommand([&] {
        switch (index) {
        case TabMouvements:
            reloadPayeeContracts();
            if (!fMVTS->isOpen())
                fMVTS->open();
            tvMvts->view()->expandAll();
            break;
        case TabContrats:
            reloadContractList();
            if (!qLienContratBenef->isOpen())
                qLienContratBenef->open();
            break;
        case TabSoldes:
            reloadPayeeContracts();
            if (!TBenefContrats->isOpen())
                TBenefContrats->open();
            break;
        default:
            break;
        }
    });
}

// ---- balances and movements

void TFFicheBeneficiaire::aAddSoldeExecute()
{
    runCardCommand([this] {
        if (!TBenefContrats->isOpen())
            TBenefContrats->open();
        TBenefContrats->insert();
    });
    tvSoldes->setFocus();
}

void TFFicheBeneficiaire::aDeleteSoldeExecute()
{
    if (TBenefContrats->currentRow() < 0)
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer ce solde ?"), Buttons::YesNo) == Answer::Yes)
        runCardCommand([this] { TBenefContrats->remove(); });
}

void TFFicheBeneficiaire::aAddMvtExecute()
{
    runCardCommand([this] {
        if (!fMVTS->isOpen())
            fMVTS->open();
        fMVTS->insert();
    });
    tvMvts->setFocus();
}

void TFFicheBeneficiaire::aDeleteMvtExecute()
{
    if (fMVTS->currentRow() < 0)
        return;
    if (userInteraction().ask(QStringLiteral("Supprimer ce mouvement financier ?"), Buttons::YesNo) ==
        Answer::Yes)
        runCardCommand([this] { fMVTS->remove(); });
}

void TFFicheBeneficiaire::aDuplicateMvtExecute()
{
    if (!fMVTS->isOpen() || fMVTS->rowCount() == 0 || fMVTS->currentRow() < 0)
        return;
    runCardCommand([this] {
        // The copy is made of the movement as saved.
        if (fMVTS->isEditing())
            fMVTS->post();
        m_context.connection->exec(
            QStringLiteral(
                "INSERT INTO mvtsfin (idbeneficiaire,dateope,dateetat,libelle,montant,tva,isnet,idcontrat) "
                "SELECT idbeneficiaire,dateope,dateetat,libelle,montant,tva,isnet,idcontrat FROM mvtsfin "
                "WHERE idmvtfin=:idmvtfin"),
            {{QStringLiteral("idmvtfin"), Variant(fMVTS->currentKey())}});
        fMVTS->refresh();
    });
}

} // namespace zelmo::entitylists
