/*
 * Drives a step-by-step sales import in one window. ImportState says which step is current,
 * ShowPageForState turns it into a page, and NextClick and BackClick move it: welcome, pre-import,
 * report, currencies if needed, validation, finished. The preview and the log are side pages; the
 * log has no state of its own. The pre-import works on m_files and calls back into this window for
 * progress, while preview, rates and validation work through the same connection afterwards.
 * Events are processed during a pre-import, so handlers can run in the middle of it and check
 * isRunning() first.
 */
#include "salesimports/ui/TFImportVentes.h"

#include "appcore/core/TypedNumber.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/DbError.h"
#include "appcore/db/Query.h"
#include "appcore/services/FilterList.h"
#include "appcore/settings/UserConfig.h"
#include "appcore/startup/RoleName.h"
#include "appcore/startup/TDM.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "importengine/model/EImporterException.h"
#include "salesimports/SalesImportError.h"
#include "salesimports/SalesImportValidation.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace zelmo::salesimports
{

namespace
{

QString text(const char *name)
{
    return resourceString(QStringLiteral("ImportVentes"), QString::fromLatin1(name));
}

// Tries the three exception types that carry their own message before falling back to what(),
// which is read as UTF-8. A new exception type with its own message needs a cast here, or the user
// sees only its what() text.
QString errorText(const std::exception &e)
{
    if (const auto *s = dynamic_cast<const SalesImportError *>(&e))
        return s->message();
    if (const auto *d = dynamic_cast<const db::DbError *>(&e))
        return d->message();
    if (const auto *i = dynamic_cast<const importengine::EImporterException *>(&e))
        return i->message();
    return QString::fromUtf8(e.what());
}

// A counter value typed by the user: none when the box is empty.
std::optional<Money> amountOf(const QString &typed, bool *ok)
{
    // Ordinary and no-break spaces are dropped as thousands separators and a comma becomes a
    // point: "1 234,50" reaches Money::parse as "1234.50".
    QString t = typed.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    *ok = true;
    // An empty box and an unreadable text both return no amount; only *ok tells them apart, true
    // for the first and false for the second. Callers that ignore it would take a typo for an
    // empty box. The pointer is written unconditionally, so it must not be null.
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<Money> m = Money::parse(t.toStdString());
    *ok = m.has_value();
    return m;
}

QString keptRateRefusal()
{
    return QStringLiteral("% à garder invalide : un pourcentage entre 0 et 100 est attendu");
}

QString rateRefusal(const QString &currency)
{
    return QStringLiteral("Taux invalide pour la devise « %1 » : un taux de change doit être supérieur à 0")
        .arg(currency);
}

// Runs `f` with the hourglass cursor.
void withWaitCursor(const std::function<void()> &f)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back even when f throws. The callers depend on this, as they
    // catch the exception outside and show a message box. Override cursors stack, so a nested call
    // restores only its own.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    f();
}

// Describes one column of an in-memory grid. Columns are text and editable unless told otherwise;
// most grids here are set read-only as a whole, so the flag counts mainly for the currencies
// table.
FieldDef field(const char *name, Variant::Type type = Variant::Type::Text, const QString &format = QString(),
               bool readOnly = false)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.displayFormat = format;
    f.readOnly = readOnly;
    return f;
}

// The currencies table: a row's amount always follows its new rate; a new
// rate is stored only when `acceptRate` takes it.
class CurrencyRows : public MemoryRowSource
{
public:
    using MemoryRowSource::MemoryRowSource;
    using MemoryRowSource::value;
    // Left unset, it lets every rate through. buildCurrenciesPage installs the check that also
    // tells the user why a rate was turned down.
    std::function<bool(int row, const Variant &rate)> acceptRate;
    bool setValue(int row, int field, const Variant &value) override
    {
        // A refused rate returns false before the base class stores it, so the row keeps its
        // former rate. The explicit this-> is needed because the parameter named field hides the
        // member function.
        if (acceptRate && this->field(field).name == QLatin1String("NewRate") && !acceptRate(row, value))
            return false;
        return MemoryRowSource::setValue(row, field, value);
    }
    Variant value(int row, int field) const override
    {
        // Amount is worked out at every read from the stored amount and rate, so 200 in currency
        // at a rate of 0.5 gives 100, and a new rate shows at once. Whatever setRows put in that
        // column is not used.
        if (this->field(field).name == QLatin1String("Amount"))
            return Variant(
                MemoryRowSource::value(row, fieldIndex(QStringLiteral("AmountInCurrency"))).toDouble() *
                MemoryRowSource::value(row, fieldIndex(QStringLiteral("NewRate"))).toDouble());
        return MemoryRowSource::value(row, field);
    }
};

} // namespace

