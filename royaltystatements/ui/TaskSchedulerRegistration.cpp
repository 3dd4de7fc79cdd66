/*
 * Registers a callback that puts a new TFTaskScheduler into a sub-window of the given MDI area,
 * sizes it and shows it. Each call creates another window; none is reused.
 */
#include "royaltystatements/ui/TaskSchedulerRegistration.h"

#include "appcore/ui/main/TaskQueueOverrides.h"
#include "appcore/ui/widgets/MdiArea.h"
#include "royaltystatements/ui/TFTaskScheduler.h"

#include <QMdiSubWindow>

namespace zelmo::royaltystatements
{

void registerTaskScheduler()
{
    registerTaskQueue(
        [](ui::MdiArea &area, db::Connection &connection, const QMap<QString, QString> &overrides) {
            QMdiSubWindow *sub = area.addWindow(new TFTaskScheduler(connection, overrides));
            sub->resize(1000, 600);
            sub->show();
        });
}

} // namespace zelmo::royaltystatements
