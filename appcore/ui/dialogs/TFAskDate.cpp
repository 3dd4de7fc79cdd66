#include "appcore/ui/dialogs/TFAskDate.h"

#include "appcore/ui/dialogs/SmallDialogLayout.h"

#include <QDate>
#include <QDateEdit>

namespace zelmo
{

TFAskDate::TFAskDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAskDate"));
    setWindowTitle(QStringLiteral("Date input"));
    EDate = new QDateEdit(QDate::currentDate(), this);
    EDate->setCalendarPopup(true);
    EDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    layOutSmallDialog(this, &l1, EDate, &bValidate);
}

} // namespace zelmo
