#pragma once

#include "appcore/core/UserInteraction.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace zelmo::ui
{

// One toast: a small frameless notice with a title and a text that closes
// itself after its time, or when clicked.
class Toast : public QWidget
{
    Q_OBJECT
public:
    Toast(const QString &title, const QString &text, int lifetimeMs, QWidget *parent = nullptr);

    QString title() const;
    QString text() const;
    int lifetimeMs() const { return m_lifetimeMs; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_text;
    int m_lifetimeMs;
};

// The data module's toast managers: `Alert` keeps a toast 15 s, `ShortAlert`
// 2 s. Toasts pile up from the bottom-left corner of the host window (or of
// the screen when there is none), the newest at the bottom.
class ToastManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int AlertMs = 15000;
    static constexpr int ShortAlertMs = 2000;
    static int lifetimeMs(ToastLength length);

    explicit ToastManager(QObject *parent = nullptr);

    void setHost(QWidget *host);
    QWidget *host() const { return m_host; }

    Toast *show(const QString &title, const QString &text, ToastLength length = ToastLength::Alert);
    QList<Toast *> visibleToasts() const;

private:
    void arrange();

    QPointer<QWidget> m_host;
    QList<QPointer<Toast>> m_toasts;
};

} // namespace zelmo::ui
