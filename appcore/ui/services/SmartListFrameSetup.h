#pragma once

class QAbstractButton;

namespace zelmo::ui
{

// What every list window's list frame shares: the pictures of its
// "customise columns" and "export to a workbook" buttons. The list frame
// calls it once when it is built; either button may be null.
void SetupSmartListFrame(QAbstractButton *bCustomizeColumns, QAbstractButton *bExportListToXLS);

} // namespace zelmo::ui
