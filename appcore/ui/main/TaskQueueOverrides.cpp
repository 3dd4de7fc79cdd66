/*
 * Two services for the task queue window: one reads four settings and keeps the non-empty ones as
 * SMTP overrides, the other holds a single registered opener that a later registration replaces.
 */
#include "appcore/ui/main/TaskQueueOverrides.h"

#include "appcore/db/QueryHelpers.h"

namespace zelmo
{

QMap<QString, QString> taskQueueSmtpOverrides(QueryHelpers &helpers,
                                              const std::function<QString(const QString &)> &revealPassword)
{
    static const QString keys[] = {QStringLiteral("smtphost"), QStringLiteral("smtplogin"),
                                   QStringLiteral("smtppassword"), QStringLiteral("smtpreplyto")};
    QMap<QString, QString> overrides;
    for (const QString &key : keys) {
        QString value = helpers.GetSetting(QStringLiteral("taskscheduler.overloads.") + key);
        // An empty password never reaches revealPassword; one revealed as empty is left out below
        // like an unset value.
        if (key == QLatin1String("smtppassword") && !value.isEmpty() && revealPassword)
            value = revealPassword(value);
        if (!value.isEmpty())
            overrides.insert(key, value);
    }
    return overrides;
}

} // namespace zelmo

namespace zelmo
{

namespace
{

TaskQueueOpener &opener()
{
    // Built on the first call, empty until registered.
    static TaskQueueOpener o;
    return o;
}

} // namespace

void registerTaskQueue(TaskQueueOpener o)
{
    opener() = std::move(o);
}

const TaskQueueOpener &taskQueueOpener()
{
    return opener();
}

} // namespace zelmo
