#pragma once

#include <QPixmap>

namespace zelmo::ui
{

// The program's "LOGO" picture, painted behind the MDI windows; loaded on
// first use and kept for the run (null when the resource is missing).
const QPixmap &mainLogo();

} // namespace zelmo::ui
