/*
 * Connects the language controller with the per-user setting; applying changes the running
 * program, and only switching also stores the choice.
 */
#include "appcore/ui/main/LanguageSwitch.h"

#include "appcore/settings/UserConfig.h"
#include "appcore/translation/LanguageController.h"

namespace zelmo
{

QString interfaceLanguage()
{
    return LanguageController::instance().language();
}

QString storedInterfaceLanguage()
{
    // A longer stored value is cut: "fr_FR" gives "fr".
    return readUserConfig(QStringLiteral("language")).left(2);
}

void applyInterfaceLanguage(const QString &code)
{
    if (!code.isEmpty())
        LanguageController::instance().setLanguage(code);
}

void switchInterfaceLanguage(const QString &code)
{
    applyInterfaceLanguage(code);
    writeUserConfig(QStringLiteral("language"), code);
}

} // namespace zelmo
