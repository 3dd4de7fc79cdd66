#include "appcore/ui/services/SmartListFrameSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QStyle>

namespace zelmo::ui
{

void SetupSmartListFrame(QAbstractButton *bCustomizeColumns, QAbstractButton *bExportListToXLS)
{
    QStyle *style = QApplication::style();
    if (bCustomizeColumns)
        bCustomizeColumns->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details"),
                                                    style->standardIcon(QStyle::SP_FileDialogDetailedView)));
    if (bExportListToXLS)
        bExportListToXLS->setIcon(QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"),
                                                   style->standardIcon(QStyle::SP_DialogSaveButton)));
}

} // namespace zelmo::ui
