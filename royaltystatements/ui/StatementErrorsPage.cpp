/*
 * Shows the calculation errors in a read-only grid and lets a double-click ask for the record
 * behind a row. reload fills the row source from the database; openCardOf reads the clicked row
 * from that same source and emits cardRequested with a key field and its value. Opening the card
 * is left to whoever is connected to the signal.
 */
#include "royaltystatements/ui/StatementErrorsPage.h"

#include "appcore/data/ResultRowSource.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "royaltystatements/ui/MessagesColumn.h"
#include "royaltystatements/wizard/StatementWizardQueries.h"

#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

StatementErrorsPage::StatementErrorsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pgErrors"));
    qErrors = new ResultRowSource(this);
    auto *layout = new QVBoxLayout(this);
    vErrors = new ui::GridView(this);
    vErrors->setObjectName(QStringLiteral("vErrors"));
    vErrors->setReadOnly(true);
    vErrors->setSource(qErrors);
    layout->addWidget(vErrors, 1);
    // The clicked column is dropped: a double-click anywhere in the row has the same effect.
    connect(vErrors, &ui::GridView::cellDoubleClicked, this, [this](int row, int) { openCardOf(row); });
}

void StatementErrorsPage::reload(db::Connection &c)
{
    qErrors->setResult(selectCalculationErrors(c));
    vErrors->setSource(qErrors);
    for (const auto &[field, caption] :
         QList<QPair<QString, QString>>{{QStringLiteral("idvente"), QStringLiteral("N°vte")},
                                        {QStringLiteral("idcontrat"), QStringLiteral("N°Ctr")},
                                        {QStringLiteral("typ"), QStringLiteral("Type")},
                                        {QStringLiteral("msg"), QStringLiteral("Message")}})
        vErrors->gridModel()->setCaption(field, caption);
}

// The row's type decides which key is sent. A row of type " ctr " with idcontrat 12 is normalised
// to "CTR" and emits ("idcontrat", 12); an unknown or empty type emits nothing.
void StatementErrorsPage::openCardOf(int sourceRow)
{
    // Rejects a negative row, and one past the end of the current result.
    if (sourceRow < 0 || sourceRow >= qErrors->rowCount())
        return;
    const QString typ = qErrors->value(sourceRow, QStringLiteral("typ")).toString().trimmed().toUpper();
    if (typ == QLatin1String("CTR"))
        emit cardRequested(QStringLiteral("idcontrat"),
                           qErrors->value(sourceRow, QStringLiteral("idcontrat")));
    else if (typ == QLatin1String("VEN"))
        emit cardRequested(QStringLiteral("idvente"), qErrors->value(sourceRow, QStringLiteral("idvente")));
    else if (typ == QLatin1String("SUP"))
        // The server writes the release's key in the sales-line column.
        emit cardRequested(QStringLiteral("idsupport"), qErrors->value(sourceRow, QStringLiteral("idvente")));
}

void StatementErrorsPage::showMessagesWhole()
{
    // Qualified because this member hides the free function of the same name.
    royaltystatements::showMessagesWhole(*vErrors, QStringLiteral("msg"));
}

} // namespace zelmo::royaltystatements
