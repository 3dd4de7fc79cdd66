/*
 * Builds the restore window and runs a DatabaseRestore on the chosen file. The restore works
 * inside BRestoreClick and reports through three callbacks that fill the label, the progress bar
 * and the memo. Two of them pump the event loop so that the window keeps painting meanwhile.
 */
#include "sqladmin/ui/TFRestore.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/startup/TDM.h"
#include "sqladmin/DatabaseRestore.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

TFRestore::TFRestore(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FRestore"));
    setWindowTitle(QStringLiteral("Restaurer une sauvegarde"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sauvegarde à restaurer..."), this));
    auto *row = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("EBackupFile"));
    auto *browseButton = new QToolButton(this);
    browseButton->setText(QStringLiteral("..."));
    row->addWidget(m_file);
    row->addWidget(browseButton);
    layout->addLayout(row);
    m_status = new QLabel(QStringLiteral("État"), this);
    m_status->setObjectName(QStringLiteral("LStatus"));
    m_pb = new QProgressBar(this);
    m_pb->setObjectName(QStringLiteral("pb"));
    m_pb->setRange(0, 100);
    m_restore = new QPushButton(QStringLiteral("Restaurer"), this);
    m_restore->setObjectName(QStringLiteral("BRestore"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("m"));
    m_memo->setReadOnly(true);
    layout->addWidget(m_status);
    layout->addWidget(m_pb);
    layout->addWidget(m_restore);
    layout->addWidget(m_memo, 1);
    connect(browseButton, &QToolButton::clicked, this, &TFRestore::browse);
    // An exception must not pass through Qt's event loop, so it is caught here and shown;
    // BRestoreClick called directly lets it reach the caller.
    connect(m_restore, &QPushButton::clicked, this, [this] {
        try {
            BRestoreClick();
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
    });
}

void TFRestore::browse()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Sauvegarde à restaurer"), m_dm.values().WorkingDir,
                                     QStringLiteral("Sauvegardes (*.backup *.zip);;Tous (*)"));
    // Cancelling the dialog gives an empty name and keeps the path already typed.
    if (!file.isEmpty())
        m_file->setText(file);
}

void TFRestore::BRestoreClick()
{
    DatabaseRestore restore(m_dm);
    restore.setStatus([this](const QString &text) {
        m_status->setText(text);
        QApplication::processEvents();
    });
    restore.setProgress([this](int percent) {
        m_pb->setValue(percent);
        QApplication::processEvents();
    });
    // The memo is not cleared between runs, so lines of an earlier restore stay above the new
    // ones.
    restore.setErrorLine([this](const QString &line) { m_memo->appendPlainText(line); });
    // processEvents also delivers clicks: with the button enabled a second restore could start
    // inside the first.
    m_restore->setEnabled(false);
    // The destructor turns the button back on when run throws as well as when it returns.
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{m_restore};
    restore.run(m_file->text().trimmed());
}

} // namespace zelmo::sqladmin
