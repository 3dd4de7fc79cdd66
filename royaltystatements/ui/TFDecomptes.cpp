#include "royaltystatements/ui/TFDecomptes.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/DisplayFormat.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/rules/TFPreFlightChecks.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "royaltystatements/run/StatementRun.h"
#include "royaltystatements/ui/RowButtonsDelegate.h"
#include "royaltystatements/ui/StatementProgressPage.h"
#include "royaltystatements/wizard/PeriodShortcuts.h"
#include "royaltystatements/wizard/RunPeriod.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <stdexcept>

namespace zelmo::royaltystatements
{

namespace
{

const QString kSettingsGroup = QStringLiteral("TFDecomptes");

// The payees linked to at least one active contract.
const QString kPreBenefSql =
    QStringLiteral("SELECT b.idbeneficiaire, b.nom, a.nom AS nomartiste, a.prenom AS prenomartiste,"
                   " coalesce(b.enanglais, false) AS enanglais, b.periodicity,"
                   " min(c.datedernierecloture) AS cloturemin, max(c.datedernierecloture) AS cloturemax"
                   " FROM beneficiaires b"
                   " JOIN liencontratbenef l ON l.idbeneficiaire = b.idbeneficiaire"
                   " JOIN contrats c ON c.idcontrat = l.idcontrat AND c.isactive"
                   " LEFT JOIN artists a ON a.idad = b.idad"
                   " GROUP BY b.idbeneficiaire, b.nom, a.nom, a.prenom, b.enanglais, b.periodicity"
                   " ORDER BY upper(b.nom), b.idbeneficiaire");

// One row per payee and company of the run, with the company's totals.
const QString kBenefSql = QStringLiteral(
    "SELECT DISTINCT l.idbeneficiaire, b.nom, l.brutp, l.brutn, l.reserves, l.isdone, l.soldectr,"
    " s.idsociete, s.nom AS nomsociete, t.brut, b.adr1, b.adr2, b.adr3, b.adr4, b.adr5, b.isetranger,"
    " coalesce(b.enanglais, false) AS enanglais, b.email, b.numerocomptable, b.numtvaintracomm, b.numsecu,"
    " b.issociete, b.objetdecompte, b.calcchargessociales, b.prelevementsource, b.calctva,"
    " t.brutbenef, t.solde, a.nom AS nomartiste, s.seuilsurbrut"
    " FROM tmplistebenefs l"
    " JOIN beneficiaires b ON b.idbeneficiaire = l.idbeneficiaire"
    " JOIN (SELECT idbeneficiaire, idsoc, sum(brut) AS brut,"
    "       arrondis(sum(brut * partn / NULLIF(partd, 0))) AS brutbenef, sum(solde) AS solde"
    "       FROM tmpbenef GROUP BY idbeneficiaire, idsoc) t ON t.idbeneficiaire = l.idbeneficiaire"
    " JOIN societes s ON s.idsociete = t.idsoc"
    " LEFT JOIN artists a ON a.idad = b.idad"
    " ORDER BY nomsociete, b.nom, l.idbeneficiaire");

// A column of a grid's rows: from the result, or unbound (typed by the user).
struct ColumnSpec {
    QString name;
    bool unbound = false;
    Variant::Type type = Variant::Type::Text;
    bool readOnly = true;
    QString displayFormat{};
};

// The result's rows with the columns in the order given, unbound ones
// empty; the result's other columns follow, read-only.
void loadRows(MemoryRowSource &source, const db::ResultSet &rs, const QList<ColumnSpec> &specs)
{
    QVector<FieldDef> fields;
    QList<int> from; // result column, -1 unbound
    QSet<QString> named;
    for (const ColumnSpec &s : specs) {
        const int col = s.unbound ? -1 : rs.columnIndex(s.name);
        FieldDef f;
        f.name = s.name;
        f.type = col < 0 ? s.type : rs.columnType(col);
        f.readOnly = s.readOnly;
        f.displayFormat = s.displayFormat;
        fields << f;
        from << col;
        named.insert(s.name.toLower());
    }
    for (int c = 0; c < rs.columnCount(); ++c)
        if (!named.contains(rs.columnName(c).toLower())) {
            fields << FieldDef{rs.columnName(c), rs.columnType(c), QString(), true, false};
            from << c;
        }
    QVector<QVector<Variant>> rows;
    rows.reserve(rs.rowCount());
    for (int r = 0; r < rs.rowCount(); ++r) {
        QVector<Variant> row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << (from.at(i) < 0 ? Variant::null() : rs.value(r, from.at(i)));
        rows << row;
    }
    source.setFields(fields);
    source.setRows(rows);
}

// The summary's rows: an unticked selection is kept empty, so that the
// footer's count of the selection column counts the ticked rows.
class SummaryRows : public MemoryRowSource
{
public:
    using MemoryRowSource::MemoryRowSource;
    bool setValue(int row, int field, const Variant &value) override
    {
        if (this->field(field).name == QLatin1String("checked") && !value.isEmptyOrNull() && !value.toBool())
            return MemoryRowSource::setValue(row, field, Variant::null());
        return MemoryRowSource::setValue(row, field, value);
    }
};

bool isTicked(const RowSource &source, int row, const QString &field)
{
    const Variant v = source.value(row, field);
    return !v.isEmptyOrNull() && v.toBool();
}

QString paymentText(PaymentChoice choice)
{
    switch (choice) {
    case PaymentChoice::DoNotPay:
        return QStringLiteral("Ne pas payer");
    case PaymentChoice::Pay:
        return QStringLiteral("Payer");
    case PaymentChoice::ByThreshold:
        break;
    }
    return QStringLiteral("Selon seuil");
}

QString exceptionText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QLabel *titleLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    return l;
}

} // namespace

