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

// A rule-checker window: the rule checker frame on a rule file of the
// program folder, beside a grid that lists the rows a rule's action
// selects. What a "cte" action does is the window's own (queryBotCte). A
// double click on a listed row hands every column's name and value to the
// double-click routine. An MDI child that frees itself when closed.
class RuleListHost : public QWidget
{
    Q_OBJECT
public:
    TfrmQueryBot *frmQueryBot1 = nullptr;
    ui::GridView *vList = nullptr;
    TDoubleClickFunc DoubleClickFunc;

    // The frame's "cte" actions.
    virtual void queryBotCte(TfrmQueryBot *sender, const QString &param, const QString &sql) = 0;
    // Calls DoubleClickFunc for every column of the focused row, in column order.
    void vListDblClick();
    void plsController1LanguageChanged();

protected:
    // Loads the rule file; throws RuleFileError when it cannot be read.
    RuleListHost(db::Connection &connection, const QString &fileName, TDoubleClickFunc doubleClickFunc,
                 const QString &objectName, const QString &captionKey, const QString &caption,
                 QWidget *parent);

    db::Connection &connection() const { return *m_connection; }
    // Shows the rows of `sql`, columns from its result; throws DbError.
    void listRows(const QString &sql);
    // Empties the list (no columns).
    void clearList();

private:
    db::Connection *m_connection = nullptr;
    ResultRowSource *m_qList = nullptr;
    TranslatedTexts *m_texts = nullptr;
};

} // namespace zelmo
