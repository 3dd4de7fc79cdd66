/*
 * Runs a database backup from a window with one button, a label and a progress bar. The work
 * happens in the calling thread: DatabaseBackup reports through two callbacks that update the
 * label and bar, and the window closes itself when the run ends.
 */
#include "sqladmin/ui/TFBackup.h"

#include "appcore/core/UserInteraction.h"
#include "sqladmin/DatabaseBackup.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelmo::sqladmin
{

TFBackup::TFBackup(TDM &dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FBackup"));
    setWindowTitle(QStringLiteral("Sauvegarde"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_go = new QPushButton(QStringLiteral("Démarrer la sauvegarde"), this);
    m_go->setObjectName(QStringLiteral("BGo"));
    m_go->setMinimumHeight(60);
    QFont big = m_go->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_go->setFont(big);
    m_lab = new QLabel(this);
    m_lab->setObjectName(QStringLiteral("lab"));
    m_pb = new QProgressBar(this);
    m_pb->setObjectName(QStringLiteral("pb"));
    m_pb->setRange(0, 100);
    m_pb->hide();
    layout->addWidget(m_go);
    layout->addWidget(m_lab);
    layout->addWidget(m_pb);
    layout->addStretch();
    connect(m_go, &QPushButton::clicked, this, [this] {
        try {
            DoBackup(QString());
        } catch (const std::exception &e) {
            userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        }
    });
}

// An exception from the run passes through to the caller after the window has been closed; the
// button's click handler turns it into a message.
bool TFBackup::DoBackup(const QString &fileName)
{
    // The progress callback processes events during the run, so a click on an enabled button could
    // start a second backup inside the first.
    m_go->setEnabled(false);
    DatabaseBackup backup(m_dm);
    backup.setStatus([this](const QString &text) {
        m_lab->setText(text);
        // Paints at once, since the event loop is not running to do it.
        m_lab->repaint();
    });
    backup.setProgress([this](const QString &object, int percent) {
        // A negative percentage hides the bar. An empty object name moves the bar but leaves the
        // label's text.
        if (percent < 0) {
            m_pb->hide();
            return;
        }
        m_pb->show();
        if (!object.isEmpty())
            m_lab->setText(object);
        m_pb->setValue(percent);
        QApplication::processEvents();
    });
    // Closing in a destructor covers the normal return and an exception alike.
    struct CloseAtEnd {
        TFBackup *window;
        ~CloseAtEnd() { window->close(); }
    } closeAtEnd{this};
    return backup.run(fileName);
}

} // namespace zelmo::sqladmin
