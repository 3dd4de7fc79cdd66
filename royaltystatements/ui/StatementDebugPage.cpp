/*
 * Lists debug lines in a read-only grid with a text filter above it. reload fetches the lines
 * through the given connection and hands them to the grid, then applyFilter puts the typed text
 * back on the "t" column. Typing in the box runs the same applyFilter without querying again.
 */
#include "royaltystatements/ui/StatementDebugPage.h"

#include "appcore/data/ResultRowSource.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "royaltystatements/ui/MessagesColumn.h"
#include "royaltystatements/wizard/StatementWizardQueries.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

StatementDebugPage::StatementDebugPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pgDebug"));
    qDebugList = new ResultRowSource(this);
    auto *layout = new QVBoxLayout(this);
    auto *filter = new QHBoxLayout;
    EFilter = new QLineEdit(this);
    EFilter->setObjectName(QStringLiteral("EFilter"));
    filter->addWidget(new QLabel(QStringLiteral("Filter"), this));
    filter->addWidget(EFilter, 1);
    layout->addLayout(filter);
    vDebug = new ui::GridView(this);
    vDebug->setObjectName(QStringLiteral("vDebug"));
    vDebug->setReadOnly(true);
    vDebug->setSource(qDebugList);
    layout->addWidget(vDebug, 1);
    connect(EFilter, &QLineEdit::textChanged, this, &StatementDebugPage::applyFilter);
}

void StatementDebugPage::reload(db::Connection &c)
{
    qDebugList->setResult(selectDebugLines(c));
    // The source is set again after each fetch, before the captions and the filter are applied to
    // the grid.
    vDebug->setSource(qDebugList);
    vDebug->gridModel()->setCaption(QStringLiteral("ser"), QStringLiteral("Serial"));
    vDebug->gridModel()->setCaption(QStringLiteral("dt"), QStringLiteral("Dt"));
    vDebug->gridModel()->setCaption(QStringLiteral("t"), QStringLiteral("T"));
    applyFilter();
}

void StatementDebugPage::applyFilter()
{
    // Old filters go first, so an emptied box shows all lines again.
    vDebug->clearFilters();
    if (!EFilter->text().isEmpty())
        vDebug->setFilterText(QStringLiteral("t"), EFilter->text());
}

void StatementDebugPage::showMessagesWhole()
{
    // The qualified name is needed: inside the class, the plain name finds this member, which
    // hides the free function.
    royaltystatements::showMessagesWhole(*vDebug, QStringLiteral("t"));
}

} // namespace zelmo::royaltystatements
