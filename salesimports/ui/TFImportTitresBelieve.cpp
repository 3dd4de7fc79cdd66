/*
 * Runs a catalogue import from a window that stays usable enough to interrupt it or ask for its
 * closing. BImportClick reads the boxes and calls runCatalogueImport, which returns only when the
 * run is over; m_feedback carries progress out and the interruption request in. m_run brackets the
 * run: it refuses a second start, makes closeEvent wait, and tells BImportClick at the end whether
 * a close was held back. The file path and the window placement are kept in one settings group,
 * read at construction and first show, written on close.
 */
#include "salesimports/ui/TFImportTitresBelieve.h"

#include "appcore/ui/widgets/PartNames.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "salesimports/catalogue/CatalogueRun.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmo::salesimports
{

namespace
{

const QString kSettingsGroup = QStringLiteral("TFImportTitresBelieve");

} // namespace

TFImportTitresBelieve::TFImportTitresBelieve(db::Connection &connection, QWidget *parent)
    : QWidget(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("TFImportTitresBelieve"));
    setWindowTitle(QStringLiteral("Import des Titres (Believe+IDOL+Universal)"));

    auto *parameters = new QGroupBox(QStringLiteral("Paramètres de l'import"), this);
    eFileName = new FileBox(QStringLiteral("Fichier à importer"), parameters);
    cbTypeImport = new QComboBox(parameters);
    // The order of these items matters: BImportClick casts the index to CatalogueFormat, so
    // Believe is 0, Idol 1 and Universal 2. A new format needs the same place in both lists.
    cbTypeImport->addItems({QStringLiteral("Believe"), QStringLiteral("Idol"), QStringLiteral("Universal")});
    cbTypeImport->setCurrentIndex(-1);
    ckUpdate = new QCheckBox(QStringLiteral("Mettre à jour"), parameters);
    BImport = new QPushButton(QStringLiteral("Importer"), parameters);
    auto *form = new QFormLayout(parameters);
    form->addRow(QStringLiteral("Fichier à importer"), eFileName);
    form->addRow(QStringLiteral("Type d'import"), cbTypeImport);
    form->addRow(QString(), ckUpdate);
    form->addRow(QString(), BImport);

    auto *progress = new QGroupBox(QStringLiteral("Progression"), this);
    LCount = new QLabel(progress);
    pb = new QProgressBar(progress);
    bInterrupt = new QPushButton(QStringLiteral("Interrompre"), progress);
    auto *row = new QHBoxLayout(progress);
    row->addWidget(LCount);
    row->addWidget(pb, 1);
    row->addWidget(bInterrupt);

    mLog = new QPlainTextEdit(this);
    mLog->setReadOnly(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(parameters);
    layout->addWidget(progress);
    layout->addWidget(mLog, 1);

    ui::nameParts({{eFileName, "eFileName"},
                   {cbTypeImport, "cbTypeImport"},
                   {ckUpdate, "ckUpdate"},
                   {BImport, "BImport"},
                   {LCount, "LCount"},
                   {pb, "pb"},
                   {bInterrupt, "bInterrupt"},
                   {mLog, "mLog"}});
    // Built once the bar, the label and the log exist, since it is handed their pointers.
    m_feedback = std::make_unique<WindowFeedback>(pb, LCount, mLog);
    connect(BImport, &QPushButton::clicked, this, &TFImportTitresBelieve::BImportClick);
    connect(bInterrupt, &QPushButton::clicked, this, &TFImportTitresBelieve::bInterruptClick);

    // Only the file path is restored here; the placement waits for the first showEvent.
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    eFileName->setText(settings->value(QStringLiteral("eFileName")).toString());
    settings->endGroup();
}

TFImportTitresBelieve::~TFImportTitresBelieve() = default;

void TFImportTitresBelieve::showEvent(QShowEvent *event)
{
    // m_placed limits the restoring to the first show, so hiding and showing the window again
    // leaves it where the user moved it.
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    ui::restoreSubWindowPlacement(*this, *settings);
}

void TFImportTitresBelieve::saveSettings() const
{
    // The group and the keys must match those read by the constructor and showEvent. closeEvent
    // calls this only when the close goes through, not when a run holds it back.
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    settings->setValue(QStringLiteral("eFileName"), eFileName->text());
    ui::storeSubWindowPlacement(*this, *settings);
    settings->endGroup();
}

void TFImportTitresBelieve::closeEvent(QCloseEvent *event)
{
    if (!m_run.allowClose()) {
        // The run stops at its next row and the window closes then.
        m_feedback->setInterrupted(true);
        event->ignore();
        return;
    }
    saveSettings();
    QWidget::closeEvent(event);
}

void TFImportTitresBelieve::eFileNamePropertiesButtonClick()
{
    eFileName->chooseFile();
}

void TFImportTitresBelieve::bInterruptClick()
{
    // Only raises the flag; the import itself is still on the call stack below and ends by its own
    // means.
    m_feedback->setInterrupted(true);
}

void TFImportTitresBelieve::BImportClick()
{
    // A click can arrive while an import is under way, so a second start is turned away before any
    // state changes.
    if (m_run.running())
        return;
    const auto format = static_cast<CatalogueFormat>(cbTypeImport->currentIndex());
    // Cleared before the run begins, or an interruption asked for during the previous run would
    // still stand for this one.
    m_feedback->setInterrupted(false);
    m_run.begin();
    BImport->setEnabled(false);
    bInterrupt->setEnabled(true);
    runCatalogueImport(m_connection, format, eFileName->text(), ckUpdate->isChecked(), *m_feedback);
    BImport->setEnabled(true);
    bInterrupt->setEnabled(false);
    // The close that closeEvent refused during the run is carried out here, after the buttons have
    // their idle state again.
    if (m_run.end())
        closeWindow(this);
}

} // namespace zelmo::salesimports
