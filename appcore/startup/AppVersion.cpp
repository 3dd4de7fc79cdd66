#include "appcore/startup/AppVersion.h"

namespace zelmo
{

const AppVersionTexts &appVersionTexts()
{
    static const AppVersionTexts texts{
        QStringLiteral("7.035z").left(10),
        QStringLiteral("3836 "),
        QStringLiteral("7.035z.3836 "),
        QStringLiteral("20230503"),
    };
    return texts;
}

} // namespace zelmo