// m_preImport receives this window as its host and reports back through status(), progress() and
// the like, so the widgets those methods write to must exist before a run. Pages and buttons are
// built first, then the lists are filled, and ShowPageForState comes last because updateButtons
// touches the whole button row.
TFImportVentes::TFImportVentes(TDM &dm, QWidget *parent)
    : QWidget(parent), m_dm(dm),
      m_preImport(new SalesPreImport(dm.PgConnection1(), static_cast<SalesPreImportHost &>(*this)))
{
    setObjectName(QStringLiteral("TFImportVentes"));
    setWindowTitle(QStringLiteral("Import de ventes"));
    // Closing destroys the window, which is why closeEvent refuses to close while a run is still
    // using it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);

    auto *layout = new QVBoxLayout(this);
    lTitle = new QLabel;
    QFont f = lTitle->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lTitle->setFont(f);
    lDescription = new QLabel;
    lDescription->setWordWrap(true);
    layout->addWidget(lTitle);
    layout->addWidget(lDescription);
    pages = new QStackedWidget;
    layout->addWidget(pages, 1);

    buildWelcomePage();
    buildProgressPage();
    buildReportPage();
    buildCurrenciesPage();
    buildPreviewPage();
    buildValidatePage();
    buildFinishedPage();
    buildLogsPage();

    auto *buttons = new QHBoxLayout;
    bJournal = new QPushButton(QStringLiteral("Journal"));
    bRecommencer = new QPushButton(QStringLiteral("Recommencer"));
    bBack = new QPushButton(QStringLiteral("Back"));
    bNext = new QPushButton(QStringLiteral("Next"));
    bCancel = new QPushButton(QStringLiteral("Cancel"));
    bFinish = new QPushButton(QStringLiteral("Finish"));
    buttons->addWidget(bJournal);
    buttons->addWidget(bRecommencer);
    buttons->addStretch(1);
    for (QPushButton *b : {bBack, bNext, bCancel, bFinish})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(bNext, &QPushButton::clicked, this, &TFImportVentes::NextClick);
    connect(bBack, &QPushButton::clicked, this, &TFImportVentes::BackClick);
    connect(bCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(bFinish, &QPushButton::clicked, this, &QWidget::close);
    connect(bJournal, &QPushButton::clicked, this, &TFImportVentes::JournalClick);
    connect(bRecommencer, &QPushButton::clicked, this, &TFImportVentes::RecommencerClick);

    // Started and stopped by RunPreImport. Its ticks arrive only when events are processed, which
    // during a run happens through processEvents().
    progressTimer = new QTimer(this);
    progressTimer->setInterval(200);
    connect(progressTimer, &QTimer::timeout, this, &TFImportVentes::updateProgressLabels);

    // The filters are loaded before the distributors because choosing a distributor can focus its
    // filter, and that needs the rows in place.
    RefreshFilterList();
    RefreshDealers();
    // In developer mode the distributor with id 1 and today's date are filled in. setCurrentIndex
    // fires ChooseDistributor, which writes to boxes of the preview page; all pages are built by
    // then.
    if (m_dm.values().DeveloperMode) {
        for (size_t i = 0; i < m_distributors.size(); ++i)
            if (m_distributors[i].iddistributeur == 1)
                EDistributeur->setCurrentIndex(int(i));
        ESaleDate->setDate(QDate::currentDate());
    }
    ShowPageForState();
}

TFImportVentes::~TFImportVentes() = default;

// ---------------------------------------------------------------- pages

void TFImportVentes::buildWelcomePage()
{
    pgWelcome = new QWidget;
    auto *l = new QVBoxLayout(pgWelcome);

    auto *dealer = new QHBoxLayout;
    dealer->addWidget(new QLabel(QStringLiteral("Distributeur")));
    EDistributeur = new QComboBox;
    EDistributeur->setMaxVisibleItems(20);
    dealer->addWidget(EDistributeur, 1);
    BRefreshDealers = new QPushButton(QStringLiteral("Actualiser"));
    BRefreshDealers->setToolTip(QStringLiteral("Actualiser la liste des distributeurs"));
    dealer->addWidget(BRefreshDealers);
    l->addLayout(dealer);
    connect(EDistributeur, &QComboBox::currentIndexChanged, this, &TFImportVentes::ChooseDistributor);
    connect(BRefreshDealers, &QPushButton::clicked, this, &TFImportVentes::RefreshDealers);

    // The rows follow m_files in the same order, so a row number of this grid is also an index
    // into m_files. The delete button relies on that, and the hidden idfile column is not
    // consulted.
    auto *filesSource =
        new MemoryRowSource({field("idfile", Variant::Type::Integer), field("Filename")}, this);
    vFiles = new ui::GridView;
    vFiles->setSource(filesSource);
    vFiles->setReadOnly(true);
    vFiles->setColumnHidden(QStringLiteral("idfile"), true);
    vFiles->view()->setHeaderHidden(true);
    // Each file by its name, its whole path on hover: the start of a long
    // folder would be all the narrow column shows.
    vFiles->gridModel()->setCellTextRule(
        QStringLiteral("Filename"), [](int, const Variant &path) -> std::optional<ui::GridModel::CellText> {
            return ui::GridModel::CellText{QFileInfo(path.toString()).fileName(), QColor()};
        });
    vFiles->gridModel()->setCellHintRule(QStringLiteral("Filename"),
                                         [](int, const Variant &path) { return path.toString(); });
    lFilesEmpty = new QLabel(QStringLiteral("Drag/Drop file(s) or directorie(s) here"));
    lFilesEmpty->setAlignment(Qt::AlignCenter);
    auto *nav = new QHBoxLayout;
    bAddFile = new QToolButton;
    bAddFile->setText(QStringLiteral("+"));
    bAddFile->setToolTip(QStringLiteral("Ajouter des fichiers"));
    bDeleteFile = new QToolButton;
    bDeleteFile->setText(QStringLiteral("-"));
    bDeleteFile->setToolTip(QStringLiteral("Supprimer le fichier"));
    lFilesCount = new QLabel;
    nav->addWidget(bAddFile);
    nav->addWidget(bDeleteFile);
    nav->addWidget(lFilesCount);
    nav->addStretch(1);
    l->addWidget(lFilesEmpty);
    l->addWidget(vFiles, 1);
    l->addLayout(nav);
    connect(bAddFile, &QToolButton::clicked, this, [this] {
        const QStringList chosen =
            QFileDialog::getOpenFileNames(this, QStringLiteral("Nom du fichier à importer"), QString(),
                                          QStringLiteral("Tous les fichiers (*)"));
        for (const QString &p : chosen)
            AddFileOrDir(p);
    });
    connect(bDeleteFile, &QToolButton::clicked, this, [this] {
        // With nothing focused the row is negative, so the range check also covers the empty list.
        // Later files move up one place, and refreshFilesGrid then focuses the file that took the
        // deleted one's row.
        const int row = vFiles->focusedSourceRow();
        if (row >= 0 && row < int(m_files.size())) {
            m_files.erase(m_files.begin() + row);
            refreshFilesGrid();
        }
    });

    // Filename and comment are hidden below but still needed: focusedFilterFile reads the first to
    // identify the chosen filter, and the label under the grid shows the second.
    auto *filters = new MemoryRowSource({field("overloaded", Variant::Type::Boolean), field("Name"),
                                         field("Type"), field("Filename"), field("comment")},
                                        this);
    vFiltres = new ui::GridView;
    vFiltres->setSource(filters);
    vFiltres->setReadOnly(true);
    vFiltres->gridModel()->setCaption(QStringLiteral("overloaded"), QStringLiteral(" "));
    vFiltres->gridModel()->setCaption(QStringLiteral("Name"), QStringLiteral("Filtres"));
    vFiltres->setColumnHidden(QStringLiteral("Filename"), true);
    vFiltres->setColumnHidden(QStringLiteral("comment"), true);
    lComment = new QLabel;
    lComment->setWordWrap(true);
    BRefreshFilterList = new QPushButton(QStringLiteral("Actualiser la liste des filtres"));
    l->addWidget(vFiltres, 2);
    l->addWidget(lComment);
    l->addWidget(BRefreshFilterList, 0, Qt::AlignLeft);
    // Losing the focused row empties the label, so the comment of a filter no longer selected does
    // not linger.
    connect(vFiltres, &ui::GridView::currentSourceRowChanged, this, [this, filters](int row) {
        lComment->setText(row >= 0 ? filters->value(row, QStringLiteral("comment")).toString() : QString());
    });
    connect(BRefreshFilterList, &QPushButton::clicked, this, &TFImportVentes::RefreshFilterList);

    auto *options = new QGroupBox(QStringLiteral("Options"));
    auto *ol = new QHBoxLayout(options);
    ckForceSalesDates = new QCheckBox(QStringLiteral("Forcer les dates de vente"));
    ESaleDate = new ui::DateEdit;
    // The lowest date stands for an empty box.
    ESaleDate->setEmptyAllowed(QDate(1900, 1, 1));
    ckDebug = new QCheckBox(QStringLiteral("Messages de débogage"));
    ol->addWidget(ckForceSalesDates);
    ol->addWidget(new QLabel(QStringLiteral("Date")));
    ol->addWidget(ESaleDate);
    ol->addWidget(ckDebug);
    ol->addStretch(1);
    l->addWidget(options);
    pages->addWidget(pgWelcome);
    // Comes last because it writes to the count label and the drop hint, both created above. On
    // the empty list it shows the hint and "0 fichier(s)".
    refreshFilesGrid();
}

void TFImportVentes::buildProgressPage()
{
    // The widgets of this page have two sources. State, file and tab arrive through the host
    // callbacks, while duration and line are read from m_preImport by updateProgressLabels at each
    // timer tick. The bar is written by both sides, with m_inLoad deciding whether the timer may
    // touch it.
    pgProgress = new QWidget;
    auto *form = new QFormLayout(pgProgress);
    LStatus = new QLabel;
    LTime = new QLabel;
    lFile = new QLabel;
    LTab = new QLabel;
    LLine = new QLabel;
    pb = new QProgressBar;
    BInterrupt = new QPushButton(QStringLiteral("Interrompre"));
    form->addRow(QStringLiteral("État"), LStatus);
    form->addRow(QStringLiteral("Durée"), LTime);
    form->addRow(QStringLiteral("Fichier"), lFile);
    form->addRow(QStringLiteral("Onglet"), LTab);
    form->addRow(QStringLiteral("Ligne"), LLine);
    form->addRow(pb);
    form->addRow(BInterrupt);
    connect(BInterrupt, &QPushButton::clicked, this, &TFImportVentes::InterruptClick);
    pages->addWidget(pgProgress);
}

void TFImportVentes::buildReportPage()
{
    pgCompteRendu = new QWidget;
    auto *l = new QVBoxLayout(pgCompteRendu);
    // refreshReport fills the rows in the order of m_files, so the row of a double click goes to
    // PreviewFile as an index without any lookup.
    vtFiles = new MemoryRowSource({field("idfile", Variant::Type::Integer), field("Filename"),
                                   field("ErrorMessage"), field("nbLines", Variant::Type::Integer),
                                   field("Montant", Variant::Type::Float, QStringLiteral("# ### ##0.00")),
                                   field("ActiveZones"), field("filenumber", Variant::Type::Integer)},
                                  this);
    gFiles = new ui::GridView;
    gFiles->setSource(vtFiles);
    gFiles->setReadOnly(true);
    gFiles->gridModel()->setCaption(QStringLiteral("ErrorMessage"), QStringLiteral("Message"));
    gFiles->gridModel()->setCaption(QStringLiteral("nbLines"), QStringLiteral("Nb lignes"));
    gFiles->setColumnHidden(QStringLiteral("filenumber"), true);
    gFiles->setColumnWidth(QStringLiteral("Filename"), 360);
    gFiles->setColumnWidth(QStringLiteral("idfile"), 50);
    gFiles->setFooterVisible(true);
    gFiles->setFooterSummary(QStringLiteral("Montant"), SummaryKind::Sum);
    // Holds only the tabs of the file focused above; refreshTabsOfFocusedFile replaces its rows
    // whenever that focus moves, and the footer sum therefore covers one file at a time.
    vtTabs = new MemoryRowSource({field("name"), field("lasterror"),
                                  field("amount", Variant::Type::Float, QStringLiteral("# ### ##0.00")),
                                  field("activezones"), field("filenumber", Variant::Type::Integer),
                                  field("SubSheetIndex", Variant::Type::Integer)},
                                 this);
    gTabs = new ui::GridView;
    gTabs->setSource(vtTabs);
    gTabs->setReadOnly(true);
    gTabs->gridModel()->setCaption(QStringLiteral("SubSheetIndex"), QStringLiteral("Sous-onglet"));
    gTabs->setFooterVisible(true);
    gTabs->setFooterSummary(QStringLiteral("amount"), SummaryKind::Sum);
    l->addWidget(gFiles, 2);
    l->addWidget(gTabs, 1);
    connect(gFiles, &ui::GridView::currentSourceRowChanged, this,
            [this](int) { refreshTabsOfFocusedFile(); });
    connect(gFiles, &ui::GridView::cellDoubleClicked, this, [this](int row, int) { PreviewFile(row); });
    pages->addWidget(pgCompteRendu);
}

void TFImportVentes::buildCurrenciesPage()
{
    pgCurrencies = new QWidget;
    auto *l = new QVBoxLayout(pgCurrencies);
    // The rows match m_currencies one for one. Only description and NewRate can be edited; the
    // other columns are read-only, and Amount is computed by CurrencyRows.
    auto *currencies =
        new CurrencyRows({field("Currency", Variant::Type::Text, QString(), true), field("description"),
                          field("AmountInCurrency", Variant::Type::Float, QStringLiteral(",0.00"), true),
                          field("SavedRate", Variant::Type::Float, QString(), true),
                          field("NewRate", Variant::Type::Float, QStringLiteral("0.##########")),
                          field("Amount", Variant::Type::Float, QStringLiteral(",0.00"), true)},
                         this);
    // A rate of 0 (or none) would validate every line of its currency at 0.
    currencies->acceptRate = [this](int row, const Variant &rate) {
        // This sees typed rates only. Rates loaded through setRows do not pass here, so storeRates
        // checks every row again before writing.
        if (!rate.isEmptyOrNull() && rate.toDouble() > 0)
            return true;
        userInteraction().showMessage(
            rateRefusal(vtCurrencies->value(row, QStringLiteral("Currency")).toString()), MessageKind::Error);
        return false;
    };
    vtCurrencies = currencies;
    gCurrencies = new ui::GridView;
    gCurrencies->setSource(vtCurrencies);
    // The rates keep the ten decimals they are stored with.
    gCurrencies->gridModel()->setEditDecimals(QStringLiteral("NewRate"), 10);
    gCurrencies->setFooterVisible(true);
    gCurrencies->setFooterSummary(QStringLiteral("AmountInCurrency"), SummaryKind::Sum);
    gCurrencies->setFooterSummary(QStringLiteral("Amount"), SummaryKind::Sum);
    l->addWidget(gCurrencies);
    // Lets eventFilter see the keys typed in this view, where Enter moves on to the next cell.
    gCurrencies->view()->installEventFilter(this);
    // Copies the two editable columns back into m_currencies, which is what storeRates saves;
    // without it an edit would stay in the grid only. The description is cut to 100 characters
    // here, so the grid may show more than is kept.
    connect(vtCurrencies, &RowSource::rowChanged, this, [this](int row) {
        if (row < 0 || row >= int(m_currencies.size()))
            return;
        SalesCurrencyRow &c = m_currencies[size_t(row)];
        c.description = vtCurrencies->value(row, QStringLiteral("description")).toString().left(100);
        c.NewRate = vtCurrencies->value(row, QStringLiteral("NewRate")).toDouble();
    });
    pages->addWidget(pgCurrencies);
}

void TFImportVentes::buildPreviewPage()
{
    pgPreview = new QWidget;
    auto *l = new QVBoxLayout(pgPreview);
    // Empty until refreshPreview gives it a query result; RunPreImport empties it again, so that
    // rows of an earlier run are not shown for a new one.
    q1 = new ResultRowSource(this);
    gPreview = new ui::GridView;
    gPreview->setSource(q1);
    gPreview->setReadOnly(true);
    gPreview->setFooterVisible(true);
    l->addWidget(gPreview, 1);
    auto *panel = new QGroupBox;
    auto *pl = new QHBoxLayout(panel);
    // The boxes below serve more than this page: adjustmentSettings reads them for the pre-import
    // and when rates are confirmed too. "*" and "100.00 %" are only starting values, replaced when
    // a distributor is chosen.
    EModeleProvenance = new QLineEdit(QStringLiteral("*"));
    ckForceStream = new QCheckBox(QStringLiteral("Forcer stream"));
    ETauxAGarder = new QLineEdit(QStringLiteral("100.00 %"));
    EContreValeur = new QLineEdit;
    BApplyUserAdjustments = new QPushButton(QStringLiteral("Appliquer"));
    pl->addWidget(new QLabel(QStringLiteral("Modèle de provenance")));
    pl->addWidget(EModeleProvenance);
    pl->addWidget(ckForceStream);
    pl->addWidget(new QLabel(QStringLiteral("% à garder")));
    pl->addWidget(ETauxAGarder);
    pl->addWidget(new QLabel(QStringLiteral("Contre valeur")));
    pl->addWidget(EContreValeur);
    pl->addWidget(BApplyUserAdjustments);
    l->addWidget(panel);
    connect(BApplyUserAdjustments, &QPushButton::clicked, this, &TFImportVentes::ApplyUserAdjustmentsClick);
    pages->addWidget(pgPreview);
}

void TFImportVentes::buildValidatePage()
{
    pgValidate = new QWidget;
    auto *l = new QVBoxLayout(pgValidate);
    ckMergeAllFilesInOneImport =
        new QCheckBox(QStringLiteral("Fusionner tous les fichiers dans un seul import"));
    EContreValeurGlobale = new QLineEdit;
    EContreValeurGlobale->setEnabled(false);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("En forçant une contre-valeur de")));
    row->addWidget(EContreValeurGlobale);
    row->addWidget(new QLabel(QStringLiteral("laisser vide pour ne pas appliquer de contre-valeur")));
    row->addStretch(1);
    l->addWidget(ckMergeAllFilesInOneImport);
    l->addLayout(row);
    l->addStretch(1);
    // The global counter value makes sense only for a merged import: the box follows the tick, and
    // validate() reads it only under the same condition. Unticking disables the box but keeps its
    // text.
    connect(ckMergeAllFilesInOneImport, &QCheckBox::toggled, EContreValeurGlobale, &QWidget::setEnabled);
    pages->addWidget(pgValidate);
}

