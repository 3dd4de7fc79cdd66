#pragma once

#include <QMap>
#include <QString>

#include <functional>

namespace zelmo
{

class QueryHelpers;

// The SMTP values that replace those of every queued e-mail, from the
// `settings` tokens "taskscheduler.overloads." + key for the keys
// "smtphost", "smtplogin", "smtppassword", "smtpreplyto"; an empty token
// adds no entry. The stored password goes through `revealPassword` (it is
// kept protected; a value in the clear comes back unchanged). Server errors
// are thrown.
QMap<QString, QString> taskQueueSmtpOverrides(QueryHelpers &helpers,
                                              const std::function<QString(const QString &)> &revealPassword);

} // namespace zelmo

namespace zelmo
{
namespace db
{
class Connection;
}
namespace ui
{
class MdiArea;
}

// Opens the task queue window on the connection with the overrides (the
// window keeps them); registered by the mail queue. Until then the action
// is disabled.
using TaskQueueOpener = std::function<void(ui::MdiArea &area, db::Connection &connection,
                                           const QMap<QString, QString> &overrides)>;
void registerTaskQueue(TaskQueueOpener opener);
const TaskQueueOpener &taskQueueOpener();

} // namespace zelmo
