/*
 * Takes the path of a workbook, hands it to importRefFromUpc and shows the run in a progress bar
 * and a read-only log. The constructor builds the form and brings back the last path, which the
 * user changes by typing or through chooseFile. bGoClick then starts the import with three
 * callbacks that write into the dialog's widgets. The import is called straight from the click, on
 * the GUI thread, so the progress callback also has to keep the window painted.
 */
#include "salesimports/ui/TFTool_ImportRefFromUPC.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "appcore/startup/StartupValues.h"
#include "appcore/ui/widgets/UserSettings.h"
#include "salesimports/RefFromUpcImport.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::salesimports
{

namespace
{
const QString kSettingsGroup = QStringLiteral("FTool_ImportRefFromUPC");
const QString kTitle = QStringLiteral("Importer des références depuis des UPC");
} // namespace

// The connection is kept by reference and must outlive the dialog.
TFTool_ImportRefFromUPC::TFTool_ImportRefFromUPC(db::Connection &connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("FTool_ImportRefFromUPC"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(
        QStringLiteral(
            "Cette fonction vous permet d'associer des références à des supports à partir de leur code "
            "UPC/EAN.\n* colonne 1 : le code UPC\n* colonne 2 : la référence\nLa première ligne est "
            "ignorée (en-têtes)"),
        this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Fichier"), this));
    eFileName = new QLineEdit(this);
    eFileName->setObjectName(QStringLiteral("eFileName"));
    eFileName->setPlaceholderText(QStringLiteral("Choisissez le fichier"));
    bChoose = new QToolButton(this);
    bChoose->setObjectName(QStringLiteral("bChoose"));
    bChoose->setText(QStringLiteral("..."));
    fileRow->addWidget(eFileName, 1);
    fileRow->addWidget(bChoose);
    layout->addLayout(fileRow);
    bGo = new QPushButton(QStringLiteral("Associer"), this);
    bGo->setObjectName(QStringLiteral("bGo"));
    layout->addWidget(bGo, 0, Qt::AlignRight);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    layout->addWidget(pb);
    m1 = new QPlainTextEdit(this);
    m1->setObjectName(QStringLiteral("m1"));
    m1->setReadOnly(true);
    layout->addWidget(m1, 1);
    connect(bChoose, &QToolButton::clicked, this, &TFTool_ImportRefFromUPC::chooseFile);
    connect(bGo, &QPushButton::clicked, this, &TFTool_ImportRefFromUPC::bGoClick);

    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    eFileName->setText(settings->value(QStringLiteral("eFileName")).toString());
    settings->endGroup();
    resize(560, 420);
}

// The path is stored whether or not an import was run. The line edit can still be read here: child
// widgets are deleted by the QWidget destructor, which runs after this body.
TFTool_ImportRefFromUPC::~TFTool_ImportRefFromUPC()
{
    auto settings = ui::openUserSettings();
    settings->beginGroup(kSettingsGroup);
    settings->setValue(QStringLiteral("eFileName"), eFileName->text());
    settings->endGroup();
}

// Starts in the folder of the current path, C:/data for C:/data/upc.xlsx, or in the working folder
// when the field is empty. Cancelling gives an empty name, and the field then keeps its text.
void TFTool_ImportRefFromUPC::chooseFile()
{
    const QString start =
        eFileName->text().isEmpty() ? startupValues().WorkingDir : QFileInfo(eFileName->text()).path();
    const QString file = QFileDialog::getOpenFileName(this, QString(), start);
    if (!file.isEmpty())
        eFileName->setText(file);
}

void TFTool_ImportRefFromUPC::bGoClick()
{
    m1->clear();
    pb->setValue(0);
    RefFromUpcFeedback feedback;
    feedback.log = [this](const QString &line) { m1->appendPlainText(line); };
    feedback.setMaximum = [this](int maximum) { pb->setMaximum(maximum); };
    // Running the event loop lets the bar and the log repaint during the import. User input is
    // left out, since a key or click handled here could close the dialog while its callbacks are
    // in use.
    feedback.progress = [this](int position) {
        pb->setValue(position);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    bGo->setEnabled(false);
    try {
        importRefFromUpc(m_connection, eFileName->text(), feedback);
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Import, e), MessageKind::Error,
                                      kTitle);
    }
    // Reached after a reported failure too, so the user can correct the path and try again.
    bGo->setEnabled(true);
}

} // namespace zelmo::salesimports