void TFImportVentes::buildFinishedPage()
{
    pgFinished = new QWidget;
    auto *l = new QVBoxLayout(pgFinished);
    auto *big = new QLabel(QStringLiteral("Import terminé\nLes ventes ont été ajoutées"));
    QFont f = big->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    big->setFont(f);
    big->setAlignment(Qt::AlignCenter);
    l->addWidget(big);
    pages->addWidget(pgFinished);
}

void TFImportVentes::buildLogsPage()
{
    pgLogs = new QWidget;
    auto *l = new QVBoxLayout(pgLogs);
    // Read-only and unwrapped, so one log entry stays on one line. showLog replaces the whole
    // text.
    mLog = new QPlainTextEdit;
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    l->addWidget(mLog);
    pages->addWidget(pgLogs);
}

// ---------------------------------------------------------------- navigation

void TFImportVentes::showPage(QWidget *page)
{
    // The page is switched before anything else because updateButtons, at the end, looks at the
    // current page and not only at ImportState.
    pages->setCurrentWidget(page);
    struct Header {
        QWidget *page;
        const char *title;
        const char *description;
    };
    // An empty description clears the label, whereas a null one stands for the text taken from the
    // resources. A new page needs an entry here, or the header of the previous page stays on
    // screen.
    const Header headers[] = {
        {pgWelcome, "Sélection du distributeur, du fichier et du filtre", ""},
        {pgProgress, "Import en cours", "Les données sont en cours de lecture, merci de patienter."},
        {pgCompteRendu, "Compte-rendu du pré-import", nullptr},
        {pgCurrencies, "Currencies", ""},
        {pgPreview, "Aperçu de l'import", ""},
        {pgValidate, "Validation de l'import", "Définissez ici les options de validation de l'import"},
        {pgFinished, "Import terminé", "Vous pouvez maintenant fermer cet assistant"},
        {pgLogs, "Journal d'import", ""},
    };
    for (const Header &h : headers)
        if (h.page == page) {
            lTitle->setText(QString::fromUtf8(h.title));
            if (h.description)
                lDescription->setText(QString::fromUtf8(h.description));
            else
                lDescription->setText(text("Msg_PreImportCompleted"));
        }
    updateButtons();
}

