#include "appcore/ui/main/LanguageSwitch.h"

#include "appcore/db/UserConfig.h"

namespace zelmo
{

namespace
{

LanguageChangeHandler &handler()
{
    static LanguageChangeHandler h;
    return h;
}

QString &current()
{
    static QString code = QStringLiteral("fr");
    return code;
}

} // namespace

void setLanguageChangeHandler(LanguageChangeHandler h)
{
    handler() = std::move(h);
}

QString interfaceLanguage()
{
    return current();
}

QString storedInterfaceLanguage()
{
    return readUserConfig(QStringLiteral("language")).left(2);
}

void applyInterfaceLanguage(const QString &code)
{
    if (code.isEmpty())
        return;
    current() = code;
    if (handler())
        handler()(code);
}

void switchInterfaceLanguage(const QString &code)
{
    applyInterfaceLanguage(code);
    writeUserConfig(QStringLiteral("language"), code);
}

} // namespace zelmo
