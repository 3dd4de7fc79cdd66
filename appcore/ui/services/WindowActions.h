#pragma once

#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>

namespace zelmo
{
class TDM;
}

namespace zelmo::ui
{

// Gives the main window's action `actionName` the handler that most windows
// share: it needs the database (the data module says so otherwise), then
// opens the window made by `create` through OpenSingleInstanceForm, one per
// class unless `config.listmultiinstances` is set.
void registerWindowAction(TDM &dm, const QString &actionName, const QMetaObject &windowClass,
                          std::function<QWidget *()> create);

template <class Window>
void registerWindowAction(TDM &dm, const QString &actionName, std::function<Window *()> create)
{
    registerWindowAction(dm, actionName, Window::staticMetaObject, [create] { return create(); });
}

} // namespace zelmo::ui