void TFImportVentes::ShowPageForState()
{
    // Translates the state into a page and changes the state in one case only, a pre-import
    // without files. The log page has no case, so calling this while the log is open brings back
    // the page of the current step.
    switch (ImportState) {
    case isWelcome:
        showPage(pgWelcome);
        break;
    case isPreimporting:
        // With no files the state falls back to isWelcome and no page is switched. NextClick
        // notices the changed state and does not start the run.
        if (m_files.empty()) {
            userInteraction().showMessage(QStringLiteral("Aucun fichier à traiter"));
            ImportState = isWelcome;
            return;
        }
        showPage(pgProgress);
        break;
    case isPreimported:
        showPage(pgCompteRendu);
        break;
    case isAskCurrencies:
        showPage(pgCurrencies);
        break;
    case isPreview:
        showPage(pgPreview);
        break;
    case isBeforeValidate:
        showPage(pgValidate);
        break;
    case isFinished:
        showPage(pgFinished);
        break;
    }
}

bool TFImportVentes::logPageShown() const
{
    // Asks the page stack, as ImportState keeps the value of the step from which the log was
    // opened.
    return pages->currentWidget() == pgLogs;
}

void TFImportVentes::updateButtons()
{
    // The rules mix page and state: Finish belongs to the finished page alone, Next is off when
    // finished, in the preview and on the log, and the log button shows only from the pre-import
    // to the currencies step.
    const bool finished = pages->currentWidget() == pgFinished;
    const bool log = logPageShown();
    bCancel->setVisible(!finished);
    bBack->setEnabled(!finished);
    bFinish->setEnabled(finished);
    bNext->setEnabled(!(ImportState == isFinished || ImportState == isPreview || log));
    bJournal->setVisible(
        (ImportState == isPreimporting || ImportState == isPreimported || ImportState == isAskCurrencies) &&
        !log);
    bRecommencer->setVisible(finished);
    // Must come last, since a run overrides the page's rules. The log button is not among the four
    // switched off, so the log can be opened during a pre-import.
    if (isRunning())
        setStandardButtonsEnabled(false);
}

void TFImportVentes::setStandardButtonsEnabled(bool enabled)
{
    // Switching off is plain; switching on first enables all four, then applies the rules of the
    // page again. That second part is skipped while isRunning() holds, so m_running has to be
    // reset before calling this with true, as RunPreImport and validate do.
    for (QPushButton *b : {bBack, bNext, bCancel, bFinish})
        b->setEnabled(enabled);
    if (enabled && !isRunning()) {
        // The page's own rules again.
        const bool finished = pages->currentWidget() == pgFinished;
        bBack->setEnabled(!finished);
        bFinish->setEnabled(finished);
        bNext->setEnabled(!(ImportState == isFinished || ImportState == isPreview || logPageShown()));
    }
}

