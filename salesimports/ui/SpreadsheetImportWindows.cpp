/*
 * Runs three workbook imports, each from its own window, on a shared base that looks after
 * progress, log lines and closing. A derived constructor builds its widgets and then hands them to
 * setFeedback, so that the run has somewhere to report. A click on the import button goes through
 * runDisabling, which calls the import function synchronously with the connection and the
 * feedback. Events can be processed during that call, so a close request may arrive in mid-run:
 * closeEvent refuses it, and runDisabling closes the window once the import is over.
 */
#include "salesimports/ui/SpreadsheetImportWindows.h"

#include "appcore/ui/widgets/PartNames.h"
#include "salesimports/catalogue/SpreadsheetImports.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmo::salesimports
{

// The derived class has not built its widgets yet, so the feedback starts without any. It exists
// from the start all the same, because runDisabling dereferences it without a check. The
// connection is kept by reference and must outlive the window.
SpreadsheetImportWindow::SpreadsheetImportWindow(db::Connection &connection, QWidget *parent)
    : QWidget(parent), m_connection(connection),
      m_feedback(std::make_unique<WindowFeedback>(nullptr, nullptr))
{
}

// Members are destroyed before QWidget's destructor deletes the child widgets, so the feedback
// does not outlive the bar, label and log it was given.
SpreadsheetImportWindow::~SpreadsheetImportWindow() = default;

// Replaces the whole feedback object and destroys the former one. A run holds a reference to it,
// so this must not be called while one is under way; the windows below call it once, in their
// constructors.
void SpreadsheetImportWindow::setFeedback(QProgressBar *bar, QLabel *count, QPlainTextEdit *log)
{
    m_feedback = std::make_unique<WindowFeedback>(bar, count, log);
}

QPlainTextEdit *SpreadsheetImportWindow::makeLogPane()
{
    auto *log = new QPlainTextEdit(this);
    log->setObjectName(QStringLiteral("mLog"));
    log->setReadOnly(true);
    return log;
}

void SpreadsheetImportWindow::closeEvent(QCloseEvent *event)
{
    // An ignored close event leaves the window open, and with it the widgets and the feedback the
    // running import still uses.
    if (!m_run.allowClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void SpreadsheetImportWindow::runDisabling(
    QPushButton *button, const std::function<void(db::Connection &, CatalogueFeedback &)> &run)
{
    // The disabled button stops clicks, but the click methods are public and can be called
    // directly while the run processes events. This keeps a second import from starting inside the
    // first on the same connection.
    if (m_run.running())
        return;
    // Raised before any work starts, so that a close request processed during the run already
    // finds the guard up.
    m_run.begin();
    button->setEnabled(false);
    run(m_connection, *m_feedback);
    button->setEnabled(true);
    // Carries out a close that was refused during the run. It stays the last step, as nothing here
    // may touch the window once it is closed.
    if (m_run.end())
        closeWindow(this);
}

TFImportTitres::TFImportTitres(db::Connection &connection, QWidget *parent)
    : SpreadsheetImportWindow(connection, parent)
{
    setObjectName(QStringLiteral("TFImportTitres"));
    setWindowTitle(QStringLiteral("Import de titres"));
    EFilename = new FileBox(QStringLiteral("Fichier à importer"), this);
    pb = new QProgressBar(this);
    Bimport = new QPushButton(QStringLiteral("Importer"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Fichier à importer (format Excel .XLS)"), this));
    layout->addWidget(EFilename);
    layout->addWidget(pb);
    layout->addWidget(Bimport, 0, Qt::AlignRight);
    mLog = makeLogPane();
    layout->addWidget(mLog, 1);
    ui::nameParts({{EFilename, "EFilename"}, {pb, "pb"}, {Bimport, "Bimport"}, {mLog, "mLog"}});
    setFeedback(pb, nullptr, mLog);
    connect(Bimport, &QPushButton::clicked, this, &TFImportTitres::BimportClick);
}

void TFImportTitres::BimportClick()
{
    // The path is read as the run starts, so editing the box during the import does not change the
    // file being read.
    runDisabling(Bimport, [this](db::Connection &c, CatalogueFeedback &feedback) {
        ImportTitresFromSpreadsheet(c, EFilename->text(), feedback);
    });
}

void TFImportTitres::BFilenamePropertiesButtonClick()
{
    EFilename->chooseFile();
}

TFImportTitresSppf::TFImportTitresSppf(db::Connection &connection, QWidget *parent)
    : SpreadsheetImportWindow(connection, parent)
{
    setObjectName(QStringLiteral("TFImportTitresSppf"));
    setWindowTitle(QStringLiteral("Import des Titres - SPPF"));
    EFile = new FileBox(QStringLiteral("Fichier à importer"), this);
    ckUpdate2 = new QCheckBox(QStringLiteral("Mettre à jour"), this);
    liCount = new QLabel(this);
    pb = new QProgressBar(this);
    cxButton1 = new QPushButton(QStringLiteral("Importer"), this);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Fichier à importer"), EFile);
    form->addRow(QString(), ckUpdate2);
    // The count label takes the place of the row's caption, which puts the count beside the bar.
    form->addRow(liCount, pb);
    form->addRow(QString(), cxButton1);
    mLog = makeLogPane();
    form->addRow(mLog);
    ui::nameParts({{EFile, "EFile"},
                   {ckUpdate2, "ckUpdate2"},
                   {liCount, "liCount"},
                   {pb, "pb"},
                   {cxButton1, "cxButton1"},
                   {mLog, "mLog"}});
    setFeedback(pb, liCount, mLog);
    connect(cxButton1, &QPushButton::clicked, this, &TFImportTitresSppf::cxButton1Click);
}

void TFImportTitresSppf::cxButton1Click()
{
    runDisabling(cxButton1, [this](db::Connection &c, CatalogueFeedback &feedback) {
        ImportTitresSppf(c, EFile->text(), ckUpdate2->isChecked(), feedback);
    });
}

void TFImportTitresSppf::cxButtonEdit1PropertiesButtonClick()
{
    EFile->chooseFile();
}

TFImportBeneficiaires::TFImportBeneficiaires(db::Connection &connection, QWidget *parent)
    : SpreadsheetImportWindow(connection, parent)
{
    setObjectName(QStringLiteral("TFImportBeneficiaires"));
    setWindowTitle(QStringLiteral("Import de bénéficiaires/artistes/contrats"));
    EFile = new FileBox(QStringLiteral("Fichier à importer"), this);
    ckSeparerContrats = new QCheckBox(
        QStringLiteral("Créer des contrats/artistes différents même lorsque le nom du contrat est identique"),
        this);
    cxButton1 = new QPushButton(QStringLiteral("Importer"), this);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Fichier à importer :"), EFile);
    form->addRow(QString(), ckSeparerContrats);
    form->addRow(QString(), cxButton1);
    mLog = makeLogPane();
    form->addRow(mLog);
    ui::nameParts({{EFile, "EFile"},
                   {ckSeparerContrats, "ckSeparerContrats"},
                   {cxButton1, "cxButton1"},
                   {mLog, "mLog"}});
    // No progress bar in this window: the feedback processes events and
    // shows the log lines.
    setFeedback(nullptr, nullptr, mLog);
    connect(cxButton1, &QPushButton::clicked, this, &TFImportBeneficiaires::cxButton1Click);
}

void TFImportBeneficiaires::cxButton1Click()
{
    runDisabling(cxButton1, [this](db::Connection &c, CatalogueFeedback &feedback) {
        ImportBeneficiaires(c, EFile->text(), ckSeparerContrats->isChecked(), feedback);
    });
}

void TFImportBeneficiaires::cxButtonEdit1PropertiesButtonClick()
{
    EFile->chooseFile();
}

} // namespace zelmo::salesimports
