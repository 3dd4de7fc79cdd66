#include "entitylists/ui/WindowPlacement.h"

#include "appcore/ui/widgets/UserSettings.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QSettings>
#include <QWidget>

namespace zelmo::entitylists
{

namespace
{

QString placementKey(const QString &name)
{
    return QStringLiteral("Placement/") + name;
}

class PlacementKeeper : public QObject
{
public:
    PlacementKeeper(QWidget *window, const QString &name) : QObject(window), m_name(name)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && !m_restored) {
            m_restored = true;
            const auto settings = ui::openUserSettings();
            const QByteArray geometry = settings->value(placementKey(m_name)).toByteArray();
            if (!geometry.isEmpty())
                placed(window)->restoreGeometry(geometry);
        } else if (event->type() == QEvent::Hide && m_restored) {
            const auto settings = ui::openUserSettings();
            settings->setValue(placementKey(m_name), placed(window)->saveGeometry());
        }
        return false;
    }

private:
    // An MDI child is placed by its sub-window.
    static QWidget *placed(QWidget *window)
    {
        auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
        return frame ? static_cast<QWidget *>(frame) : window;
    }

    QString m_name;
    bool m_restored = false;
};

} // namespace

void keepWindowPlacement(QWidget *window, const QString &name)
{
    new PlacementKeeper(window, name);
}

} // namespace zelmo::entitylists
