#include "appcore/ui/main/MainLogo.h"

// The picture lives in the window layer's static library: its resources are
// registered by hand, outside any namespace.
static void initLogoResource()
{
    Q_INIT_RESOURCE(splash);
}

namespace zelmo::ui
{

const QPixmap &mainLogo()
{
    static const QPixmap logo = [] {
        initLogoResource();
        QPixmap p;
        p.load(QStringLiteral(":/png/LOGO"), "PNG");
        return p;
    }();
    return logo;
}

} // namespace zelmo::ui
