#pragma once

#include <QWidget>

class QLineEdit;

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

// The statement wizard's debug page: the lines the server code wrote
// into `debug`, filtered on their text.
class StatementDebugPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatementDebugPage(QWidget *parent = nullptr);

    // The lines as they stand now, under the filter typed.
    void reload(db::Connection &c);
    void applyFilter();
    void showMessagesWhole();

private:
    QLineEdit *EFilter = nullptr;
    ui::GridView *vDebug = nullptr;
    ResultRowSource *qDebugList = nullptr;
};

} // namespace zelmo::royaltystatements
