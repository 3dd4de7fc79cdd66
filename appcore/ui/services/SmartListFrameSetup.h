#pragma once

class QAbstractButton;
class QAction;

namespace zelmo::ui
{

// What every list window's list frame shares: the pictures of its
// "customise columns" (22) and "export to a workbook" (65) items, from the
// shared image list. The list frame calls it once when it is built; either
// may be null.
void SetupSmartListFrame(QAbstractButton *bCustomizeColumns, QAbstractButton *bExportListToXLS);
// The same pictures for the frame's menu items.
void SetupSmartListFrameMenu(QAction *bCustomizeColumns, QAction *bExportListToXLS);

} // namespace zelmo::ui