TFDecomptes::TFDecomptes(StatementWizardContext context, QWidget *parent)
    : QWidget(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("FDecomptes"));
    setWindowTitle(QStringLiteral("Décomptes de royalties"));

    qPreBenef = new MemoryRowSource({}, this);
    qBenef = new SummaryRows({}, this);
    qDebugList = new ResultRowSource(this);
    qErrors = new ResultRowSource(this);

    lPageTitle = titleLabel(this);
    pages = new QStackedWidget(this);
    pgWelcome = buildWelcome();
    pgProgress = new StatementProgressPage(this);
    pgSummary = buildSummary();
    pgActions = buildActions();
    pgProgress2 = buildProgress2();
    pgAllDone = buildAllDone();
    pgDebug = buildDebug();
    pgErrors = buildErrors();
    const QList<QPair<QWidget *, QString>> order{
        {pgWelcome, QStringLiteral("Welcome")},      {pgProgress, QStringLiteral("Progress")},
        {pgSummary, QStringLiteral("Summary")},      {pgActions, QStringLiteral("Actions")},
        {pgProgress2, QStringLiteral("Progress 2")}, {pgAllDone, QStringLiteral("All done")},
        {pgDebug, QStringLiteral("Debug")},          {pgErrors, QString()}};
    for (const auto &[page, title] : order) {
        page->setProperty("pageTitle", title);
        pages->addWidget(page);
        m_order << page;
    }
    // All done is reached only by a loop in which every row succeeded.
    m_hidden << pgAllDone << pgDebug << pgErrors;

    // Left: tool buttons and the info panel; right: the wizard's buttons.
    BShowErrors = new QPushButton(QStringLiteral("Voir les erreurs"), this);
    BSynthesis = new QPushButton(QStringLiteral("États de synthèse"), this);
    BDebug = new QPushButton(QStringLiteral("Debug"), this);
    BReloadCode = new QPushButton(QStringLiteral("Reload code"), this);
    BPreFlightChecks = new QPushButton(QStringLiteral("Pre-flight checks"), this);
    infoPanel = new QWidget(this);
    {
        auto *l = new QHBoxLayout(infoPanel);
        l->setContentsMargins(0, 0, 0, 0);
        auto *notice = new QLabel(QStringLiteral("<b>Des erreurs ont été détectées !</b>"), infoPanel);
        lInfoLink = new QLabel(QStringLiteral("<a href=\"errors\" style=\"color:red\">Voir les erreurs</a>"),
                               infoPanel);
        l->addWidget(notice);
        l->addWidget(lInfoLink);
        connect(lInfoLink, &QLabel::linkActivated, this, [this] { showErrorsPage(); });
    }
    BBack = new QPushButton(QStringLiteral("&Précédent"), this);
    BNext = new QPushButton(QStringLiteral("&Suivant"), this);
    BCancel = new QPushButton(QStringLiteral("Annuler"), this);
    BFinish = new QPushButton(QStringLiteral("Terminer"), this);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(BShowErrors), static_cast<QWidget *>(BSynthesis),
                       static_cast<QWidget *>(BDebug), static_cast<QWidget *>(BReloadCode),
                       static_cast<QWidget *>(BPreFlightChecks), infoPanel})
        buttons->addWidget(w);
    buttons->addStretch();
    for (QPushButton *b : {BBack, BNext, BCancel, BFinish})
        buttons->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(lPageTitle);
    main->addWidget(pages, 1);
    main->addLayout(buttons);

    connect(BBack, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Back); });
    connect(BNext, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Next); });
    connect(BCancel, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Cancel); });
    connect(BFinish, &QPushButton::clicked, this, [this] { WizardButtonClick(WizardButton::Finish); });
    connect(BShowErrors, &QPushButton::clicked, this, [this] { showErrorsPage(); });
    connect(BSynthesis, &QPushButton::clicked, this, [this] { writeSynthesis(); });
    connect(BDebug, &QPushButton::clicked, this, [this] { showDebugPage(); });
    connect(BReloadCode, &QPushButton::clicked, this, [this] {
        if (m_context.reloadStatementsCode)
            m_context.reloadStatementsCode();
    });
    connect(BPreFlightChecks, &QPushButton::clicked, this, [this] { openPreFlightChecks(); });
    BReloadCode->setEnabled(bool(m_context.reloadStatementsCode));
    if (!synthesisWorkbook()) {
        BSynthesis->setEnabled(false);
        BSynthesis->setToolTip(ui::kNotYetAvailable);
    }

    // Names the stored options and the translations know the widgets by.
    pgWelcome->setObjectName(QStringLiteral("pgWelcome"));
    pgSummary->setObjectName(QStringLiteral("pgSummary"));
    pgActions->setObjectName(QStringLiteral("pgActions"));
    pgProgress2->setObjectName(QStringLiteral("pgProgress2"));
    pgAllDone->setObjectName(QStringLiteral("pgAllDone"));
    pgDebug->setObjectName(QStringLiteral("pgDebug"));
    pgErrors->setObjectName(QStringLiteral("pgErrors"));
    BShowErrors->setObjectName(QStringLiteral("BShowErrors"));
    BSynthesis->setObjectName(QStringLiteral("BSynthesis"));
    BDebug->setObjectName(QStringLiteral("BDebug"));
    BReloadCode->setObjectName(QStringLiteral("BReloadCode"));
    BPreFlightChecks->setObjectName(QStringLiteral("BPreFlightChecks"));
    rbPrintFromLastClosure->setObjectName(QStringLiteral("rbPrintFromLastClosure"));
    rbRecalculate->setObjectName(QStringLiteral("rbRecalculate"));
    BOpenResults->setObjectName(QStringLiteral("BOpenResults"));
    EDateMin->setObjectName(QStringLiteral("EDateMin"));
    EDateMax->setObjectName(QStringLiteral("EDateMax"));
    BLastQuarter->setObjectName(QStringLiteral("BLastQuarter"));
    BLastSemester->setObjectName(QStringLiteral("BLastSemester"));
    ckUseNewCalculator->setObjectName(QStringLiteral("ckUseNewCalculator"));
    lTime2->setObjectName(QStringLiteral("lTime2"));
    ESousTitre->setObjectName(QStringLiteral("ESousTitre"));
    ESousTitreEn->setObjectName(QStringLiteral("ESousTitreEn"));
    EDateDecompte->setObjectName(QStringLiteral("EDateDecompte"));
    ckMasquerLignesATauxZero->setObjectName(QStringLiteral("ckMasquerLignesATauxZero"));
    ckMasquerLignesARemunerationNulle->setObjectName(QStringLiteral("ckMasquerLignesARemunerationNulle"));
    ckShowSummary->setObjectName(QStringLiteral("ckShowSummary"));
    cbMode->setObjectName(QStringLiteral("cbMode"));
    ckSendEmailToRealAddress->setObjectName(QStringLiteral("ckSendEmailToRealAddress"));
    ckViewPeriods->setObjectName(QStringLiteral("ckViewPeriods"));
    ckExportPDF->setObjectName(QStringLiteral("ckExportPDF"));
    ckExportExcel->setObjectName(QStringLiteral("ckExportExcel"));
    cbFormatsExport->setObjectName(QStringLiteral("cbFormatsExport"));
    EPdfPath->setObjectName(QStringLiteral("EPdfPath"));
    ckCloturer->setObjectName(QStringLiteral("ckCloturer"));
    ckEnvoyerParEmail->setObjectName(QStringLiteral("ckEnvoyerParEmail"));
    ckVirementsBancaires->setObjectName(QStringLiteral("ckVirementsBancaires"));
    mLog2->setObjectName(QStringLiteral("mLog2"));
    pb2->setObjectName(QStringLiteral("pb2"));
    EFilter->setObjectName(QStringLiteral("EFilter"));
    pgProgress->setObjectName(QStringLiteral("pgProgress"));
    pages->setObjectName(QStringLiteral("pages"));
    lPageTitle->setObjectName(QStringLiteral("lPageTitle"));
    infoPanel->setObjectName(QStringLiteral("infoPanel"));
    lInfoLink->setObjectName(QStringLiteral("lInfoLink"));
    BBack->setObjectName(QStringLiteral("BBack"));
    BNext->setObjectName(QStringLiteral("BNext"));
    BCancel->setObjectName(QStringLiteral("BCancel"));
    BFinish->setObjectName(QStringLiteral("BFinish"));
    vPreBenef->setObjectName(QStringLiteral("vPreBenef"));
    BPreNone->setObjectName(QStringLiteral("BPreNone"));
    BPreSelection->setObjectName(QStringLiteral("BPreSelection"));
    BPreAll->setObjectName(QStringLiteral("BPreAll"));
    VResume->setObjectName(QStringLiteral("VResume"));
    BResumeNone->setObjectName(QStringLiteral("BResumeNone"));
    BResumeAll->setObjectName(QStringLiteral("BResumeAll"));
    BResumeSelection->setObjectName(QStringLiteral("BResumeSelection"));
    BPdfPath->setObjectName(QStringLiteral("BPdfPath"));
    vDebug->setObjectName(QStringLiteral("vDebug"));
    vErrors->setObjectName(QStringLiteral("vErrors"));

    // The window's creation, in its order.
    if (m_context.makeRun) {
        m_run = m_context.makeRun(this);
        pgProgress->setRun(m_run.get());
        connect(m_run.get(), &StatementRun::runStarting, this, [this] {
            setPageVisible(pgSummary, false);
            setPageVisible(pgProgress, true);
            setCurrentPage(pgProgress);
        });
        connect(m_run.get(), &StatementRun::runFinished, this,
                [this](bool succeeded, const QString &) { runFinished(succeeded); });
    }
    openPayeeList();
    EDateDecompte->setDate(today());
    EPdfPath->setText(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                          .filePath(QStringLiteral("Zelmo")));
    const StatementWorkbooks &workbooks = statementWorkbooks();
    if (workbooks.loadExportFormats)
        cbFormatsExport->addItems(workbooks.loadExportFormats());
    cbFormatsExport->setCurrentIndex(-1);
    if (!workbooks.exportStatementToExcel) {
        ckExportExcel->setEnabled(false);
        ckExportExcel->setToolTip(ui::kNotYetAvailable);
        cbFormatsExport->setToolTip(ui::kNotYetAvailable);
    }
    if (!statementProducer()) {
        for (QCheckBox *b : {ckExportPDF, ckEnvoyerParEmail}) {
            b->setEnabled(false);
            b->setToolTip(ui::kNotYetAvailable);
        }
        m_previewButtons->setEnabled(0, false);
        m_previewButtons->setEnabled(1, false);
    }
    EDateMin->setEnabled(rbRecalculate->isChecked());
    ckUseNewCalculator->setChecked(m_context.developerMode);
    defaultSteps();
    setCurrentPage(pgWelcome);
}

