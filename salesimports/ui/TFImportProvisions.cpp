/*
 * Lets the user name a workbook and passes its path, with the borrowed connection, to
 * importProvisions, then reports the outcome through userInteraction(). The path travels only
 * through the EFilename box, so a typed path and one picked in the file dialog take the same way.
 * An import ends in one of three ways: an exception, missing columns that cancel it, or completion
 * with a possible list of rejected rows. The dialog stays open after each of them, so another file
 * can follow.
 */
#include "salesimports/ui/TFImportProvisions.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/DbError.h"
#include "salesimports/ProvisionsImport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace zelmo::salesimports
{

namespace
{
const QString kTitle = QStringLiteral("Import de provisions pour retours");
}

TFImportProvisions::TFImportProvisions(db::Connection &connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("FImportProvisions"));
    setWindowTitle(kTitle);
    auto *layout = new QVBoxLayout(this);
    auto *explanation = new QLabel(
        QStringLiteral("Sélectionnez le fichier à importer (issu d'un état de synthèse ayants droit)"), this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto *fileRow = new QHBoxLayout;
    EFilename = new QLineEdit(this);
    EFilename->setObjectName(QStringLiteral("EFilename"));
    bChoose = new QToolButton(this);
    bChoose->setObjectName(QStringLiteral("bChoose"));
    bChoose->setText(QStringLiteral("..."));
    fileRow->addWidget(EFilename, 1);
    fileRow->addWidget(bChoose);
    layout->addLayout(fileRow);
    BImport = new QPushButton(QStringLiteral("Importer"), this);
    BImport->setObjectName(QStringLiteral("BImport"));
    layout->addWidget(BImport, 0, Qt::AlignRight);
    connect(bChoose, &QToolButton::clicked, this, &TFImportProvisions::chooseFile);
    connect(BImport, &QPushButton::clicked, this, &TFImportProvisions::BImportClick);
    resize(520, 130);
}

void TFImportProvisions::chooseFile()
{
    // The file dialog starts in the folder of the path now in the box. Cancelling it returns an
    // empty string, and the box then keeps its text.
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Fichier à importer"), QFileInfo(EFilename->text()).path(),
        QStringLiteral("Fichiers Excel (*.xls *.xlsx);;Tous les fichiers (*)"));
    if (!file.isEmpty())
        EFilename->setText(file);
}

void TFImportProvisions::BImportClick()
{
    // Declared outside the try block because the checks after it read it; a failed import returns
    // from the catch and does not reach them.
    ProvisionsImportResult result;
    try {
        result = importProvisions(m_connection, EFilename->text());
    } catch (const std::exception &e) {
        userInteraction().showMessage(db::failureMessage(db::FailedAction::Import, e), MessageKind::Error,
                                      kTitle);
        return;
    }
    // A missing column ends the attempt as cancelled, with one message per entry. Rejected rows,
    // below, are weaker: they are joined into a single warning and the import still counts as
    // finished.
    if (!result.missingColumns.isEmpty()) {
        for (const QString &message : result.missingColumns)
            userInteraction().showMessage(message, MessageKind::Error, kTitle);
        userInteraction().toast(kTitle, QStringLiteral("Import annulé"));
        return;
    }
    if (!result.rejectedRows.isEmpty())
        userInteraction().showMessage(result.rejectedRows.join(QLatin1Char('\n')), MessageKind::Warning,
                                      kTitle);
    userInteraction().toast(kTitle, QStringLiteral("Import terminé"));
}

} // namespace zelmo::salesimports