void TFImportVentes::NextClick()
{
    // Clicks can be delivered in the middle of a run through processEvents(), so the state must
    // not move then.
    if (isRunning())
        return;
    switch (ImportState) {
    case isWelcome: {
        // The checks run from the choice of filter to the kept percentage, and the first failure
        // stops with its message. RunPreImport depends on the first two: it uses the focused
        // filter row and the distributor without testing them again.
        if (focusedFilterFile().isEmpty()) {
            userInteraction().showMessage(text("Err_MustChooseFilter"));
            return;
        }
        if (!distributor()) {
            userInteraction().showMessage(text("Err_MustChooseDealer"));
            return;
        }
        if (!ui::checkTypedDate(ESaleDate))
            return;
        if (ESaleDate->isEmpty()) {
            userInteraction().showMessage(text("Err_MustChooseSalesDate"));
            return;
        }
        if (distributor()->signature.isEmpty()) {
            userInteraction().showMessage(text("Err_DealerHasNoSignature"));
            return;
        }
        // Only the kept percentage blocks the start. counterValueOk is collected because
        // adjustmentSettings requires the pointer; an unreadable counter value is dropped later by
        // RunPreImport.
        bool counterValueOk = true;
        bool keptOk = true;
        adjustmentSettings(&counterValueOk, &keptOk);
        if (!keptOk) {
            // The box is on the preview page: the distributor's rate comes back.
            userInteraction().showMessage(keptRateRefusal(), MessageKind::Error);
            ChooseDistributor(EDistributeur->currentIndex());
            return;
        }
        ImportState = isPreimporting;
        ShowPageForState();
        // ShowPageForState has put the state back to isWelcome if there was no file, and then
        // nothing may run.
        if (ImportState != isPreimporting)
            return;
        // Gives the progress page a chance to be drawn before the run takes over the thread. The
        // return after RunPreImport skips the common ShowPageForState, because that method picks
        // the next page itself.
        QCoreApplication::processEvents();
        RunPreImport();
        return;
    }
    // No state is set here, unlike the two cases below, because askCurrencies chooses between the
    // currencies page and the validation page.
    case isPreimported:
        if (!askCurrencies())
            return;
        break;
    case isAskCurrencies:
        if (!storeRates())
            return;
        ImportState = isBeforeValidate;
        break;
    // When validate() returns false the state is untouched, so the user stays on the options and
    // can try again.
    case isBeforeValidate:
        if (!validate())
            return;
        ImportState = isFinished;
        break;
    default:
        return;
    }
    ShowPageForState();
}

void TFImportVentes::BackClick()
{
    if (isRunning())
        return;
    // From the log, Back only returns to the page of the current step. Elsewhere it steps back,
    // and currencies, preview and validation all lead to the report, not to one another. Going
    // back to the report and pressing Next reads the currencies again.
    if (!logPageShown()) {
        switch (ImportState) {
        case isPreimporting:
        case isPreimported:
            ImportState = isWelcome;
            break;
        case isAskCurrencies:
        case isPreview:
        case isBeforeValidate:
            ImportState = isPreimported;
            break;
        default:
            break;
        }
    }
    ShowPageForState();
}

void TFImportVentes::RecommencerClick()
{
    // Empties the file list and both counter values, since they belong to the finished import.
    // Distributor, filter, date and the other options are kept, so a similar import can follow
    // quickly.
    ImportState = isWelcome;
    EContreValeur->clear();
    EContreValeurGlobale->clear();
    m_files.clear();
    refreshFilesGrid();
    ShowPageForState();
}

void TFImportVentes::JournalClick()
{
    // The text is refreshed before the page appears, so it holds what m_preImport has logged up to
    // this click. ImportState is left alone, which is how Back finds its way to the right page.
    showLog();
    showPage(pgLogs);
}

void TFImportVentes::InterruptClick()
{
    // Only a request: the method returns at once and the run is still active. RunPreImport clears
    // the flag before each run.
    m_askUserAbort = true;
}

// ---------------------------------------------------------------- files

void TFImportVentes::AddFileOrDir(const QString &path)
{
    // Remembers folders by canonical path, with links resolved. A link pointing back to a parent
    // folder would otherwise make the walk endless, and a folder reached by two routes is read
    // once.
    QSet<QString> visited;
    std::function<void(const QString &)> walk = [&](const QString &folder) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (visited.contains(canonical))
            return;
        visited.insert(canonical);
        // Sorted by name, hidden entries included, so files join the list in a predictable order;
        // subfolders are walked at the point where their name falls.
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (entry.isDir()) {
                walk(entry.filePath());
                continue;
            }
            // Caught for each entry, so one file that cannot be added is reported by name and the
            // rest of the folder still follows.
            try {
                AddImportFile(entry.filePath());
            } catch (const std::exception &e) {
                userInteraction().showMessage(entry.fileName() + QStringLiteral(": ") + errorText(e),
                                              MessageKind::Error);
            }
        }
    };
    const QFileInfo info(path);
    if (info.isDir() && info.isExecutable())
        walk(path);
    else
        AddImportFile(path);
}

void TFImportVentes::AddImportFile(const QString &fileName)
{
    // Upper case makes the test ignore case, and suffix() takes what follows the last point:
    // "ventes.2020.zip" gives ".ZIP". Such files are skipped silently, so a folder holding them
    // can be dropped whole.
    const QString ext = QStringLiteral(".") + QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String(".ZIP") || ext == QLatin1String(".PDF"))
        return;
    // Cut before the comparison, because the list holds names in their cut form; comparing the
    // full path would miss a duplicate of a long one. A file already listed is ignored without a
    // message.
    const QString name = cutToWidth(fileName, 400);
    for (const SalesImportFile &f : m_files)
        if (f.Filename == name)
            return;
    SalesImportFile f;
    // The number only goes up, also after files are removed or the wizard restarts, so an id is
    // not handed to a second file in the same window. The tabs of the report find their file by
    // it.
    f.idfile = ++idFileAutoInc;
    f.Filename = name;
    m_files.push_back(f);
    refreshFilesGrid();
    // The new file is at the end, so the last row is the one to focus; this replaces the focus
    // that refreshFilesGrid has just restored.
    vFiles->focusSourceRow(int(m_files.size()) - 1);
}

void TFImportVentes::WMDropFiles(const QStringList &paths)
{
    // The files of a run stay as they are until it ends.
    if (isRunning())
        return;
    // Every added file rebuilds the grid, so drawing is suspended until the last path is in.
    vFiles->setUpdatesEnabled(false);
    for (const QString &p : paths)
        AddFileOrDir(p);
    vFiles->setUpdatesEnabled(true);
}

void TFImportVentes::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting here is what makes Qt deliver the later drop. During a run the drag is left
    // unaccepted, and WMDropFiles checks once more.
    if (event->mimeData()->hasUrls() && !isRunning())
        event->acceptProposedAction();
}

void TFImportVentes::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // Only URLs of local files become paths; a link dragged from a browser is passed over.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    WMDropFiles(paths);
    event->acceptProposedAction();
}

void TFImportVentes::refreshFilesGrid()
{
    auto *source = static_cast<MemoryRowSource *>(vFiles->source());
    // Read before setRows replaces the rows, then restored by position if that row still exists.
    // Deleting the second of three files thus focuses the former third; deleting the last one
    // restores nothing.
    const int focused = vFiles->focusedSourceRow();
    QVector<QVector<Variant>> rows;
    for (const SalesImportFile &f : m_files)
        rows.push_back({Variant(f.idfile), Variant(f.Filename)});
    source->setRows(rows);
    if (focused >= 0 && focused < int(m_files.size()))
        vFiles->focusSourceRow(focused);
    lFilesCount->setText(QStringLiteral("%1 fichier(s)").arg(m_files.size()));
    lFilesEmpty->setVisible(m_files.empty());
}

// ---------------------------------------------------------------- definitions and distributors

void TFImportVentes::RefreshFilterList()
{
    // Remembered by file and not by row number, since filters may have been added or removed when
    // the list comes back.
    const QString focused = focusedFilterFile();
    auto *source = static_cast<MemoryRowSource *>(vFiltres->source());
    QVector<QVector<Variant>> rows;
    // Without the service the grid simply ends up empty, and Next then asks for a filter.
    if (FilterList *list = m_dm.service<FilterList>()) {
        list->RefreshFilterList();
        for (const FilterEntry &e : list->vtFiltres())
            rows.push_back({Variant(e.overloaded), Variant(e.Name), Variant(e.Type), Variant(e.Filename),
                            Variant(e.comment)});
    }
    vFiltres->setUpdatesEnabled(false);
    source->setRows(rows);
    if (!focused.isEmpty())
        focusFilter(focused);
    vFiltres->setUpdatesEnabled(true);
}

