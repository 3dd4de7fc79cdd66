/*
 * Draws a frameless window of fixed size that reports progress while the main thread is busy.
 * Callers push text and percentages in, and each update forces its own painting, because no event
 * loop may be running to do it later. The same window serves twice: directly as the start-up
 * splash, and through RestoreWindow, which shows the bar, as the progress display of a restore.
 */
#include "appcore/ui/dialogs/TFInfo.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>

#include <stdexcept>

// The logo lives in a static library: its resources must be registered by hand.
static void initSplashResources()
{
    // The macro declares the resource's init function where it stands, so this helper must stay
    // outside namespace zelmo or linking fails.
    Q_INIT_RESOURCE(splash);
}

namespace zelmo
{

namespace
{

const QColor kGradientEnd(0x7E, 0xE9, 0x9B); // $9BE97E in BGR order

// Gives a separate TFInfo the lifetime of the RestoreProgress object: the window appears on
// construction and goes when the owner drops the object.
class RestoreWindow final : public RestoreProgress
{
public:
    explicit RestoreWindow(const QString &firstLine) : m_window(new TFInfo)
    {
        m_window->pb->setRange(0, 100);
        m_window->pb->setValue(0);
        m_window->pb->setVisible(true);
        m_window->show();
        // Comes after show(), so that the event processing inside NewInfo can paint the new
        // window.
        m_window->NewInfo(firstLine);
    }
    ~RestoreWindow() override { delete m_window; }
    void setProgress(int percent) override { m_window->SetProgress(percent); }

private:
    TFInfo *m_window;
};

} // namespace

TFInfo::TFInfo(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::Window)
{
    setObjectName(QStringLiteral("FInfo"));
    setWindowTitle(QStringLiteral("Information"));
    setFixedSize(612, 428);

    LProgName = new QLabel(this);
    LProgName->setGeometry(190, 8, 410, 56);
    LProgName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(40);
    big.setBold(true);
    LProgName->setFont(big);
    auto *shadow = new QGraphicsDropShadowEffect(LProgName);
    shadow->setOffset(4, 4);
    shadow->setBlurRadius(0);
    shadow->setColor(QColor(0xB4, 0xB4, 0xB4));
    LProgName->setGraphicsEffect(shadow);

    LVersion = new QLabel(this);
    LVersion->setGeometry(190, 64, 410, 22);
    LVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(16);
    LVersion->setFont(tahoma);

    m = new QPlainTextEdit(this);
    m->setGeometry(197, 96, 407, 320);
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setStyleSheet(QStringLiteral("background: transparent;"));

    ILogo = new QLabel(this);
    // LoadLogoResource scales the picture to this label's size, so changing it here also changes
    // the logo.
    ILogo->setGeometry(12, 12, 165, 140);
    ILogo->setAlignment(Qt::AlignCenter);

    LDbName = new QLabel(this);
    LDbName->setGeometry(12, 156, 165, 20);
    LDbName->setAlignment(Qt::AlignCenter);

    Label1 = new QLabel(this);
    Label1->setGeometry(12, 230, 180, 40);
    QFont bold = Label1->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setWordWrap(true);
    Label1->setVisible(false);

    pb = new QProgressBar(this);
    pb->setGeometry(12, 280, 180, 20);
    pb->setVisible(false);

    LCopyright = new QLabel(this);
    LCopyright->setGeometry(12, 320, 180, 96);
    LCopyright->setWordWrap(true);
    LCopyright->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    // FormCreate
    LastInfo.clear();
    Label1->clear();
    LDbName->clear();
    LVersion->clear();
    LCopyright->clear();
    LProgName->setText(QApplication::applicationDisplayName());
    m->clear();

    // Centres the window: on an available area of 1920 x 1040 at the origin, (959, 519) minus
    // (305, 213) puts the corner at (654, 306).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFInfo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, kGradientEnd);
    p.fillRect(rect(), g);
}

void TFInfo::repaintNow(QWidget *w)
{
    // repaint() paints at once, whereas update() would wait for the event loop.
    if (w->isVisible())
        w->repaint();
}

void TFInfo::UpdateInfo(const QString &s)
{
    LastInfo = s;
    m->appendPlainText(s);
    Label1->setText(s);
    // This also delivers pending input and timer events, so other code can run before the call
    // returns.
    QCoreApplication::processEvents();
}

void TFInfo::SetProgress(int position)
{
    // QProgressBar ignores a value outside its range: with 0 to 100, a position of 120 leaves the
    // bar unchanged.
    pb->setValue(position);
    repaintNow(pb);
}

void TFInfo::LoadLogoResource(const QString &name)
{
    initSplashResources();
    QPixmap pixmap;
    if (!pixmap.load(QStringLiteral(":/png/") + name, "PNG")) {
        ILogo->clear();
        throw std::runtime_error(("PNG resource not found: " + name).toStdString());
    }
    // The picture is fitted without distortion: 330 x 140 becomes 165 x 70 in the 165 x 140 label.
    ILogo->setPixmap(pixmap.scaled(ILogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFInfo::setVersionText(const QString &text)
{
    LVersion->setText(text);
    repaintNow(LVersion);
}

void TFInfo::setDbName(const QString &name)
{
    LDbName->setText(name);
    repaintNow(LDbName);
}

std::unique_ptr<RestoreProgress> TFInfo::openRestoreProgress(const QString &firstLine)
{
    return std::make_unique<RestoreWindow>(firstLine);
}

} // namespace zelmo