TFDecomptes::~TFDecomptes()
{
    if (m_run && m_run->isRunning())
        m_run->cancelAndWait();
}

QDate TFDecomptes::today() const
{
    return m_context.today ? m_context.today() : QDate::currentDate();
}

QWidget *TFDecomptes::buildWelcome()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *mode = new QGroupBox(QStringLiteral("Mode de calcul"), page);
    rbPrintFromLastClosure =
        new QRadioButton(QStringLiteral("Calculer les décomptes depuis la dernière clôture"), mode);
    rbRecalculate = new QRadioButton(QStringLiteral("Calculer un décompte sur une période quelconque"), mode);
    rbPrintFromLastClosure->setChecked(true);
    BOpenResults = new QToolButton(mode);
    BOpenResults->setText(QStringLiteral("…"));
    BOpenResults->setToolTip(QStringLiteral("Ouvrir les résultats du dernier calcul"));
    {
        auto *l = new QGridLayout(mode);
        l->addWidget(rbPrintFromLastClosure, 0, 0);
        l->addWidget(BOpenResults, 0, 1, Qt::AlignRight);
        l->addWidget(rbRecalculate, 1, 0);
    }
    connect(rbRecalculate, &QRadioButton::toggled, this, [this](bool on) { EDateMin->setEnabled(on); });
    connect(BOpenResults, &QToolButton::clicked, this, [this] { OpenCalculationResults(); });

    auto *dates = new QGroupBox(QStringLiteral("Dates"), page);
    EDateMin = new ui::DateEdit(dates);
    EDateMax = new ui::DateEdit(dates);
    EDateMin->setDate(QDate(today().year(), 1, 1));
    EDateMax->setDate(today());
    BLastQuarter = new QPushButton(QStringLiteral("Dernier trimestre"), dates);
    BLastSemester = new QPushButton(QStringLiteral("Dernier semestre"), dates);
    {
        auto *l = new QFormLayout(dates);
        l->addRow(QStringLiteral("Début de période"), EDateMin);
        l->addRow(QStringLiteral("Fin de période"), EDateMax);
        auto *b = new QHBoxLayout;
        b->addWidget(BLastQuarter);
        b->addWidget(BLastSemester);
        l->addRow(b);
    }
    connect(BLastQuarter, &QPushButton::clicked, this, [this] { setLastQuarter(); });
    connect(BLastSemester, &QPushButton::clicked, this, [this] { setLastSemester(); });

    auto *top = new QHBoxLayout;
    top->addWidget(mode, 1);
    top->addWidget(dates);
    layout->addLayout(top);

    vPreBenef = new ui::GridView(page);
    vPreBenef->setObjectName(QStringLiteral("vPreBenef"));
    vPreBenef->setMultiSelect(true);
    vPreBenef->setFilterRowVisible(true);
    layout->addWidget(vPreBenef, 1);

    auto *sel = new QHBoxLayout;
    BPreNone = new QPushButton(QStringLiteral("Aucun"), page);
    BPreSelection = new QPushButton(QStringLiteral("Sélection"), page);
    BPreAll = new QPushButton(QStringLiteral("Tous"), page);
    for (QPushButton *b : {BPreNone, BPreSelection, BPreAll})
        sel->addWidget(b);
    sel->addStretch();
    ckUseNewCalculator = new QCheckBox(QStringLiteral("Utiliser le nouveau module de calcul"), page);
    sel->addWidget(ckUseNewCalculator);
    layout->addLayout(sel);
    connect(BPreNone, &QPushButton::clicked, this, [this] { preBenefNone(); });
    connect(BPreSelection, &QPushButton::clicked, this, [this] { preBenefSelection(); });
    connect(BPreAll, &QPushButton::clicked, this, [this] { preBenefAll(); });
    return page;
}