QString TFImportVentes::focusedFilterFile() const
{
    const int row = vFiltres->focusedSourceRow();
    // An empty string means that no filter is focused. The callers use it in that sense, to refuse
    // the start of a run or to leave the saved filter unchanged.
    return row >= 0 ? vFiltres->source()->value(row, QStringLiteral("Filename")).toString() : QString();
}

// Focuses the row of a filter given by its path and tells whether one was found; otherwise the
// focus stays where it was. Used for the distributor's own filter, the last one used and the one
// focused before a refresh.
bool TFImportVentes::focusFilter(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    RowSource *source = vFiltres->source();
    // The full path first, then the file name alone.
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < source->rowCount(); ++r) {
            // The first pass goes through all rows before the second begins, so an exact path wins
            // over an earlier row with the same file name. Backslashes are turned round for the
            // second: "D:\old\sales.xml" then matches "/filters/sales.xml", both ending in
            // sales.xml. With several such rows the first is taken.
            const QString path = source->value(r, QStringLiteral("Filename")).toString();
            if (pass == 0 ? path == fileName
                          : QFileInfo(path).fileName() ==
                                QFileInfo(QString(fileName).replace('\\', '/')).fileName()) {
                vFiltres->focusSourceRow(r);
                return true;
            }
        }
    return false;
}

void TFImportVentes::RefreshDealers()
{
    // Taken before the list is replaced, because distributor() looks up the box's index in
    // m_distributors.
    const int previous = distributor() ? distributor()->iddistributeur : -1;
    try {
        m_distributors = readSalesDistributors(m_dm.PgConnection1());
    } catch (const std::exception &e) {
        // After a failed read the box is emptied too. Old names with an empty list behind them
        // would look selectable but give no distributor.
        m_distributors.clear();
        userInteraction().showMessage(errorText(e), MessageKind::Error);
    }
    // Refilling moves the current index, and each move would call ChooseDistributor, which
    // overwrites the adjustment boxes. With signals blocked, what the user typed there survives a
    // refresh.
    const QSignalBlocker block(EDistributeur);
    EDistributeur->clear();
    int index = -1;
    for (size_t i = 0; i < m_distributors.size(); ++i) {
        EDistributeur->addItem(m_distributors[i].nom);
        if (m_distributors[i].iddistributeur == previous)
            index = int(i);
    }
    // Stays at -1 when the former distributor is gone or none was chosen, so the first entry is
    // not selected by accident.
    EDistributeur->setCurrentIndex(index);
}

// Returns null when nothing is chosen. Items of the box and entries of m_distributors share their
// index. The pointer leads into that vector, so it must not be kept across RefreshDealers, which
// replaces the content.
const SalesDistributor *TFImportVentes::distributor() const
{
    const int i = EDistributeur ? EDistributeur->currentIndex() : -1;
    return i >= 0 && i < int(m_distributors.size()) ? &m_distributors[size_t(i)] : nullptr;
}

void TFImportVentes::ChooseDistributor(int row)
{
    // Clearing the selection sends -1, and the boxes then keep the values of the previous
    // distributor.
    if (row < 0 || row >= int(m_distributors.size()))
        return;
    const SalesDistributor &d = m_distributors[size_t(row)];
    // A distributor without a filter of its own leaves the focused one in place.
    if (!d.filterfilename.isEmptyOrNull())
        focusFilter(d.filterfilename.toString());
    const SalesAdjustmentSettings s = d.adjustments();
    EModeleProvenance->setText(s.sourceModel);
    // A distributor without a rate gets 100, everything kept. The text has two decimals, 87.5
    // becoming "87.50 %", and adjustmentSettings later reads it back from the box.
    ETauxAGarder->setText(QString::number(s.tauxAGarder.value_or(100), 'f', 2) + QStringLiteral(" %"));
    ckForceStream->setChecked(s.forceStream);
}

SalesAdjustmentSettings TFImportVentes::adjustmentSettings(bool *ok, bool *keptRateOk) const
{
    SalesAdjustmentSettings s;
    // An empty model counts as "*", the same value the box starts with.
    s.sourceModel = EModeleProvenance->text().isEmpty() ? QStringLiteral("*") : EModeleProvenance->text();
    s.forceStream = ckForceStream->isChecked();
    // A typo ("1OO") would otherwise keep 0 % of every amount.
    bool keptOk = true;
    // An empty box is accepted and leaves tauxAGarder at its default. A typed value must be
    // readable and lie from 0 to 100, both ends included: 100 passes, 120 does not, and a refused
    // value is not copied into the settings.
    if (!ETauxAGarder->text().trimmed().isEmpty()) {
        const std::optional<double> kept = readTypedNumber(ETauxAGarder->text());
        keptOk = kept && *kept >= 0 && *kept <= 100;
        if (keptOk)
            s.tauxAGarder = *kept;
    }
    // The two flags are separate, as some callers refuse a bad percentage but tolerate a bad
    // counter value. This pointer may be null; ok may not, since amountOf writes through it.
    if (keptRateOk)
        *keptRateOk = keptOk;
    s.contreValeur = amountOf(EContreValeur->text(), ok);
    return s;
}

// ---------------------------------------------------------------- the pre-import

