#pragma once

#include <QHash>
#include <QString>
#include <QStyle>

class QAction;
class QObject;

namespace zelmo::ui
{

// How an action of the main window gets its work done.
enum class MainActionKind {
    Window,  // opens another subsystem's window: needs a registered handler
    Builtin, // done by the main window itself
    Nothing, // kept in the ribbon for its place, does nothing
};

struct MainActionSpec {
    const char *name;
    QString caption;
    MainActionKind kind;
    QStyle::StandardPixmap icon;
    QString shortcut = QString();
};

// Every action of the main window, in ribbon order.
const QList<MainActionSpec> &mainActionSpecs();

// Makes the actions (object name, caption, icon, shortcut) as children of
// `owner`. A Window action without a registered handler, and a Nothing
// action, is disabled with the tooltip "Disponible dans une prochaine
// version"; a Window action with one triggers it.
QHash<QString, QAction *> createMainActions(QObject *owner);

} // namespace zelmo::ui
