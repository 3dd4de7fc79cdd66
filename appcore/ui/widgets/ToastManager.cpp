/*
 * Shows short-lived notices stacked in a column. show() creates a toast, records it through a
 * guarded pointer and lays out the stack before the toast appears. A toast closes itself by timer
 * or click, and its destruction makes the manager close the gap among those left.
 */
#include "appcore/ui/widgets/ToastManager.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zelmo::ui
{

Toast::Toast(const QString &title, const QString &text, int lifetimeMs, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_title(new QLabel(title, this)), m_text(new QLabel(text, this)), m_lifetimeMs(lifetimeMs)
{
    // Closing also deletes the toast, so a pointer returned by show() is valid only until then.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("Toast"));
    setStyleSheet(
        QStringLiteral("#Toast { background: palette(tooltip-base); border: 1px solid palette(mid); }"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    setFixedWidth(320);
    // The toast is the timer's context object, so one clicked away early takes its pending close
    // with it.
    QTimer::singleShot(lifetimeMs, this, &QWidget::close);
}

QString Toast::title() const
{
    return m_title->text();
}

QString Toast::text() const
{
    return m_text->text();
}

void Toast::mousePressEvent(QMouseEvent *)
{
    close();
}

int ToastManager::lifetimeMs(ToastLength length)
{
    return length == ToastLength::ShortAlert ? ShortAlertMs : AlertMs;
}

ToastManager::ToastManager(QObject *parent) : QObject(parent)
{
}

void ToastManager::setHost(QWidget *host)
{
    m_host = host;
}

Toast *ToastManager::show(const QString &title, const QString &text, ToastLength length)
{
    auto *toast = new Toast(title, text, lifetimeMs(length), m_host);
    // The layout waits for the next turn of the event loop, when the toast is fully destroyed and
    // its QPointer reads null. The manager is the context, so nothing runs once it is gone.
    connect(toast, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &ToastManager::arrange); });
    m_toasts.append(toast);
    toast->adjustSize();
    arrange();
    toast->show();
    return toast;
}

QList<Toast *> ToastManager::visibleToasts() const
{
    QList<Toast *> out;
    for (const auto &t : m_toasts) {
        if (t && t->isVisible())
            out << t;
    }
    return out;
}

void ToastManager::arrange()
{
    m_toasts.removeAll(nullptr);
    QRect area;
    if (m_host)
        area = QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = 8;
    int bottom = area.bottom() - margin;
    // Walks from newest to oldest, moving upwards. With bottom at 991, a newest toast 60 high gets
    // y 931, and the next one ends at 923.
    for (auto it = m_toasts.crbegin(); it != m_toasts.crend(); ++it) {
        Toast *t = *it;
        if (!t)
            continue;
        const int h = t->sizeHint().height();
        t->setGeometry(area.left() + margin, bottom - h, t->width(), h);
        bottom -= h + margin;
    }
}

} // namespace zelmo::ui
