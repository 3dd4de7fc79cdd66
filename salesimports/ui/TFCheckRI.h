#pragma once

#include "appcore/ui/rules/RuleListHost.h"

namespace zelmo::salesimports
{

// "Test de l'intégrité référentielle": the rule checker on "CheckRI.xml".
// An action with an empty `param` lists the rows its statement selects;
// "setri" runs its statement as a script (a repair); any other does
// nothing. A double click opens the cards of the listed row's keys.
class TFCheckRI : public RuleListHost
{
    Q_OBJECT
public:
    // Throws RuleFileError when the rule file cannot be read.
    TFCheckRI(db::Connection &connection, TDoubleClickFunc doubleClickFunc, QWidget *parent = nullptr);

    void queryBotCte(TfrmQueryBot *sender, const QString &param, const QString &sql) override;
};

} // namespace zelmo::salesimports
