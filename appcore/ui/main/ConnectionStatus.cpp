/*
 * Builds the main window's title; only the database name is upper-cased, and the closing space
 * belongs to the text.
 */
#include "appcore/ui/main/ConnectionStatus.h"

#include "appcore/startup/StartupValues.h"

namespace zelmo
{

QString mainWindowCaption(const StartupValues &values)
{
    return QStringLiteral("Zelmo*64 - Version ") + values.AppFullVersion + QStringLiteral(" [ ") +
           values.DbName.toUpper() + QStringLiteral(" @ ") + values.DbServer + QStringLiteral(" ] ");
}

} // namespace zelmo
