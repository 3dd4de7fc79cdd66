/*
 * Keeps the report openers in one process-wide hash, created on first use.
 */
#include "appcore/services/ReportOpeners.h"

#include <QHash>

namespace zelmo
{

namespace
{
QHash<QString, ReportOpener> &openers()
{
    static QHash<QString, ReportOpener> map;
    return map;
}
} // namespace

void registerReportOpener(const QString &name, ReportOpener opener)
{
    if (opener)
        openers().insert(name, std::move(opener));
    else
        openers().remove(name);
}

const ReportOpener *reportOpener(const QString &name)
{
    // The pointer leads into the hash, so use it before the next registration or removal.
    auto it = openers().constFind(name);
    return it == openers().constEnd() ? nullptr : &it.value();
}

} // namespace zelmo
