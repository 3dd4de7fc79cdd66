#include "appcore/ui/services/CardWindows.h"

#include "appcore/services/CardOpeners.h"
// MdiArea.h uses the sub-window type in a template.
#include <QMdiSubWindow>

#include "appcore/ui/widgets/MdiArea.h"

#include <QPointer>

namespace zelmo::ui
{

void registerCardWindow(const QString &keyColumn, MdiArea &area, std::function<QWidget *(int key)> create)
{
    QPointer<MdiArea> target(&area);
    registerCardOpener(keyColumn, [target, create = std::move(create)](int key) {
        if (!target)
            return;
        QWidget *card = create(key);
        QMdiSubWindow *sub = target->addWindow(card);
        sub->show();
        target->setActiveSubWindow(sub);
    });
}

} // namespace zelmo::ui
