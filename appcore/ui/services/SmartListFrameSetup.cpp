/*
 * Gives the two list commands their pictures, once for buttons and once for menu actions, skipping
 * a null pointer so that a frame may lack either item.
 */
#include "appcore/ui/services/SmartListFrameSetup.h"

#include "appcore/ui/dialogs/TDMGlyphs.h"

#include <QAbstractButton>
#include <QAction>

namespace zelmo::ui
{

namespace
{
// Both functions use these indexes, so a button and its menu item keep the same picture.
constexpr int kCustomizeColumnsPicture = 22;
constexpr int kExportPicture = 65;
} // namespace

void SetupSmartListFrame(QAbstractButton *bCustomizeColumns, QAbstractButton *bExportListToXLS)
{
    if (bCustomizeColumns)
        bCustomizeColumns->setIcon(glyph(kCustomizeColumnsPicture));
    if (bExportListToXLS)
        bExportListToXLS->setIcon(glyph(kExportPicture));
}

void SetupSmartListFrameMenu(QAction *bCustomizeColumns, QAction *bExportListToXLS)
{
    if (bCustomizeColumns)
        bCustomizeColumns->setIcon(glyph(kCustomizeColumnsPicture));
    if (bExportListToXLS)
        bExportListToXLS->setIcon(glyph(kExportPicture));
}

} // namespace zelmo::ui
