#include "appcore/ui/dialogs/TFAskDate.h"

#include "appcore/ui/dialogs/SmallDialogLayout.h"
#include "appcore/ui/widgets/DateEdit.h"

#include <QDate>

namespace zelmo
{

TFAskDate::TFAskDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskDate"));
    setWindowTitle(QStringLiteral("Date input"));
    EDate = new ui::DateEdit(this);
    EDate->setDate(QDate::currentDate());
    layOutSmallDialog(this, &l1, EDate, &bValidate);
}

void TFAskDate::accept()
{
    // A date typed wrong is refused; the dialog stays open.
    if (ui::checkTypedDate(static_cast<ui::DateEdit *>(EDate)))
        QDialog::accept();
}

} // namespace zelmo