QWidget *TFDecomptes::buildSummary()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    lTime2 = new QLabel(page);
    layout->addWidget(lTime2);
    lRunPeriod = new QLabel(page);
    lRunPeriod->setObjectName(QStringLiteral("lRunPeriod"));
    layout->addWidget(lRunPeriod);

    auto *top = new QHBoxLayout;
    auto *statement = new QGroupBox(QStringLiteral("Décompte"), page);
    ESousTitre = new QLineEdit(statement);
    ESousTitreEn = new QLineEdit(statement);
    EDateDecompte = new ui::DateEdit(statement);
    {
        auto *l = new QFormLayout(statement);
        l->addRow(QStringLiteral("Sous-titre local"), ESousTitre);
        l->addRow(QStringLiteral("Sous-titre anglais"), ESousTitreEn);
        l->addRow(QStringLiteral("Date du décompte"), EDateDecompte);
    }
    auto *options = new QGroupBox(QStringLiteral("Options"), page);
    ckMasquerLignesATauxZero =
        new QCheckBox(QStringLiteral("Masquer les lignes pour lesquelles le taux est nul"), options);
    ckMasquerLignesATauxZero->setChecked(true);
    ckMasquerLignesARemunerationNulle =
        new QCheckBox(QStringLiteral("Masquer les lignes à rémunération nulle"), options);
    ckShowSummary = new QCheckBox(QStringLiteral("Inclure la synthèse"), options);
    ckShowSummary->setChecked(true);
    cbMode = new QComboBox(options);
    cbMode->addItems({QStringLiteral("Compact"), QStringLiteral("Détaillé"), QStringLiteral("Brouillon")});
    cbMode->setCurrentIndex(0);
    ckSendEmailToRealAddress =
        new QCheckBox(QStringLiteral("Envoyer les emails au(x) vrai(s) destinataire(s)"), options);
    ckSendEmailToRealAddress->setToolTip(QStringLiteral("Send email to real address"));
    ckViewPeriods = new QCheckBox(QStringLiteral("Voir les périodes incluses"), options);
    {
        auto *l = new QFormLayout(options);
        l->addRow(ckMasquerLignesATauxZero);
        l->addRow(ckMasquerLignesARemunerationNulle);
        l->addRow(ckShowSummary);
        l->addRow(QStringLiteral("Mode"), cbMode);
        l->addRow(ckSendEmailToRealAddress);
        l->addRow(ckViewPeriods);
    }
    top->addWidget(statement, 1);
    top->addWidget(options, 1);
    layout->addLayout(top);

    VResume = new ui::GridView(page);
    VResume->setObjectName(QStringLiteral("VResume"));
    VResume->setMultiSelect(true);
    VResume->setSource(qBenef);
    layout->addWidget(VResume, 1);
    m_payButtons = new RowButtonsDelegate(
        {QStringLiteral("Non"), QStringLiteral("Seuil"), QStringLiteral("Payer")}, true, this);
    m_previewButtons = new RowButtonsDelegate({QStringLiteral("A"), QStringLiteral("M")}, false, this);
    // A company's group row carries its name across the row and no buttons.
    for (RowButtonsDelegate *d : {m_payButtons, m_previewButtons})
        d->setRowHasButtons([this](const QModelIndex &index) {
            return index.model() != VResume->groupModel() || !VResume->groupModel()->isGroupRow(index);
        });
    connect(m_payButtons, &RowButtonsDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) {
                VResume->view()->setCurrentIndex(index);
                payButtonClick(VResume->focusedSourceRow(), button);
            });
    connect(m_previewButtons, &RowButtonsDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) {
                VResume->view()->setCurrentIndex(index);
                previewButtonClick(VResume->focusedSourceRow(), button);
            });
    // Companies' groups are always expanded.
    connect(VResume->view(), &QTreeView::collapsed, VResume->view(), &QTreeView::expand);
    connect(VResume, &ui::GridView::cellDoubleClicked, this,
            [this](int row, int) { summaryDoubleClick(row); });

    auto *sel = new QHBoxLayout;
    BResumeNone = new QPushButton(QStringLiteral("Aucun"), page);
    BResumeAll = new QPushButton(QStringLiteral("Tous"), page);
    BResumeSelection = new QPushButton(QStringLiteral("Sélection"), page);
    for (QPushButton *b : {BResumeNone, BResumeAll, BResumeSelection})
        sel->addWidget(b);
    sel->addStretch();
    layout->addLayout(sel);
    connect(BResumeNone, &QPushButton::clicked, this, [this] { resumeNone(); });
    connect(BResumeAll, &QPushButton::clicked, this, [this] { resumeAll(); });
    connect(BResumeSelection, &QPushButton::clicked, this, [this] { resumeSelection(); });
    return page;
}

QWidget *TFDecomptes::buildActions()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *exports = new QGroupBox(QStringLiteral("Exports"), page);
    ckExportPDF = new QCheckBox(QStringLiteral("Export PDF"), exports);
    ckExportExcel = new QCheckBox(QStringLiteral("Export Excel"), exports);
    cbFormatsExport = new QComboBox(exports);
    EPdfPath = new QLineEdit(exports);
    BPdfPath = new QToolButton(exports);
    BPdfPath->setText(QStringLiteral("…"));
    {
        auto *l = new QFormLayout(exports);
        l->addRow(ckExportPDF);
        l->addRow(ckExportExcel);
        l->addRow(QStringLiteral("Format d'export"), cbFormatsExport);
        auto *path = new QHBoxLayout;
        path->addWidget(EPdfPath, 1);
        path->addWidget(BPdfPath);
        l->addRow(QStringLiteral("Chemin exports"), path);
    }
    layout->addWidget(exports);
    ckCloturer = new QCheckBox(QStringLiteral("Clôturer"), page);
    ckEnvoyerParEmail = new QCheckBox(QStringLiteral("Envoyer par email"), page);
    ckVirementsBancaires = new QCheckBox(QStringLiteral("Virement bancaire"), page);
    ckVirementsBancaires->setEnabled(false);
    for (QCheckBox *b : {ckCloturer, ckEnvoyerParEmail, ckVirementsBancaires})
        layout->addWidget(b);
    layout->addStretch();
    for (QCheckBox *b : {ckExportPDF, ckExportExcel, ckCloturer, ckEnvoyerParEmail, ckVirementsBancaires})
        connect(b, &QCheckBox::clicked, this, [this] { ckExportExcelClick(); });
    connect(BPdfPath, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), EPdfPath->text());
        if (!folder.isEmpty())
            EPdfPath->setText(folder);
    });
    return page;
}

QWidget *TFDecomptes::buildProgress2()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    mLog2 = new QPlainTextEdit(page);
    mLog2->setReadOnly(true);
    mLog2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pb2 = new QProgressBar(page);
    layout->addWidget(mLog2, 1);
    layout->addWidget(pb2);
    return page;
}

QWidget *TFDecomptes::buildAllDone()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Tous les traitements sont terminés"), page));
    layout->addStretch();
    return page;
}

QWidget *TFDecomptes::buildDebug()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *filter = new QHBoxLayout;
    EFilter = new QLineEdit(page);
    filter->addWidget(new QLabel(QStringLiteral("Filter"), page));
    filter->addWidget(EFilter, 1);
    layout->addLayout(filter);
    vDebug = new ui::GridView(page);
    vDebug->setObjectName(QStringLiteral("vDebug"));
    vDebug->setReadOnly(true);
    vDebug->setSource(qDebugList);
    layout->addWidget(vDebug, 1);
    connect(EFilter, &QLineEdit::textChanged, this, [this] { debugFilterChanged(); });
    return page;
}

QWidget *TFDecomptes::buildErrors()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    vErrors = new ui::GridView(page);
    vErrors->setObjectName(QStringLiteral("vErrors"));
    vErrors->setReadOnly(true);
    vErrors->setSource(qErrors);
    layout->addWidget(vErrors, 1);
    connect(vErrors, &ui::GridView::cellDoubleClicked, this, [this](int row, int) { errorDoubleClick(row); });
    return page;
}

// ---- pages and buttons -------------------------------------------------

QWidget *TFDecomptes::page(Page which) const
{
    switch (which) {
    case Page::Welcome:
        return pgWelcome;
    case Page::Progress:
        return pgProgress;
    case Page::Summary:
        return pgSummary;
    case Page::Actions:
        return pgActions;
    case Page::Progress2:
        return pgProgress2;
    case Page::AllDone:
        return pgAllDone;
    case Page::Debug:
        return pgDebug;
    case Page::Errors:
        return pgErrors;
    }
    return nullptr;
}

bool TFDecomptes::isPageVisible(QWidget *page) const
{
    return !m_hidden.contains(page);
}

QWidget *TFDecomptes::currentPage() const
{
    return pages->currentWidget();
}

void TFDecomptes::setPageVisible(QWidget *page, bool visible)
{
    m_hidden.removeAll(page);
    if (!visible)
        m_hidden << page;
}

void TFDecomptes::setCurrentPage(QWidget *page)
{
    setPageVisible(page, true);
    pages->setCurrentWidget(page);
    lPageTitle->setText(page->property("pageTitle").toString());
    lPageTitle->setVisible(!lPageTitle->text().isEmpty());
    WizardPageChanged();
}

