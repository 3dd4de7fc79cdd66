/*
 * Opens windows in the MDI area, reusing one already open unless several are allowed. The
 * sub-windows are searched oldest first, and `create` runs only when the search is skipped or
 * finds nothing.
 */
#include "appcore/ui/services/SingleInstanceForm.h"

// MdiArea.h uses the sub-window type in a template.
#include <QMdiSubWindow>

#include "appcore/ui/widgets/MdiArea.h"

namespace zelmo::ui
{

bool listMultiInstances(const Variant &configFlag)
{
    // Null is ruled out first, so toBool only sees a real value.
    return !configFlag.isEmptyOrNull() && configFlag.toBool();
}

QWidget *OpenSingleInstanceForm(MdiArea &area, const QMetaObject &windowClass, bool multipleInstances,
                                const std::function<QWidget *()> &create)
{
    if (!multipleInstances) {
        for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::CreationOrder)) {
            QWidget *window = sub->widget();
            // Derived classes match as well, and the header's template relies on this test for its
            // static_cast.
            if (window && window->metaObject()->inherits(&windowClass)) {
                area.setActiveSubWindow(sub);
                sub->raise();
                return window;
            }
        }
    }
    QWidget *window = create();
    QMdiSubWindow *sub = area.addWindow(window);
    sub->show();
    area.setActiveSubWindow(sub);
    return window;
}

} // namespace zelmo::ui