void TFImportVentes::RunPreImport()
{
    // Expects a focused filter and a chosen distributor, which NextClick has checked; both are
    // used below without a test. The settings are gathered before the run, so later changes in the
    // boxes do not reach it.
    SalesPreImportSettings settings;
    settings.definitionFile = focusedFilterFile();
    settings.definitionName =
        vFiltres->source()->value(vFiltres->focusedSourceRow(), QStringLiteral("Name")).toString();
    settings.saleDate = ESaleDate->date();
    settings.forceSalesDates = ckForceSalesDates->isChecked();
    settings.debugMessages = ckDebug->isChecked();
    settings.ownerRole = quotedRoleName(m_dm.values().DbOwner);
    settings.iddistributeur = distributor()->iddistributeur;
    bool ok = true;
    settings.adjustments = adjustmentSettings(&ok);
    // An unreadable counter value is left out rather than stopping the run;
    // ApplyUserAdjustmentsClick is stricter and refuses it.
    if (!ok)
        settings.adjustments.contreValeur.reset();

    // The abort flag is cleared so that an earlier interruption does not end this run, and
    // m_running is set before the call because events processed inside it reach handlers that test
    // it.
    m_askUserAbort = false;
    m_running = Running::PreImport;
    setStandardButtonsEnabled(false);
    mLog->clear();
    // Tabs and preview of the previous run are removed first, so they cannot be seen beside the
    // new files if this one fails.
    vtTabs->setRows({});
    q1->setResult(db::ResultSet());
    progressTimer->start();
    importengine::impProcessResultStatus result = importengine::prsFatalError;
    try {
        result = m_preImport->RunPreImport(settings, m_files);
    } catch (const std::exception &e) {
        // The timer stops and m_running is reset before the buttons come back, as
        // setStandardButtonsEnabled applies the page's rules only when nothing runs. The state
        // remains isPreimporting, from which Back leads to the welcome page.
        progressTimer->stop();
        m_running = Running::None;
        showLog();
        setStandardButtonsEnabled(true);
        updateButtons();
        userInteraction().showMessage(errorText(e), MessageKind::Error);
        // A close asked for during the run was refused by closeEvent and is made up for here. The
        // zero timer lets this method return before the window closes.
        if (m_closeAfterRun)
            QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    progressTimer->stop();
    // The last tick may be up to 200 ms old or more, so the labels are brought up to the final
    // line and duration by hand.
    updateProgressLabels();
    m_running = Running::None;
    showLog();
    refreshReport();
    setStandardButtonsEnabled(true);
    // Anything but prsOk shows the log instead of the report. The state goes back to isWelcome
    // underneath, so Back from the log leads to the file selection and the user can start over.
    if (result != importengine::prsOk) {
        if (ImportState == isPreimporting)
            ImportState = isWelcome;
        showPage(pgLogs);
        bNext->setEnabled(false);
    } else {
        ImportState = isPreimported;
        ShowPageForState();
    }
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TFImportVentes::showLog()
{
    mLog->setPlainText(m_preImport->log().join(QLatin1Char('\n')));
}

void TFImportVentes::status(const QString &s)
{
    LStatus->setText(s);
}

void TFImportVentes::fileLabel(const QString &s)
{
    lFile->setText(s);
}

void TFImportVentes::tabLabel(const QString &s)
{
    LTab->setText(s);
}

void TFImportVentes::progress(int position, int maximum)
{
    // Hands the bar back to the timer, which loadProgress had shut out.
    m_inLoad = false;
    // A maximum of 0 would turn a QProgressBar into a busy indicator, so it is at least 1; the
    // position is held to that maximum.
    pb->setMaximum(std::max(maximum, 1));
    pb->setValue(std::min(position, pb->maximum()));
}

void TFImportVentes::loadProgress(int percent)
{
    // While a file loads, the bar shows a percentage, and this flag keeps updateProgressLabels
    // from replacing it with a line number. repaint() draws at once, without waiting for events to
    // be processed.
    m_inLoad = true;
    pb->setMaximum(100);
    pb->setValue(percent);
    pb->repaint();
}

void TFImportVentes::processEvents()
{
    // Events run every 50 ms at most: a statement has millions of lines.
    const qint64 now = m_preImport->elapsedMs();
    // The second condition handles a clock that starts again: after a run that ended at 90000 ms,
    // a new one at 20 ms gives a negative difference, and without it events would wait until the
    // old time was reached.
    if (now - m_lastEvents < 50 && now >= m_lastEvents)
        return;
    // Noted before the events run, so a nested call made by a handler within 50 ms returns at
    // once.
    m_lastEvents = now;
    QCoreApplication::processEvents();
}

void TFImportVentes::updateProgressLabels()
{
    // Both numbers are shown one higher than m_preImport holds them, so a current line of 41 and a
    // last line of 99 read "42/100".
    LLine->setText(
        QStringLiteral("%1/%2").arg(m_preImport->currentLine() + 1).arg(m_preImport->lastLine() + 1));
    LTime->setText(QTime(0, 0).addMSecs(int(m_preImport->elapsedMs())).toString(QStringLiteral("hh:mm:ss")));
    // Held between 0 and the bar's maximum, as the line comes straight from m_preImport and may
    // lie outside the range last set by progress().
    if (!m_inLoad)
        pb->setValue(std::clamp(m_preImport->currentLine(), 0, pb->maximum()));
}

void TFImportVentes::refreshReport()
{
    // The order of m_files must be kept: the tab list and the preview both use the row number as
    // an index into it.
    QVector<QVector<Variant>> rows;
    for (const SalesImportFile &f : m_files)
        rows.push_back({Variant(f.idfile), Variant(f.Filename), Variant(f.ErrorMessage), Variant(f.nbLines),
                        Variant(f.Montant), Variant(f.ActiveZones), Variant(f.filenumber)});
    vtFiles->setRows(rows);
    if (!m_files.empty())
        gFiles->focusSourceRow(0);
    // Called directly and not left to the focus signal, so the tabs are also refilled when the
    // focused row is the same as before, and when there is no file at all.
    refreshTabsOfFocusedFile();
}

void TFImportVentes::refreshTabsOfFocusedFile()
{
    const int row = gFiles->focusedSourceRow();
    // The value -2 stands for no focused file. Tabs are matched by the id given in AddImportFile,
    // not by position.
    const int idfile = row >= 0 && row < int(m_files.size()) ? m_files[size_t(row)].idfile : -2;
    QVector<QVector<Variant>> rows;
    for (const SalesImportTab &t : m_preImport->tabs())
        if (t.idFile == idfile)
            rows.push_back({Variant(t.name), Variant(t.lasterror), Variant(t.amount), Variant(t.activezones),
                            Variant(t.filenumber), Variant(t.SubSheetIndex)});
    vtTabs->setRows(rows);
}

// ---------------------------------------------------------------- preview and adjustments

void TFImportVentes::PreviewFile(int fileRow)
{
    // Besides a wrong row, this turns away a double click that arrives during a run.
    if (fileRow < 0 || fileRow >= int(m_files.size()) || isRunning())
        return;
    // Kept in a member because ApplyUserAdjustmentsClick reloads the same file after changing its
    // lines.
    m_previewZone = QString::number(m_files[size_t(fileRow)].filenumber);
    try {
        withWaitCursor([this] { refreshPreview(); });
    } catch (const std::exception &e) {
        userInteraction().showMessage(errorText(e), MessageKind::Error);
        return;
    }
    // Set only once the query has succeeded; on an error the report stays on screen with its state
    // unchanged.
    ImportState = isPreview;
    ShowPageForState();
    bNext->setEnabled(false);
}

void TFImportVentes::refreshPreview()
{
    db::Query q(m_dm.PgConnection1());
    // A zone id starts with the file number followed by a bar, and the bar belongs to the pattern:
    // file 3 searches for "3|%", which leaves out "13|..." and "30|...". The LEFT JOIN keeps sales
    // whose distributor type has no match.
    q.setSql(QStringLiteral("SELECT v.*, td.libelle AS typedistributeur FROM tmpventes v "
                            "LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = v.idtypedistributeur "
                            "WHERE v.tmpzoneid LIKE :zid::TEXT || '|%' ORDER BY v.idvente"));
    q.bind(QStringLiteral("zid"), m_previewZone);
    q.open();
    // The result is set before the captions and sums, which name columns that come from the query
    // itself.
    q1->setResult(q.result());
    gPreview->gridModel()->setCaption(QStringLiteral("ratepaid"), QStringLiteral("Taux payé"));
    gPreview->gridModel()->setCaption(QStringLiteral("linenumber"), QStringLiteral("Line number"));
    gPreview->setFooterSummary(QStringLiteral("idvente"), SummaryKind::Count);
    for (const char *sum : {"qte", "montant", "originalamount"})
        gPreview->setFooterSummary(QString::fromLatin1(sum), SummaryKind::Sum);
}

void TFImportVentes::ApplyUserAdjustmentsClick()
{
    bool ok = true;
    bool keptOk = true;
    const SalesAdjustmentSettings s = adjustmentSettings(&ok, &keptOk);
    // Here both boxes must be readable, as the user has just asked for these very values to be
    // applied; nothing is changed when one is refused.
    if (!keptOk) {
        userInteraction().showMessage(keptRateRefusal(), MessageKind::Error);
        return;
    }
    if (!ok) {
        userInteraction().showMessage(QStringLiteral("Contre valeur invalide"), MessageKind::Error);
        return;
    }
    try {
        withWaitCursor([&] {
            // The lines are adjusted first and then read again, so the preview shows the new
            // amounts. The zone is not passed along: it only decides what is reloaded, and it is
            // empty if no file was previewed.
            ApplyUserAdjustments(m_dm.PgConnection1(), s);
            if (!m_previewZone.isEmpty())
                refreshPreview();
        });
    } catch (const std::exception &e) {
        userInteraction().showMessage(errorText(e), MessageKind::Error);
    }
}

// ---------------------------------------------------------------- currencies and validation

bool TFImportVentes::askCurrencies()
{
    // On success this has set ImportState itself. False means that the currencies could not be
    // read; the state is then untouched and the user stays on the report.
    try {
        m_currencies = readSalesCurrencies(m_dm.PgConnection1());
    } catch (const std::exception &e) {
        userInteraction().showMessage(errorText(e), MessageKind::Error);
        return false;
    }
    // When no rate has to be asked for, the currencies page is skipped and the wizard goes
    // straight to the validation options.
    if (!currenciesPageNeeded(m_currencies)) {
        ImportState = isBeforeValidate;
        return true;
    }
    QVector<QVector<Variant>> rows;
    // Same order as m_currencies, which the rowChanged handler needs to write an edit back to the
    // right entry.
    for (const SalesCurrencyRow &c : m_currencies)
        rows.push_back({Variant(c.Currency), Variant(c.description), Variant(c.AmountInCurrency),
                        Variant(c.SavedRate), Variant(c.NewRate), Variant(c.Amount())});
    vtCurrencies->setRows(rows);
    ImportState = isAskCurrencies;
    return true;
}

bool TFImportVentes::storeRates()
{
    // A rate stored at 0 before is shown as such: it is not confirmed.
    for (const SalesCurrencyRow &c : m_currencies) {
        // All rates are checked before anything is written, so one bad currency leaves the stored
        // rates as they were.
        if (c.NewRate <= 0) {
            userInteraction().showMessage(rateRefusal(c.Currency), MessageKind::Error);
            return false;
        }
    }
    bool ok = true;
    bool keptOk = true;
    const SalesAdjustmentSettings s = adjustmentSettings(&ok, &keptOk);
    if (!keptOk) {
        userInteraction().showMessage(keptRateRefusal(), MessageKind::Error);
        return false;
    }
    try {
        withWaitCursor([&] {
            // The rates are stored before the adjustments are applied. An exception from either
            // step is shown and returns false, which keeps the wizard on the currencies page.
            storeSalesCurrencyRates(m_dm.PgConnection1(), m_currencies);
            // Confirmed rates reach the lines at once.
            SalesAdjustmentSettings adjust = s;
            // As in the pre-import, an unreadable counter value is left out and does not block the
            // rates.
            if (!ok)
                adjust.contreValeur.reset();
            ApplyUserAdjustments(m_dm.PgConnection1(), adjust);
        });
    } catch (const std::exception &e) {
        userInteraction().showMessage(errorText(e), MessageKind::Error);
        return false;
    }
    return true;
}

bool TFImportVentes::validate()
{
    SalesValidationSettings v;
    v.iddistributeur = distributor() ? distributor()->iddistributeur : 0;
    v.definitionName = m_preImport->lastDefinitionName();
    v.saleDate = ESaleDate->date();
    v.mergeAllFiles = ckMergeAllFilesInOneImport->isChecked();
    // No focused row gives a negative number, which becomes 0, the first file.
    v.focusedFile = std::max(0, gFiles->focusedSourceRow());
    v.tmpTableToken = m_preImport->tmpTableToken();
    v.importsAtStart = m_preImport->importsAtStart();
    v.interaction = &userInteraction();
    // Without merging the global counter value stays unset, even if text remains in the disabled
    // box.
    if (v.mergeAllFiles) {
        bool ok = true;
        v.contreValeurGlobale = amountOf(EContreValeurGlobale->text(), &ok);
        if (!ok) {
            userInteraction().showMessage(
                text("Err_ValidationError")
                    .replace(QStringLiteral("%s"), QStringLiteral("contre-valeur invalide")));
            return false;
        }
    }
    LStatus->setText(text("Msg_ValidatingImport"));
    LStatus->repaint();
    // Marks the run so that closeEvent refuses to close. Unlike a pre-import it cannot be
    // interrupted from this window, and no later close is noted.
    m_running = Running::Validation;
    setStandardButtonsEnabled(false);
    bool done = false;
    try {
        // Success means that ValidateImport returned at least one entry. An empty result is no
        // error and brings no message here, but it returns false, so the wizard stays on this
        // page.
        withWaitCursor([&] { done = !ValidateImport(m_dm.PgConnection1(), v, m_files).empty(); });
    } catch (const std::exception &e) {
        // Reset before the buttons are enabled, on this path as on the normal one, or the page's
        // own rules would not be applied.
        m_running = Running::None;
        setStandardButtonsEnabled(true);
        userInteraction().showMessage(text("Err_ValidationError").replace(QStringLiteral("%s"), errorText(e)),
                                      MessageKind::Error);
        return false;
    }
    m_running = Running::None;
    setStandardButtonsEnabled(true);
    return done;
}

// ---------------------------------------------------------------- life cycle

// Enter in the currencies grid moves to the next cell, as rates are typed one
// after the other.
bool TFImportVentes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == gCurrencies->view() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QTreeView *view = gCurrencies->view();
            const QModelIndex current = view->currentIndex();
            // Past the last column siblingAtColumn gives an invalid index, and the first cell of
            // the next row is tried instead. On the very last cell both are invalid and the
            // position does not change.
            QModelIndex next = current.siblingAtColumn(current.column() + 1);
            if (!next.isValid())
                next = view->model()->index(current.row() + 1, 0, current.parent());
            if (next.isValid())
                view->setCurrentIndex(next);
            // Enter is consumed even when there is no next cell, so the view does not react to it
            // in its own way.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFImportVentes::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    static const char *const key = "ImportsVentes_Last_Filter";
    // A dynamic property named like the settings key marks the first show. Later shows leave the
    // focus alone, so a filter chosen since then is not replaced by the saved one.
    if (!property(key).toBool()) {
        setProperty(key, true);
        focusFilter(readUserConfig(QString::fromLatin1(key)));
    }
}

void TFImportVentes::closeEvent(QCloseEvent *event)
{
    // A validation has to end by itself: the close is dropped, with nothing remembered for later.
    // A pre-import, below, is asked to stop, and RunPreImport then closes the window through
    // m_closeAfterRun.
    if (m_running == Running::Validation) {
        event->ignore();
        return;
    }
    if (m_running == Running::PreImport) {
        // The run stops at its next event; the window closes after it.
        m_askUserAbort = true;
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    // Written only on a close that goes through, under the key showEvent reads. With no filter
    // focused the earlier saved one is kept.
    const QString focused = focusedFilterFile();
    if (!focused.isEmpty())
        writeUserConfig(QStringLiteral("ImportsVentes_Last_Filter"), focused);
    QWidget::closeEvent(event);
}

} // namespace zelmo::salesimports
