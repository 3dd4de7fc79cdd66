#pragma once

#include "appcore/ui/rules/RuleListHost.h"

namespace zelmo
{

// "Pre flight checks": the rule checker on a rule file of the program
// folder beside the rows its "list" actions select. A double click on a
// listed row hands every column's name and value to the double-click
// routine. An MDI child: add it to the main window's area, which frees it
// when it is closed.
class TFPreFlightChecks : public RuleListHost
{
    Q_OBJECT
public:
    // On the data module's connection. Throws RuleFileError when the rule
    // file cannot be read.
    TFPreFlightChecks(QWidget *AOwner, const QString &AFileName, TDoubleClickFunc ADoubleClickFunc);
    TFPreFlightChecks(db::Connection &connection, const QString &AFileName, TDoubleClickFunc ADoubleClickFunc,
                      QWidget *parent = nullptr);

    // The frame's "cte" actions: "list" shows the rows of the statement.
    void queryBotCte(TfrmQueryBot *sender, const QString &param, const QString &sql) override;
};

} // namespace zelmo
