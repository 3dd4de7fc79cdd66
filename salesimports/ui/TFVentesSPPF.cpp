/*
 * Compares the program's releases and titles with the rows of two SPPF workbooks, side by side,
 * then fills the workbooks or exports the declaration. An analysis closes the four datasets, reads
 * the files and calls back to reopen them, one pair for releases and one for titles, so a pair may
 * stay closed. Moving in a program grid moves the SPPF grid beside it to the linked line, and the
 * copy buttons work on the focused row of both. Button jobs go through run(), whose m_busy flag
 * keeps out a second job and a close while events are processed.
 */
#include "salesimports/ui/TFVentesSPPF.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/services/CardOpeners.h"
#include "appcore/services/CodeCaches.h"
#include "appcore/startup/TDM.h"
#include "appcore/ui/widgets/GridColumnSetup.h"
#include "appcore/ui/widgets/GridView.h"
#include "appcore/ui/widgets/PartNames.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "salesimports/sppf/SppfExport.h"
#include "salesimports/sppf/SppfFill.h"
#include "salesimports/sppf/SppfQueries.h"
#include "salesimports/sppf/XlsxCellPatcher.h"
#include "salesimports/ui/ImportWindowParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace zelmo::salesimports
{

namespace
{

const QString kSettingsGroup = QStringLiteral("TFVentesSPPF");

using Col = ui::GridColumnSetup::Column;

// The hourglass for the lifetime of the object, also through an exception.
struct WaitCursor {
    // Qt stacks override cursors, so each one set has to be restored exactly once.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Passes the analysis's progress to the window and runs the event loop in between, as the work is
// done on the GUI thread. User input is processed too, which is why run() disables the buttons and
// sets m_busy beforehand. It refers to the window and lives no longer than the call of analyse()
// that makes it.
class TFVentesSPPF::Feedback : public SppfAnalysisFeedback
{
public:
    explicit Feedback(TFVentesSPPF &window) : m_window(window) { setInteraction(userInteraction()); }
    void info(const QString &text) override
    {
        m_window.LInfo->setText(text);
        QCoreApplication::processEvents();
    }
    // A QProgressBar with minimum and maximum both 0 shows an endless busy animation, so a maximum
    // of 0 becomes 1, while 250 stays 250.
    void titlesProgressMaximum(int maximum) override { m_window.pbTitres->setMaximum(std::max(maximum, 1)); }
    void titlesProgress(int value) override
    {
        m_window.pbTitres->setValue(value);
        QCoreApplication::processEvents();
    }
    void keepAlive() override { QCoreApplication::processEvents(); }
    // The lists are opened from inside the analysis, when it reports their rows loaded, and not
    // after it returns. Without that report the pair stays closed, which the other methods test
    // with isOpen().
    void supportsLoaded() override { m_window.openReleases(); }
    void titresLoaded() override { m_window.openTitles(); }

private:
    TFVentesSPPF &m_window;
};

// `dm` is kept by reference and must outlive the window. The order of the steps counts:
// buildGrids() makes the grids that the group boxes lay out, and nameParts() comes once all the
// parts exist.
TFVentesSPPF::TFVentesSPPF(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFVentesSPPF"));
    setWindowTitle(QStringLiteral("Ventes SPPF"));
    setAttribute(Qt::WA_DeleteOnClose);

    ESPPFSupports = new FileBox(QStringLiteral("Fichier Excel des ventes de supports SPPF"), this);
    ESPPFSupports->setObjectName(QStringLiteral("ESPPFSupports"));
    ESPPFTitres = new FileBox(QStringLiteral("Fichier Excel des ventes de titres SPPF"), this);
    ESPPFTitres->setObjectName(QStringLiteral("ESPPFTitres"));
    EAnnee = new QSpinBox(this);
    EAnnee->setRange(1900, 9999);
    // The year before the current one is proposed: 2024 when the window is opened in 2025.
    EAnnee->setValue(QDate::currentDate().year() - 1);
    BAnalyser = new QPushButton(QStringLiteral("Analyser"), this);
    CBOverwrite = new QCheckBox(QStringLiteral("Écraser les quantités déjà renseignées"), this);
    CBOverwrite->setChecked(true);
    BRemplir = new QPushButton(QStringLiteral("Remplir le(s) fichier(s) SPPF"), this);
    bExport = new QPushButton(QStringLiteral("Exporter"), this);
    pbTitres = new QProgressBar(this);
    pbTitres->setValue(0);
    LInfo = new QLabel(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fiches Excel SPPF des ventes de supports"), ESPPFSupports);
    form->addRow(QStringLiteral("Fichier Excel SPPF des ventes de titres"), ESPPFTitres);
    auto *actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("Ventes de"), this));
    actions->addWidget(EAnnee);
    actions->addWidget(BAnalyser);
    actions->addWidget(CBOverwrite);
    actions->addWidget(BRemplir);
    actions->addWidget(bExport);
    actions->addWidget(pbTitres, 1);
    form->addRow(actions);
    form->addRow(LInfo);

    buildGrids();

    auto *supports = new QGroupBox(QStringLiteral("Supports"), this);
    auto *supportButtons = new QVBoxLayout;
    BCopyUPCFromSPPFToZelmo = new QPushButton(QStringLiteral("Copier le code EAN"), supports);
    BCopyCodeSPPF_Supports = new QPushButton(QStringLiteral("Copier le code SPPF"), supports);
    supportButtons->addStretch();
    supportButtons->addWidget(BCopyUPCFromSPPFToZelmo);
    supportButtons->addWidget(BCopyCodeSPPF_Supports);
    supportButtons->addStretch();
    auto *supportsRow = new QHBoxLayout(supports);
    supportsRow->addWidget(GSupZelmo, 3);
    supportsRow->addLayout(supportButtons);
    supportsRow->addWidget(vSupSPPF, 2);

    auto *titres = new QGroupBox(QStringLiteral("Titres"), this);
    auto *titreButtons = new QVBoxLayout;
    BAddISRCFromSPPF = new QPushButton(QStringLiteral("Ajouter le code ISRC"), titres);
    BCopyCodeSPPF_Titres = new QPushButton(QStringLiteral("Copier le code SPPF"), titres);
    BCopyISRCToXLSFile = new QPushButton(QStringLiteral("Copier le code ISRC"), titres);
    titreButtons->addStretch();
    titreButtons->addWidget(BAddISRCFromSPPF);
    titreButtons->addWidget(BCopyCodeSPPF_Titres);
    titreButtons->addWidget(BCopyISRCToXLSFile);
    titreButtons->addStretch();
    auto *titresRow = new QHBoxLayout(titres);
    titresRow->addWidget(GTitresZelmo, 3);
    titresRow->addLayout(titreButtons);
    titresRow->addWidget(VTitresSPPF, 2);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(supports);
    splitter->addWidget(titres);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(splitter, 1);
    nameParts();

    connect(BAnalyser, &QPushButton::clicked, this, &TFVentesSPPF::BAnalyserClick);
    connect(BRemplir, &QPushButton::clicked, this, &TFVentesSPPF::BRemplirClick);
    connect(bExport, &QPushButton::clicked, this, &TFVentesSPPF::bExportClick);
    connect(BCopyUPCFromSPPFToZelmo, &QPushButton::clicked, this,
            &TFVentesSPPF::BCopyUPCFromSPPFToZelmoClick);
    connect(BCopyCodeSPPF_Supports, &QPushButton::clicked, this, &TFVentesSPPF::BCopyCodeSPPF_SupportsClick);
    connect(BAddISRCFromSPPF, &QPushButton::clicked, this, &TFVentesSPPF::BAddISRCFromSPPFClick);
    connect(BCopyCodeSPPF_Titres, &QPushButton::clicked, this, &TFVentesSPPF::BCopyCodeSPPF_TitresClick);
    connect(BCopyISRCToXLSFile, &QPushButton::clicked, this, &TFVentesSPPF::BCopyISRCToXLSFileClick);

    // The caches registered with the data module are used when there are some; otherwise the
    // window makes its own, owned by m_ownCodes. m_codes serves in both cases and must not be
    // deleted.
    m_codes = dm.service<CodeCaches>();
    if (!m_codes) {
        m_ownCodes = std::make_unique<CodeCaches>(dm.PgConnection1(), dm.helpers());
        m_codes = m_ownCodes.get();
    }
    // Loaded once per window; copySppfEanToRelease later works on this same set.
    m_upcCodes.load(dm.PgConnection1());

    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ESPPFSupports->setText(settings->value(QStringLiteral("ESPPFSupports")).toString());
    ESPPFTitres->setText(settings->value(QStringLiteral("ESPPFTitres")).toString());
    settings->endGroup();
}

TFVentesSPPF::~TFVentesSPPF() = default;

// Creates the datasets before the grids that show them. The program's two have an update table and
// a key, so they can be edited; the two of SPPF rows have neither, and their grids are read-only.
// None is opened here: openReleases() and openTitles() do that during an analysis.
void TFVentesSPPF::buildGrids()
{
    db::Connection &connection = m_dm.PgConnection1();

    m_qSupports = std::make_unique<Dataset>(connection);
    m_qSupports->setSql(sppfReleasesSql());
    m_qSupports->setUpdateTable(QStringLiteral("supports"), QStringLiteral("idsupport"));
    for (const char *f : {"idsupport", "nomsupp", "interprete", "ref", "uniquesppfid", "uniquesppfidgood"})
        m_qSupports->setFieldReadOnly(QString::fromLatin1(f), true);
    m_qTitres = std::make_unique<Dataset>(connection);
    m_qTitres->setSql(sppfTitlesSql());
    m_qTitres->setUpdateTable(QStringLiteral("titres"), QStringLiteral("idtitre"));
    // Unlike in the releases, uniquesppfid is left out of this list and stays editable.
    for (const char *f : {"idtitre", "isrc", "nom", "version", "interprete"})
        m_qTitres->setFieldReadOnly(QString::fromLatin1(f), true);
    m_qSupportsSPPF = std::make_unique<Dataset>(connection);
    m_qSupportsSPPF->setSql(sppfSupportsRowsSql());
    m_qTitresSPPF = std::make_unique<Dataset>(connection);
    m_qTitresSPPF->setSql(sppfTitresRowsSql());

    // "Décl?" and the titles' SPPF identifier are saved as soon as they change.
    for (Dataset *ds : {m_qSupports.get(), m_qTitres.get()}) {
        // The post is queued so that it does not run inside the signal raised by the change
        // itself. The state is tested again in the queued call because one post serves several
        // changes: two changes to a row queue two calls, and the second finds nothing left to
        // post. With `this` as the context, Qt drops the call if the window is gone.
        connect(ds, &RowSource::rowChanged, this, [this, ds] {
            if (!ds->isEditing())
                return;
            QMetaObject::invokeMethod(
                this,
                [ds] {
                    if (!ds->isEditing())
                        return;
                    try {
                        ds->post();
                    } catch (const std::exception &e) {
                        // Without the cancel, the refused row would stay in editing and the next
                        // change would post it again.
                        ds->cancel();
                        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
                    }
                },
                Qt::QueuedConnection);
        });
    }

    GSupZelmo = new ui::GridView(this);
    GSupZelmo->setObjectName(QStringLiteral("GSupZelmo"));
    GSupZelmo->setSource(m_qSupports.get());
    auto *supSetup = new ui::GridColumnSetup(GSupZelmo);
    supSetup->setColumns({Col{QStringLiteral("idsupport"), QStringLiteral("N°")},
                          Col{QStringLiteral("codeean"), QStringLiteral("UPC / EAN")},
                          Col{QStringLiteral("uniquesppfidgood"), QStringLiteral("Id SPPF")},
                          Col{QStringLiteral("nomsupp"), QStringLiteral("Nom ZELMO")},
                          Col{QStringLiteral("interprete"), QStringLiteral("Interprète")},
                          Col{QStringLiteral("nbtitres"), QStringLiteral("Nb titres")},
                          Col{QStringLiteral("ref"), QStringLiteral("Réf")},
                          Col{QStringLiteral("nomprojet"), QStringLiteral("Projet")},
                          Col{QStringLiteral("declarsppf"), QStringLiteral("Décl?")},
                          Col{QStringLiteral("totqtedigital"), QStringLiteral("DIG")},
                          Col{QStringLiteral("totqtephysical"), QStringLiteral("PHY")},
                          Col{QStringLiteral("iserror"), QStringLiteral("Err")},
                          Col{QStringLiteral("ligne"), QStringLiteral(" ")}});

    vSupSPPF = new ui::GridView(this);
    vSupSPPF->setObjectName(QStringLiteral("vSupSPPF"));
    vSupSPPF->setSource(m_qSupportsSPPF.get());
    vSupSPPF->setReadOnly(true);
    vSupSPPF->setFilterRowVisible(true);
    auto *sppfSupSetup = new ui::GridColumnSetup(vSupSPPF);
    sppfSupSetup->setColumns({Col{QStringLiteral("codeean"), QStringLiteral("EAN / UPC")},
                              Col{QStringLiteral("codesppf"), QStringLiteral("Code SPPF")},
                              Col{QStringLiteral("ref"), QStringLiteral("Réf")},
                              Col{QStringLiteral("nom"), QStringLiteral("Nom SPPF")},
                              Col{QStringLiteral("ligne"), QStringLiteral("Ligne")}});

    GTitresZelmo = new ui::GridView(this);
    GTitresZelmo->setObjectName(QStringLiteral("GTitresZelmo"));
    GTitresZelmo->setSource(m_qTitres.get());
    auto *titSetup = new ui::GridColumnSetup(GTitresZelmo);
    titSetup->setColumns({Col{QStringLiteral("idtitre"), QStringLiteral("N°")},
                          Col{QStringLiteral("isrc"), QStringLiteral("ISRC")},
                          Col{QStringLiteral("uniquesppfid"), QStringLiteral(" ")},
                          Col{QStringLiteral("nom"), QStringLiteral("Nom ZELMO")},
                          Col{QStringLiteral("version"), QStringLiteral("Version")},
                          Col{QStringLiteral("interprete"), QStringLiteral("Interprète")},
                          Col{QStringLiteral("declarsppf"), QStringLiteral("Décl?")},
                          Col{QStringLiteral("totqtedigital"), QStringLiteral("DIG")},
                          Col{QStringLiteral("iserror"), QStringLiteral("Err")},
                          Col{QStringLiteral("ligne"), QStringLiteral(" ")}});
    titSetup->setSort(QStringLiteral("nom"));

    VTitresSPPF = new ui::GridView(this);
    VTitresSPPF->setObjectName(QStringLiteral("VTitresSPPF"));
    VTitresSPPF->setSource(m_qTitresSPPF.get());
    VTitresSPPF->setReadOnly(true);
    VTitresSPPF->setFilterRowVisible(true);
    auto *sppfTitSetup = new ui::GridColumnSetup(VTitresSPPF);
    sppfTitSetup->setColumns({Col{QStringLiteral("codeisrc"), QStringLiteral("ISRC")},
                              Col{QStringLiteral("codesppf"), QStringLiteral("Code SPPF")},
                              Col{QStringLiteral("nom"), QStringLiteral("Nom SPPF")},
                              Col{QStringLiteral("artist"), QStringLiteral("Artiste(s)")},
                              Col{QStringLiteral("ligne"), QStringLiteral("Ligne")}});
    sppfTitSetup->setSort(QStringLiteral("nom"));

    // Errors first, then the rows left out of the declaration.
    const auto styleOf = [](Dataset &rows) {
        return [&rows](int row, int) {
            // Tested first, so a row with iserror true and declarsppf false shows as an error.
            if (rows.value(row, QStringLiteral("iserror")).toBool())
                return ui::TextStyle::GridError;
            // A null declarsppf does not count as left out: only a stored false gives GridIgnore,
            // while null and true leave the row plain.
            const Variant declare = rows.value(row, QStringLiteral("declarsppf"));
            if (!declare.isEmptyOrNull() && !declare.toBool())
                return ui::TextStyle::GridIgnore;
            return ui::TextStyle::None;
        };
    };
    GSupZelmo->gridModel()->setStyleRule(styleOf(*m_qSupports));
    GTitresZelmo->gridModel()->setStyleRule(styleOf(*m_qTitres));

    // Only the program grids lead. Moving in an SPPF grid leaves the other one where it is, so the
    // user can pair the focused release or title with any SPPF row before pressing a copy button.
    connect(GSupZelmo, &ui::GridView::currentSourceRowChanged, this,
            [this](int row) { followLine(vSupSPPF, *m_qSupportsSPPF, *m_qSupports, row); });
    connect(GTitresZelmo, &ui::GridView::currentSourceRowChanged, this,
            [this](int row) { followLine(VTitresSPPF, *m_qTitresSPPF, *m_qTitres, row); });
    connect(GSupZelmo, &ui::GridView::cellDoubleClicked, this,
            [this](int row, int) { openCard(*m_qSupports, QStringLiteral("idsupport"), row); });
    connect(GTitresZelmo, &ui::GridView::cellDoubleClicked, this,
            [this](int row, int) { openCard(*m_qTitres, QStringLiteral("idtitre"), row); });
}

// Focuses the first SPPF row that has the same ligne as the program row. The link is the value of
// ligne, not the row's position: with ligne 14 on a release, the scan may stop at row 3 of the
// SPPF list if that row holds 14. With a null ligne, no match or a closed SPPF list, the focus
// stays where it was.
void TFVentesSPPF::followLine(ui::GridView *sppfGrid, Dataset &sppfRows, Dataset &programRows, int programRow)
{
    if (programRow < 0 || programRow >= programRows.rowCount() || !sppfRows.isOpen())
        return;
    const Variant ligne = programRows.value(programRow, QStringLiteral("ligne"));
    if (ligne.isEmptyOrNull())
        return;
    const int field = sppfRows.fieldIndex(QStringLiteral("ligne"));
    for (int r = 0; r < sppfRows.rowCount(); ++r)
        if (sppfRows.value(r, field) == ligne) {
            sppfGrid->focusSourceRow(r);
            return;
        }
}

// The key field's name goes along with its value, so that one method serves releases (idsupport)
// and titles (idtitre). Errors are shown here because an exception must not leave a slot into Qt's
// event loop.
void TFVentesSPPF::openCard(Dataset &rows, const QString &keyField, int row)
{
    if (row < 0 || row >= rows.rowCount())
        return;
    try {
        OpenCardForField(keyField, rows.value(row, keyField));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFVentesSPPF::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::restoreSubWindowPlacement(*this, *settings);
}

void TFVentesSPPF::saveSettings() const
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    settings->setValue(QStringLiteral("ESPPFSupports"), ESPPFSupports->text());
    settings->setValue(QStringLiteral("ESPPFTitres"), ESPPFTitres->text());
    ui::storeSubWindowPlacement(*this, *settings);
    settings->endGroup();
}

// Refuses to close during a job: the job runs the event loop, and WA_DeleteOnClose would delete
// the window under it. A row still in editing is posted here, as its queued post may not have run
// yet; if that fails, the window stays open with the edit in place. Settings are stored only after
// both checks.
void TFVentesSPPF::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    for (Dataset *ds : {m_qSupports.get(), m_qTitres.get()})
        if (ds->isEditing()) {
            try {
                ds->post();
            } catch (const std::exception &e) {
                userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
                event->ignore();
                return;
            }
        }
    saveSettings();
    QWidget::closeEvent(event);
}

// Wraps the work of one button: it blocks the others, shows the hourglass, reports a failure and
// puts the window back. A call made while a job runs does nothing. Disabled buttons alone would
// not be enough, since closeEvent depends on m_busy.
void TFVentesSPPF::run(const std::function<void()> &work)
{
    if (m_busy)
        return;
    m_busy = true;
    // findChildren goes down the whole tree, so the buttons inside the group boxes are found too.
    // All of them are enabled at the end, whatever their state was before.
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        b->setEnabled(false);
    {
        WaitCursor wait;
        try {
            // A std::exception stops here, so a job may throw at any step and the lines that reset
            // the window are still reached.
            work();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
        LInfo->clear();
        pbTitres->setValue(0);
    }
    for (QPushButton *b : buttons)
        b->setEnabled(true);
    m_busy = false;
}

// Closing all four datasets first removes the rows of the previous analysis from the grids. It
// also gives isOpen() its meaning afterwards: an open list was loaded by this analysis.
void TFVentesSPPF::analyse()
{
    for (Dataset *ds : {m_qSupports.get(), m_qSupportsSPPF.get(), m_qTitres.get(), m_qTitresSPPF.get()})
        ds->close();
    Feedback feedback(*this);
    const SppfFiles files{ESPPFSupports->text().trimmed(), ESPPFTitres->text().trimmed()};
    // Emptied before the call, because an analysis that throws never reaches the assignment below
    // and the previous result would remain.
    m_analysis = SppfAnalysisResult();
    m_analysis = analyseSppfWorkbooks(m_dm.PgConnection1(), files, feedback);
}

// Called by Feedback during the analysis. The period has to be bound before the query is opened;
// only the program's query takes it, the SPPF rows being those of the workbook just read.
void TFVentesSPPF::openReleases()
{
    bindSppfPeriod(*m_qSupports, EAnnee->value());
    m_qSupports->open();
    m_qSupportsSPPF->open();
}

void TFVentesSPPF::openTitles()
{
    bindSppfPeriod(*m_qTitres, EAnnee->value());
    m_qTitres->open();
    m_qTitresSPPF->open();
}

void TFVentesSPPF::BAnalyserClick()
{
    run([this] { analyse(); });
}

void TFVentesSPPF::BRemplirClick()
{
    run([this] {
        // Checked before the analysis, so one refused file stops the job before either is read for
        // filling. Empty paths and files that do not exist pass this test; only an existing file
        // that is no xlsx package is refused. The return leaves just the job, and run() still
        // resets the window.
        for (const QString &path : {ESPPFSupports->text().trimmed(), ESPPFTitres->text().trimmed()})
            if (!path.isEmpty() && QFileInfo::exists(path) && !XlsxCellPatcher::isXlsxPackage(path)) {
                userInteraction().showMessage(sppfXlsRefusedMessage(path), MessageKind::Warning);
                return;
            }
        // Analysed anew even right after BAnalyser, since the paths, the year or the workbooks may
        // have changed in between.
        analyse();
        SppfFillRequest request;
        request.files = {ESPPFSupports->text().trimmed(), ESPPFTitres->text().trimmed()};
        request.overwrite = CBOverwrite->isChecked();
        request.analysis = m_analysis;
        // A list this analysis did not open is passed as null, as can happen when one of the two
        // paths is empty.
        request.releases = m_qSupports->isOpen() ? m_qSupports.get() : nullptr;
        request.titles = m_qTitres->isOpen() ? m_qTitres.get() : nullptr;
        // Joined without a separator, so WorkingDir has to end with one: C:/Work/ gives
        // C:/Work/Erreurs export SPPF.xlsx.
        request.errorWorkbook = m_dm.values().WorkingDir + QStringLiteral("Erreurs export SPPF.xlsx");
        const SppfFillOutcome outcome = fillSppfWorkbooks(request);
        userInteraction().showMessage(sppfFillMessage(outcome, request.errorWorkbook));
    });
}

// Exports from the lists as they stand, with no new analysis. Before the first one both are
// closed, and null is passed for both.
void TFVentesSPPF::bExportClick()
{
    run([this] {
        const QString fileName = sppfExportFileName(m_dm.values().WorkingDir, EAnnee->value());
        exportSppfDeclaration(fileName, m_qSupports->isOpen() ? m_qSupports.get() : nullptr,
                              m_qTitres->isOpen() ? m_qTitres.get() : nullptr);
        userInteraction().toast(QStringLiteral("Déclarations SPPF"),
                                QStringLiteral("Le détail a été exporté vers ") + fileName);
    });
}

// Gives null when the list is closed, no row is focused or the row is past the end. The bounds are
// tested because the row number comes from the grid and the value from the Dataset.
Variant TFVentesSPPF::focused(ui::GridView *grid, Dataset &rows, const QString &field) const
{
    const int row = grid->focusedSourceRow();
    if (!rows.isOpen() || row < 0 || row >= rows.rowCount())
        return Variant::null();
    return rows.value(row, field);
}

bool TFVentesSPPF::haveFocusedPair(ui::GridView *program, ui::GridView *sppf) const
{
    return program->focusedSourceRow() >= 0 && sppf->focusedSourceRow() >= 0;
}

// The values come from the two focused rows, whether or not their ligne links them: the pairing is
// the user's choice. The tests stand before run(), so a click without a full pair does not start a
// job.
void TFVentesSPPF::BCopyUPCFromSPPFToZelmoClick()
{
    if (!m_qSupports->isOpen() || !m_qSupportsSPPF->isOpen() || !haveFocusedPair(GSupZelmo, vSupSPPF))
        return;
    run([this] {
        copySppfEanToRelease(m_dm.helpers(), *m_codes, m_upcCodes,
                             focused(GSupZelmo, *m_qSupports, QStringLiteral("idsupport")).toInt(),
                             focused(vSupSPPF, *m_qSupportsSPPF, QStringLiteral("codeean")).toString(),
                             focused(vSupSPPF, *m_qSupportsSPPF, QStringLiteral("nom")).toString());
    });
}

// Takes only the key from the program's row and the code from the SPPF row; the write goes through
// the data module's helpers and not through m_qSupports.
void TFVentesSPPF::BCopyCodeSPPF_SupportsClick()
{
    if (!m_qSupports->isOpen() || !m_qSupportsSPPF->isOpen() || !haveFocusedPair(GSupZelmo, vSupSPPF))
        return;
    run([this] {
        copySppfCodeToRelease(m_dm.helpers(),
                              focused(GSupZelmo, *m_qSupports, QStringLiteral("idsupport")).toInt(),
                              focused(vSupSPPF, *m_qSupportsSPPF, QStringLiteral("codesppf")).toString());
    });
}

// Goes through the code caches, unlike the copies of the SPPF code. The SPPF name and artist are
// passed along with the ISRC.
void TFVentesSPPF::BAddISRCFromSPPFClick()
{
    if (!m_qTitres->isOpen() || !m_qTitresSPPF->isOpen() || !haveFocusedPair(GTitresZelmo, VTitresSPPF))
        return;
    run([this] {
        addSppfIsrcToTitle(*m_codes, focused(GTitresZelmo, *m_qTitres, QStringLiteral("idtitre")).toInt(),
                           focused(VTitresSPPF, *m_qTitresSPPF, QStringLiteral("nom")).toString(),
                           focused(VTitresSPPF, *m_qTitresSPPF, QStringLiteral("artist")).toString(),
                           focused(VTitresSPPF, *m_qTitresSPPF, QStringLiteral("codeisrc")).toString());
    });
}

void TFVentesSPPF::BCopyCodeSPPF_TitresClick()
{
    if (!m_qTitres->isOpen() || !m_qTitresSPPF->isOpen() || !haveFocusedPair(GTitresZelmo, VTitresSPPF))
        return;
    run([this] {
        copySppfCodeToTitle(m_dm.helpers(),
                            focused(GTitresZelmo, *m_qTitres, QStringLiteral("idtitre")).toInt(),
                            focused(VTitresSPPF, *m_qTitresSPPF, QStringLiteral("codesppf")).toString());
    });
}

// The one copy that goes from the program to the workbook: ligne tells which workbook row is
// meant, isrc is the program's code and codeisrc the one read from the workbook.
void TFVentesSPPF::BCopyISRCToXLSFileClick()
{
    if (!m_qTitres->isOpen() || !m_qTitresSPPF->isOpen() || !haveFocusedPair(GTitresZelmo, VTitresSPPF))
        return;
    run([this] {
        copyIsrcToTitresWorkbook(m_dm.PgConnection1(), ESPPFTitres->text().trimmed(),
                                 focused(VTitresSPPF, *m_qTitresSPPF, QStringLiteral("ligne")).toInt(),
                                 focused(GTitresZelmo, *m_qTitres, QStringLiteral("isrc")).toString(),
                                 focused(VTitresSPPF, *m_qTitresSPPF, QStringLiteral("codeisrc")).toString(),
                                 userInteraction());
    });
}

// The `ui::` is needed: a plain nameParts would find this method, which hides the helper of the
// same name.
void TFVentesSPPF::nameParts()
{
    ui::nameParts({{ESPPFSupports, "ESPPFSupports"},
                   {ESPPFTitres, "ESPPFTitres"},
                   {EAnnee, "EAnnee"},
                   {BAnalyser, "BAnalyser"},
                   {CBOverwrite, "CBOverwrite"},
                   {BRemplir, "BRemplir"},
                   {bExport, "bExport"},
                   {pbTitres, "pbTitres"},
                   {LInfo, "LInfo"},
                   {GSupZelmo, "GSupZelmo"},
                   {vSupSPPF, "vSupSPPF"},
                   {GTitresZelmo, "GTitresZelmo"},
                   {VTitresSPPF, "VTitresSPPF"},
                   {BCopyUPCFromSPPFToZelmo, "BCopyUPCFromSPPFToZelmo"},
                   {BCopyCodeSPPF_Supports, "BCopyCodeSPPF_Supports"},
                   {BAddISRCFromSPPF, "BAddISRCFromSPPF"},
                   {BCopyCodeSPPF_Titres, "BCopyCodeSPPF_Titres"},
                   {BCopyISRCToXLSFile, "BCopyISRCToXLSFile"}});
}

} // namespace zelmo::salesimports
