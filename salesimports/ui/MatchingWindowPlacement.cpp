/*
 * Keeps a window's rectangle in the user settings between sessions; reading and writing both go
 * through placed(), so the rectangle saved and the one applied belong to the same widget.
 */
#include "salesimports/ui/MatchingWindowPlacement.h"

#include "appcore/ui/widgets/UserSettings.h"

#include <QMdiSubWindow>
#include <QSettings>
#include <QWidget>

namespace zelmo::salesimports
{

namespace
{

const QWidget *placed(const QWidget *window)
{
    auto *sub = qobject_cast<const QMdiSubWindow *>(window->parentWidget());
    return sub ? static_cast<const QWidget *>(sub) : window;
}

} // namespace

void restoreMatchingWindowPlacement(QWidget *window, const QString &formName)
{
    const QRect r = ui::openUserSettings()->value(formName + QStringLiteral("/Geometry")).toRect();
    // With nothing saved, the value converts to a null rectangle, which is invalid, so the window
    // keeps its current geometry.
    if (r.isValid())
        const_cast<QWidget *>(placed(window))->setGeometry(r);
}

void saveMatchingWindowPlacement(const QWidget *window, const QString &formName)
{
    ui::openUserSettings()->setValue(formName + QStringLiteral("/Geometry"), placed(window)->geometry());
}

} // namespace zelmo::salesimports