void TFDecomptes::navigate(int direction)
{
    for (int i = int(m_order.indexOf(currentPage())) + direction; i >= 0 && i < m_order.size();
         i += direction)
        if (isPageVisible(m_order.at(i))) {
            setCurrentPage(m_order.at(i));
            return;
        }
}

void TFDecomptes::closeWizard()
{
    // In the main window the frame closes, and the wizard with it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

bool TFDecomptes::runIsActive() const
{
    return (m_run && m_run->isRunning()) || m_loopRunning;
}

void TFDecomptes::WizardButtonClick(WizardButton button)
{
    QWidget *page = currentPage();
    switch (button) {
    case WizardButton::Back:
        if (runIsActive())
            return;
        if (page == pgDebug || page == pgErrors) {
            setCurrentPage(pgSummary);
            setPageVisible(pgDebug, false);
            setPageVisible(pgErrors, false);
            return;
        }
        navigate(-1);
        return;
    case WizardButton::Next:
        if (runIsActive() || !BNext->isEnabled())
            return;
        if (page == pgWelcome) {
            startRun();
            return;
        }
        if (page == pgActions) {
            if (!ui::checkTypedDate(EDateDecompte))
                return;
            if (ckExportExcel->isChecked() && cbFormatsExport->currentIndex() < 0) {
                userInteraction().showMessage(QStringLiteral("Vous devez choisir un format d'export"),
                                              MessageKind::Warning);
                return;
            }
            runActions();
            return;
        }
        navigate(1);
        return;
    case WizardButton::Cancel:
    case WizardButton::Finish:
        closeWizard();
        return;
    }
}

void TFDecomptes::WizardPageChanged()
{
    QWidget *page = currentPage();
    const bool summary = page == pgSummary;
    const bool errors = summary && qErrors->rowCount() > 0;
    BShowErrors->setVisible(errors);
    infoPanel->setVisible(errors);
    BSynthesis->setVisible(summary);
    BDebug->setVisible(summary);
    BPreFlightChecks->setVisible(page == pgWelcome);
    BReloadCode->setVisible(true);
    // While a run or the actions loop works, the wizard stays where it is.
    BBack->setEnabled(page != pgWelcome && !runIsActive());
    BFinish->setVisible(page == pgAllDone);
    BNext->setVisible(page != pgAllDone);
    if (page == pgActions) {
        BNext->setEnabled(false);
        ckExportExcelClick();
    } else {
        // The summary follows a run by itself; after a failed run nothing
        // lies beyond the progress page but actions without results.
        BNext->setEnabled(!runIsActive() && page != pgProgress &&
                          (page != pgWelcome || qPreBenef->rowCount() > 0));
    }
}

void TFDecomptes::ckExportExcelClick()
{
    cbFormatsExport->setEnabled(ckExportExcel->isChecked());
    EPdfPath->setEnabled(ckExportPDF->isChecked() || ckExportExcel->isChecked());
    BPdfPath->setEnabled(EPdfPath->isEnabled());
    if (currentPage() == pgActions)
        BNext->setEnabled(ckExportPDF->isChecked() || ckExportExcel->isChecked() || ckCloturer->isChecked() ||
                          ckEnvoyerParEmail->isChecked() || ckVirementsBancaires->isChecked());
}

// ---- welcome -------------------------------------------------------------

void TFDecomptes::openPayeeList()
{
    const db::ResultSet rs = m_context.connection->exec(kPreBenefSql);
    loadRows(*qPreBenef, rs,
             {{QStringLiteral("Selection"), true, Variant::Type::Boolean, false},
              {QStringLiteral("idbeneficiaire")},
              {QStringLiteral("enanglais")},
              {QStringLiteral("nom")},
              {QStringLiteral("nomartiste")},
              {QStringLiteral("prenomartiste")},
              {QStringLiteral("periodicity")},
              {QStringLiteral("cloturemin")},
              {QStringLiteral("cloturemax")}});
    vPreBenef->setSource(qPreBenef);
    const QList<QPair<QString, QString>> captions{
        {QStringLiteral("Selection"), QStringLiteral("Sélection")},
        {QStringLiteral("idbeneficiaire"), QStringLiteral("N°")},
        {QStringLiteral("enanglais"), QStringLiteral("En anglais")},
        {QStringLiteral("nom"), QStringLiteral("Nom du bénéficiaire")},
        {QStringLiteral("nomartiste"), QStringLiteral("Nom artiste")},
        {QStringLiteral("prenomartiste"), QStringLiteral("Prénom artiste")},
        {QStringLiteral("periodicity"), QStringLiteral("Périodicité")},
        {QStringLiteral("cloturemin"), QStringLiteral("Dernière clôture (min)")},
        {QStringLiteral("cloturemax"), QStringLiteral("Dernière clôture (max)")}};
    for (const auto &[field, caption] : captions)
        vPreBenef->gridModel()->setCaption(field, caption);
    for (int f = int(captions.size()); f < qPreBenef->fieldCount(); ++f)
        vPreBenef->setColumnHidden(qPreBenef->field(f).name, true);
    // Every row starts unticked.
    preBenefNone();
}

void TFDecomptes::preBenefAll()
{
    const int col = qPreBenef->fieldIndex(QStringLiteral("Selection"));
    for (int row : vPreBenef->visibleSourceRows())
        qPreBenef->setValue(row, col, true);
}

void TFDecomptes::preBenefNone()
{
    const int col = qPreBenef->fieldIndex(QStringLiteral("Selection"));
    for (int row = 0; row < qPreBenef->rowCount(); ++row)
        qPreBenef->setValue(row, col, false);
}

void TFDecomptes::preBenefSelection()
{
    const int col = qPreBenef->fieldIndex(QStringLiteral("Selection"));
    for (int row : vPreBenef->selectedSourceRows())
        qPreBenef->setValue(row, col, true);
}

void TFDecomptes::setLastQuarter()
{
    const Period p = lastQuarter(today());
    EDateMin->setDate(p.start);
    EDateMax->setDate(p.end);
}

void TFDecomptes::setLastSemester()
{
    const Period p = lastSemester(today());
    EDateMin->setDate(p.start);
    EDateMax->setDate(p.end);
}

void TFDecomptes::startRun()
{
    if (!m_run || !ui::checkTypedDate(EDateMin) || !ui::checkTypedDate(EDateMax))
        return;
    StatementRunRequest request;
    request.newEngine = ckUseNewCalculator->isChecked();
    request.anyPeriod = rbRecalculate->isChecked();
    request.fromLastClosing = rbPrintFromLastClosure->isChecked();
    request.periodStart = EDateMin->date();
    request.periodEnd = EDateMax->date();
    for (int row : vPreBenef->visibleSourceRows())
        if (isTicked(*qPreBenef, row, QStringLiteral("Selection")))
            request.payees << qPreBenef->value(row, QStringLiteral("idbeneficiaire")).toInt();
    // Ticked rows the filter hides still count.
    for (int row = 0; row < qPreBenef->rowCount(); ++row) {
        const int id = qPreBenef->value(row, QStringLiteral("idbeneficiaire")).toInt();
        if (isTicked(*qPreBenef, row, QStringLiteral("Selection")) && !request.payees.contains(id))
            request.payees << id;
    }
    if (request.payees.isEmpty() && vPreBenef->focusedSourceRow() >= 0)
        request.payees
            << qPreBenef->value(vPreBenef->focusedSourceRow(), QStringLiteral("idbeneficiaire")).toInt();
    if (request.payees.isEmpty())
        return;
    // A run refused before it starts ends no run: its bars stop here.
    if (m_run->start(request) != StatementRun::StartResult::Started)
        pgProgress->stopBusyBars();
    WizardPageChanged();
}

void TFDecomptes::runFinished(bool succeeded)
{
    if (!succeeded) {
        // The progress page keeps the error; Back returns to the welcome page.
        WizardPageChanged();
        return;
    }
    lTime2->setText(pgProgress->elapsedText());
    setPageVisible(pgProgress, false);
    OpenCalculationResults();
}

// ---- summary -------------------------------------------------------------

void TFDecomptes::OpenCalculationResults()
{
    // The results are those of the run the work tables hold, with its period.
    const db::ResultSet run = m_context.connection->exec(QStringLiteral(
        "SELECT idcalculation, datemin, datemax, coalesce(forcedatedebut, false) FROM tmpcalcul"));
    m_idCalculation = run.rowCount() == 1 ? run.value(0, 0).toInt() : 0;
    m_runStart = QDate();
    m_runEnd = QDate();
    bool anyPeriod = false;
    if (run.rowCount() == 1) {
        auto date = [&](int col) {
            const Variant v = run.value(0, col);
            return v.isEmptyOrNull() ? QDate() : datetime::toDate(v.toDateTime());
        };
        m_runStart = date(1);
        m_runEnd = date(2);
        anyPeriod = run.value(0, 3).toBool();
    }
    // The run's period is shown apart: a run from the last closing starts at
    // a bound of its own, never a start the user typed or one to keep.
    lRunPeriod->setText(runPeriodText(anyPeriod, m_runStart, m_runEnd));

    const db::ResultSet rs = m_context.connection->exec(kBenefSql);
    const QString euros = DisplayFormat::Euros;
    loadRows(*qBenef, rs,
             {{QStringLiteral("checked"), true, Variant::Type::Boolean, false},
              {QStringLiteral("idbeneficiaire")},
              {QStringLiteral("nom")},
              {QStringLiteral("enanglais"), false, Variant::Type::Boolean, false},
              {QStringLiteral("email"), false, Variant::Type::Text, false},
              {QStringLiteral("NumBonDeCommande"), true, Variant::Type::Text, false},
              {QStringLiteral("brut"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("brutp"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("brutn"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("reserves"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("soldectr"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("brutbenef"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("solde"), false, Variant::Type::Text, true, euros},
              // Written by the row buttons only: no editor in the grid.
              {QStringLiteral("Paiement"), true, Variant::Type::Text, false},
              {QStringLiteral("BButtons"), true, Variant::Type::Text, true},
              {QStringLiteral("nomsociete")},
              {QStringLiteral("idsociete")},
              {QStringLiteral("DoWePay"), true, Variant::Type::Integer, false}});
    VResume->setSource(qBenef);
    const QList<QPair<QString, QString>> captions{
        {QStringLiteral("checked"), QStringLiteral("Sélect.")},
        {QStringLiteral("idbeneficiaire"), QStringLiteral("idBeneficiaire")},
        {QStringLiteral("nom"), QStringLiteral("Bénéficiaires")},
        {QStringLiteral("enanglais"), QStringLiteral("En anglais")},
        {QStringLiteral("email"), QStringLiteral("email")},
        {QStringLiteral("NumBonDeCommande"), QStringLiteral("N° bon de commande")},
        {QStringLiteral("brut"), QStringLiteral("Brut ctr")},
        {QStringLiteral("brutp"), QStringLiteral("Brut +")},
        {QStringLiteral("brutn"), QStringLiteral("Brut -")},
        {QStringLiteral("reserves"), QStringLiteral("Réserves")},
        {QStringLiteral("soldectr"), QStringLiteral("Solde")},
        {QStringLiteral("brutbenef"), QStringLiteral("Brut bénef")},
        {QStringLiteral("solde"), QStringLiteral("solde")},
        {QStringLiteral("Paiement"), QStringLiteral("Pay ?")},
        {QStringLiteral("BButtons"), QStringLiteral("Aperçu")},
        {QStringLiteral("nomsociete"), QStringLiteral("Société")}};
    for (const auto &[field, caption] : captions)
        VResume->gridModel()->setCaption(field, caption);
    VResume->gridModel()->setCaptionHidden(QStringLiteral("BButtons"), true);
    VResume->gridModel()->setHint(QStringLiteral("BButtons"),
                                  statementProducer() ? QStringLiteral("Aperçu") : ui::kNotYetAvailable);
    const QStringList shown{QStringLiteral("checked"),  QStringLiteral("idbeneficiaire"),
                            QStringLiteral("nom"),      QStringLiteral("enanglais"),
                            QStringLiteral("email"),    QStringLiteral("NumBonDeCommande"),
                            QStringLiteral("brut"),     QStringLiteral("solde"),
                            QStringLiteral("Paiement"), QStringLiteral("BButtons")};
    for (int f = 0; f < qBenef->fieldCount(); ++f)
        VResume->setColumnHidden(qBenef->field(f).name, !shown.contains(qBenef->field(f).name));
    VResume->setFooterVisible(true);
    VResume->setFooterSummary(QStringLiteral("checked"), SummaryKind::Count);
    for (const char *f : {"brut", "brutp", "brutn", "reserves", "soldectr", "brutbenef", "solde"})
        VResume->setFooterSummary(QString::fromLatin1(f), SummaryKind::Sum);
    VResume->setGroupColumns({QStringLiteral("nomsociete")});
    VResume->sortBy(QStringLiteral("nom"));
    VResume->view()->setItemDelegateForColumn(qBenef->fieldIndex(QStringLiteral("Paiement")), m_payButtons);
    VResume->view()->setItemDelegateForColumn(qBenef->fieldIndex(QStringLiteral("BButtons")),
                                              m_previewButtons);
    // Each column as wide as its caption and values, so that the choices and
    // their buttons are in sight without scrolling; the rows must be shown to
    // count, and the selection column keeps to its caption (the company rows
    // span it).
    showGroupRows();
    for (int c : VResume->visibleColumns()) {
        const QString &name = qBenef->field(c).name;
        if (name == QLatin1String("checked")) {
            QTreeView *view = VResume->view();
            // A payee's row sits one level under its company's.
            const int depth = view->rootIsDecorated() ? 2 : 1;
            const int box =
                depth * view->indentation() + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 12;
            view->setColumnWidth(c, qMax(view->header()->sectionSizeHint(c), box));
        } else if (name != QLatin1String("Paiement") && name != QLatin1String("BButtons")) {
            VResume->view()->resizeColumnToContents(c);
        }
    }
    // Wide enough for the longest choice beside its three buttons.
    VResume->setColumnWidth(
        QStringLiteral("Paiement"),
        m_payButtons->preferredWidth(VResume->view()->font(), {paymentText(PaymentChoice::DoNotPay),
                                                               paymentText(PaymentChoice::ByThreshold),
                                                               paymentText(PaymentChoice::Pay)}));
    VResume->setColumnWidth(QStringLiteral("BButtons"),
                            m_previewButtons->preferredWidth(VResume->view()->font()));
    for (int row = 0; row < qBenef->rowCount(); ++row)
        setPayment(row, PaymentChoice::ByThreshold);
    showGroupRows();
    // The grouping rebuilds its rows when a value changes.
    QObject::disconnect(m_expandOnReset);
    QObject::disconnect(m_expandOnLayout);
    m_expandOnReset =
        connect(VResume->view()->model(), &QAbstractItemModel::modelReset, this, &TFDecomptes::showGroupRows);
    m_expandOnLayout = connect(VResume->view()->model(), &QAbstractItemModel::layoutChanged, this,
                               &TFDecomptes::showGroupRows);

    reopenErrors();
    setCurrentPage(pgSummary);
}

void TFDecomptes::showGroupRows()
{
    QTreeView *view = VResume->view();
    view->expandAll();
    const ui::GridGroupModel *groups = VResume->groupModel();
    if (view->model() != groups)
        return;
    // The company's name spans the row instead of being cut to the width of
    // the selection column.
    for (int r = 0; r < groups->rowCount(); ++r)
        view->setFirstColumnSpanned(r, QModelIndex(), groups->isGroupRow(groups->index(r, 0)));
}

// The whole message of each row: the column is as wide as the messages on
// screen, and a message the grid cannot show whole shows on hover.
void TFDecomptes::showMessagesWhole(ui::GridView *grid, const QString &field)
{
    grid->setCellHints(true);
    QTreeView *view = grid->view();
    const int column = grid->source()->fieldIndex(field);
    if (column < 0)
        return;
    view->resizeColumnToContents(column);
}

void TFDecomptes::reopenErrors()
{
    qErrors->setResult(m_context.connection->exec(QStringLiteral("SELECT * FROM tmperrors;")));
    vErrors->setSource(qErrors);
    for (const auto &[field, caption] :
         QList<QPair<QString, QString>>{{QStringLiteral("idvente"), QStringLiteral("N°vte")},
                                        {QStringLiteral("idcontrat"), QStringLiteral("N°Ctr")},
                                        {QStringLiteral("typ"), QStringLiteral("Type")},
                                        {QStringLiteral("msg"), QStringLiteral("Message")}})
        vErrors->gridModel()->setCaption(field, caption);
}

void TFDecomptes::setPayment(int sourceRow, PaymentChoice choice)
{
    qBenef->setValue(sourceRow, qBenef->fieldIndex(QStringLiteral("DoWePay")), int(choice));
    qBenef->setValue(sourceRow, qBenef->fieldIndex(QStringLiteral("Paiement")), paymentText(choice));
}

void TFDecomptes::payButtonClick(int sourceRow, int button)
{
    if (sourceRow < 0 || sourceRow >= qBenef->rowCount())
        return;
    static const PaymentChoice choices[] = {PaymentChoice::DoNotPay, PaymentChoice::ByThreshold,
                                            PaymentChoice::Pay};
    if (button >= 0 && button < 3)
        setPayment(sourceRow, choices[button]);
}

StatementOptions TFDecomptes::statementOptions() const
{
    StatementOptions o;
    o.interaction = &userInteraction();
    o.subtitle = ESousTitre->text();
    o.subtitleEn = ESousTitreEn->text();
    o.statementDate = EDateDecompte->date();
    o.hideZeroRateLines = ckMasquerLignesATauxZero->isChecked();
    o.hideZeroPayLines = ckMasquerLignesARemunerationNulle->isChecked();
    o.showSummary = ckShowSummary->isChecked();
    o.mode = cbMode->currentText();
    o.sendEmailToRealAddress = ckSendEmailToRealAddress->isChecked();
    o.viewPeriods = ckViewPeriods->isChecked();
    o.exportFolder = EPdfPath->text();
    o.idCalculation = m_idCalculation;
    o.periodStart = m_runStart;
    o.periodEnd = m_runEnd;
    o.actionsLog = [this](const QString &line) { mLog2->appendPlainText(line); };
    // Events are let through every 50 ms: once per line would cost more than
    // the export itself on a payee's hundreds of thousands of lines.
    auto sinceEvents = std::make_shared<QElapsedTimer>();
    sinceEvents->start();
    o.actionsProgress = [this, rowsMaximum = pb2->maximum(), rowsValue = pb2->value(),
                         sinceEvents](const QString &caption, int position, int maximum) {
        if (caption.isEmpty() && maximum == 0) {
            pb2->resetFormat();
            pb2->setMaximum(rowsMaximum);
            pb2->setValue(rowsValue);
            return;
        }
        if (!caption.isEmpty())
            pb2->setFormat(caption + QStringLiteral(" %p%"));
        pb2->setMaximum(maximum);
        pb2->setValue(position);
        if (position == 0 || position == maximum || sinceEvents->elapsed() >= 50) {
            QApplication::processEvents();
            sinceEvents->restart();
        }
    };
    return o;
}

StatementRow TFDecomptes::summaryRow(int sourceRow) const
{
    StatementRow r;
    r.idsociete = qBenef->value(sourceRow, QStringLiteral("idsociete")).toInt();
    r.idbeneficiaire = qBenef->value(sourceRow, QStringLiteral("idbeneficiaire")).toInt();
    r.nom = qBenef->value(sourceRow, QStringLiteral("nom")).toString();
    r.email = qBenef->value(sourceRow, QStringLiteral("email")).toString();
    r.enanglais = qBenef->value(sourceRow, QStringLiteral("enanglais")).toBool();
    r.choice = PaymentChoice(qBenef->value(sourceRow, QStringLiteral("DoWePay")).toInt());
    r.orderNumber = qBenef->value(sourceRow, QStringLiteral("NumBonDeCommande")).toString();
    return r;
}

void TFDecomptes::previewButtonClick(int sourceRow, int button)
{
    const ProduceStatementFn &produce = statementProducer();
    if (!produce || sourceRow < 0 || sourceRow >= qBenef->rowCount() || !ui::checkTypedDate(EDateDecompte))
        return;
    try {
        produce(*m_context.connection, statementOptions(), summaryRow(sourceRow),
                button == 0 ? QLatin1Char('A') : QLatin1Char('M'));
    } catch (...) {
        // The production has shown its failure already.
    }
}

void TFDecomptes::summaryDoubleClick(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= qBenef->rowCount())
        return;
    try {
        OpenCardForField(QStringLiteral("idbeneficiaire"),
                         qBenef->value(sourceRow, QStringLiteral("idbeneficiaire")));
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

void TFDecomptes::resumeAll()
{
    const int col = qBenef->fieldIndex(QStringLiteral("checked"));
    for (int row = 0; row < qBenef->rowCount(); ++row)
        qBenef->setValue(row, col, true);
}

void TFDecomptes::resumeNone()
{
    const int col = qBenef->fieldIndex(QStringLiteral("checked"));
    for (int row = 0; row < qBenef->rowCount(); ++row)
        qBenef->setValue(row, col, false);
}

void TFDecomptes::resumeSelection()
{
    const int col = qBenef->fieldIndex(QStringLiteral("checked"));
    for (int row : VResume->selectedSourceRows())
        qBenef->setValue(row, col, true);
}

// ---- errors, debug, tools ----------------------------------------------

void TFDecomptes::showErrorsPage()
{
    setPageVisible(pgErrors, true);
    setCurrentPage(pgErrors);
    showMessagesWhole(vErrors, QStringLiteral("msg"));
}

void TFDecomptes::showDebugPage()
{
    qDebugList->setResult(m_context.connection->exec(QStringLiteral("SELECT * FROM debug ORDER BY ser;")));
    vDebug->setSource(qDebugList);
    vDebug->gridModel()->setCaption(QStringLiteral("ser"), QStringLiteral("Serial"));
    vDebug->gridModel()->setCaption(QStringLiteral("dt"), QStringLiteral("Dt"));
    vDebug->gridModel()->setCaption(QStringLiteral("t"), QStringLiteral("T"));
    debugFilterChanged();
    setPageVisible(pgDebug, true);
    setCurrentPage(pgDebug);
    // Measured once shown: a hidden grid lays out no rows.
    showMessagesWhole(vDebug, QStringLiteral("t"));
}

void TFDecomptes::debugFilterChanged()
{
    vDebug->clearFilters();
    if (!EFilter->text().isEmpty())
        vDebug->setFilterText(QStringLiteral("t"), EFilter->text());
}

void TFDecomptes::errorDoubleClick(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= qErrors->rowCount())
        return;
    const QString typ = qErrors->value(sourceRow, QStringLiteral("typ")).toString().trimmed().toUpper();
    try {
        if (typ == QLatin1String("CTR"))
            OpenCardForField(QStringLiteral("idcontrat"),
                             qErrors->value(sourceRow, QStringLiteral("idcontrat")));
        else if (typ == QLatin1String("VEN"))
            OpenCardForField(QStringLiteral("idvente"), qErrors->value(sourceRow, QStringLiteral("idvente")));
        else if (typ == QLatin1String("SUP"))
            // The server writes the release's key in the sales-line column.
            OpenCardForField(QStringLiteral("idsupport"),
                             qErrors->value(sourceRow, QStringLiteral("idvente")));
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

void TFDecomptes::openPreFlightChecks()
{
    try {
        auto *checks = new TFPreFlightChecks(
            *m_context.connection, QStringLiteral("PreFlightChecks.xml"),
            [](const QString &key, const Variant &value) { OpenCardForField(key, value); });
        auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (auto *area = sub ? qobject_cast<ui::MdiArea *>(sub->mdiArea()) : nullptr) {
            area->addWindow(checks)->show();
        } else {
            checks->setAttribute(Qt::WA_DeleteOnClose);
            checks->show();
        }
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

void TFDecomptes::writeSynthesis()
{
    const SynthesisWorkbookFn &synthesis = synthesisWorkbook();
    if (!synthesis)
        return;
    try {
        synthesis(*m_context.connection, m_idCalculation);
    } catch (...) {
        userInteraction().showMessage(exceptionText(), MessageKind::Error);
    }
}

// ---- actions -------------------------------------------------------------

void TFDecomptes::defaultSteps()
{
    auto produce = [this](const StatementRow &row, QChar action) {
        const ProduceStatementFn &producer = statementProducer();
        if (!producer)
            throw std::runtime_error(ui::kNotYetAvailable.toStdString());
        producer(*m_context.connection, statementOptions(), row, action);
    };
    actionSteps.exportPdf = [produce](const StatementRow &row) { produce(row, QLatin1Char('P')); };
    actionSteps.exportExcel = [this](const StatementRow &row) {
        if (!statementWorkbooks().exportStatementToExcel)
            throw std::runtime_error(ui::kNotYetAvailable.toStdString());
        statementWorkbooks().exportStatementToExcel(*m_context.connection, statementOptions(),
                                                    row.idbeneficiaire, row.idsociete,
                                                    cbFormatsExport->currentText());
    };
    actionSteps.sendEmail = [produce](const StatementRow &row) { produce(row, QLatin1Char('M')); };
    actionSteps.close = [this](const StatementRow &row, const QList<StatementRow> &closing,
                               const ClosingLog &log) {
        return CloseBeneficiaryAccounts(*m_context.connection, m_idCalculation, row.idbeneficiaire,
                                        row.idsociete, row.choice, payeesClosedWith(closing, row.idsociete),
                                        log);
    };
    actionSteps.interaction = &userInteraction();
    actionSteps.closingRefusals = [this](const QList<StatementRow> &closing) {
        return ClosingRefusals(*m_context.connection, closing);
    };
}

void TFDecomptes::runActions()
{
    m_loopRunning = true;
    setPageVisible(pgAllDone, false);
    setCurrentPage(pgProgress2);
    mLog2->clear();
    ChosenActions chosen;
    chosen.exportPdf = ckExportPDF->isChecked();
    chosen.exportExcel = ckExportExcel->isChecked();
    chosen.sendEmail = ckEnvoyerParEmail->isChecked();
    chosen.close = ckCloturer->isChecked();
    // The default folder is the user's own and may not exist yet.
    if ((chosen.exportPdf || chosen.exportExcel || chosen.sendEmail) && !EPdfPath->text().isEmpty())
        QDir().mkpath(EPdfPath->text());

    QList<StatementRow> ticked;
    for (int row = 0; row < qBenef->rowCount(); ++row)
        if (isTicked(*qBenef, row, QStringLiteral("checked")))
            ticked << summaryRow(row);
    pb2->setMaximum(int(ticked.size()));
    pb2->setValue(0);

    VResume->setUpdatesEnabled(false);
    bool ok = false;
    try {
        ok = RunBeneficiaryActions(
            ticked, chosen, actionSteps, [this](const QString &line) { mLog2->appendPlainText(line); },
            [this](int seen) {
                pb2->setValue(seen);
                QApplication::processEvents();
            });
    } catch (...) {
        mLog2->appendPlainText(exceptionText());
    }
    VResume->setUpdatesEnabled(true);
    m_loopRunning = false;
    if (ok)
        setCurrentPage(pgAllDone);
    else
        WizardPageChanged();
    if (m_closeRequested)
        closeWizard();
}

// ---- options kept per user -----------------------------------------------

void TFDecomptes::loadSettings()
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::restoreSubWindowPlacement(*this, *settings);
    auto text = [&](QLineEdit *e) {
        if (settings->contains(e->objectName()))
            e->setText(settings->value(e->objectName()).toString());
    };
    auto date = [&](ui::DateEdit *e) {
        const QDate d = settings->value(e->objectName()).toDate();
        if (isUserPeriodDate(d))
            e->setDate(d);
    };
    auto check = [&](QCheckBox *c) {
        if (settings->contains(c->objectName()))
            c->setChecked(settings->value(c->objectName()).toBool());
    };
    text(EPdfPath);
    date(EDateMax);
    date(EDateMin);
    check(ckShowSummary);
    check(ckMasquerLignesARemunerationNulle);
    text(ESousTitre);
    text(ESousTitreEn);
    check(ckViewPeriods);
    settings->endGroup();
}

void TFDecomptes::saveSettings() const
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::storeSubWindowPlacement(*this, *settings);
    for (const QLineEdit *e : {EPdfPath, ESousTitre, ESousTitreEn})
        settings->setValue(e->objectName(), e->text());
    for (const ui::DateEdit *e : {EDateMax, EDateMin})
        if (isUserPeriodDate(e->date()))
            settings->setValue(e->objectName(), e->date());
    for (const QCheckBox *c : {ckShowSummary, ckMasquerLignesARemunerationNulle, ckViewPeriods})
        settings->setValue(c->objectName(), c->isChecked());
    settings->endGroup();
}

void TFDecomptes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    loadSettings();
}

void TFDecomptes::closeEvent(QCloseEvent *event)
{
    if (m_loopRunning) {
        // The loop handles window events between rows: the window closes
        // once it has ended.
        m_closeRequested = true;
        event->ignore();
        return;
    }
    if (m_run && m_run->isRunning())
        m_run->cancelAndWait();
    if (m_placed)
        saveSettings();
    QWidget::closeEvent(event);
}

} // namespace zelmo::royaltystatements
