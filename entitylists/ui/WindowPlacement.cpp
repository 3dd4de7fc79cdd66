/*
 * Restores a window's geometry from the user settings at once, then leaves behind an event filter
 * that writes it back on each hide.
 */
#include "entitylists/ui/WindowPlacement.h"

#include "appcore/ui/widgets/UserSettings.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace zelmo::entitylists
{

namespace
{

QString placementKey(const QString &name)
{
    // Reading and writing both build the key here, so the two cannot drift apart.
    return QStringLiteral("Placement/") + name;
}

class PlacementKeeper : public QObject
{
public:
    PlacementKeeper(QWidget *window, const QString &name) : QObject(window), m_name(name)
    {
        const auto settings = ui::openUserSettings();
        const QByteArray geometry = settings->value(placementKey(name)).toByteArray();
        if (!geometry.isEmpty())
            window->restoreGeometry(geometry);
        // The filter goes in after the restore, so it sees only later events.
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            const auto settings = ui::openUserSettings();
            settings->setValue(placementKey(m_name), static_cast<QWidget *>(watched)->saveGeometry());
        }
        // Returning false lets the window handle the event as usual.
        return false;
    }

private:
    QString m_name;
};

} // namespace

void keepWindowPlacement(QWidget *window, const QString &name)
{
    // The window is the QObject parent and deletes the keeper with itself, so the pointer need not
    // be kept.
    new PlacementKeeper(window, name);
}

} // namespace zelmo::entitylists
