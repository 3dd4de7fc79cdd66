/*
 * Maps action names to handlers in one table shared by the program.
 */
#include "appcore/ui/main/MainActionRegistry.h"

#include <QHash>

namespace zelmo::ui
{

namespace
{

QHash<QString, MainActionHandler> &handlers()
{
    static QHash<QString, MainActionHandler> all;
    return all;
}

} // namespace

void registerMainAction(const QString &actionName, MainActionHandler handler)
{
    if (handler)
        handlers().insert(actionName, std::move(handler));
    else
        handlers().remove(actionName);
}

const MainActionHandler *mainActionHandler(const QString &actionName)
{
    const auto it = handlers().constFind(actionName);
    // The pointer leads into the hash, so use it before the next registerMainAction call, which
    // may move or remove the entry.
    return it == handlers().constEnd() ? nullptr : &it.value();
}

} // namespace zelmo::ui
