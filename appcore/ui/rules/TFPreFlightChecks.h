#pragma once

#include "appcore/core/Variant.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace zelmo
{

class ResultRowSource;
class TfrmQueryBot;
class TranslatedTexts;

namespace db
{
class Connection;
}
namespace ui
{
class GridView;
}

// Called by result grids on a double click with a column name and a value
// (OpenCardForField opens the card of a key column).
using TDoubleClickFunc = std::function<void(const QString &key, const Variant &value)>;

// "Pre flight checks": the rule checker on a rule file of the program
// folder beside the rows its "list" actions select. A double click on a
// listed row hands every column's name and value to the double-click
// routine. An MDI child: add it to the main window's area, which frees it
// when it is closed.
class TFPreFlightChecks : public QWidget
{
    Q_OBJECT
public:
    // On the data module's connection. Throws RuleFileError when the rule
    // file cannot be read.
    TFPreFlightChecks(QWidget *AOwner, const QString &AFileName, TDoubleClickFunc ADoubleClickFunc);
    TFPreFlightChecks(db::Connection &connection, const QString &AFileName, TDoubleClickFunc ADoubleClickFunc,
                      QWidget *parent = nullptr);

    TfrmQueryBot *frmQueryBot1 = nullptr;
    ui::GridView *vList = nullptr;
    TDoubleClickFunc DoubleClickFunc;

    // The frame's "cte" actions: "list" shows the rows of the statement.
    void queryBotCte(TfrmQueryBot *sender, const QString &param, const QString &sql);
    // Calls DoubleClickFunc for every column of the focused row, in column order.
    void vListDblClick();
    void plsController1LanguageChanged();

private:
    void build(db::Connection &connection, const QString &fileName);

    db::Connection *m_connection = nullptr;
    ResultRowSource *m_qList = nullptr;
    TranslatedTexts *m_texts = nullptr;
};

} // namespace zelmo
