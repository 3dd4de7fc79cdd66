#pragma once

#include "appcore/core/Variant.h"

#include <QWidget>

namespace zelmo
{
class ResultRowSource;
namespace db
{
class Connection;
}
namespace ui
{
class GridView;
}
} // namespace zelmo

namespace zelmo::royaltystatements
{

// The statement wizard's errors page: the errors the calculation wrote,
// each opening the card of the contract, sale or release it names.
class StatementErrorsPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatementErrorsPage(QWidget *parent = nullptr);

    // The errors of the run the work tables hold.
    void reload(db::Connection &c);
    ResultRowSource *errorRows() const { return qErrors; }
    // Asks for the card of the row's contract ("CTR"), sale ("VEN") or
    // release ("SUP"); other rows name none.
    void openCardOf(int sourceRow);
    void showMessagesWhole();

signals:
    void cardRequested(const QString &field, const zelmo::Variant &value);

private:
    ui::GridView *vErrors = nullptr;
    ResultRowSource *qErrors = nullptr;
};

} // namespace zelmo::royaltystatements
