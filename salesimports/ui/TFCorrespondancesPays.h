#pragma once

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
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::salesimports
{

// "Correspondances de pays": the country texts learned by the matching,
// newest first; the navigator deletes one after asking.
class TFCorrespondancesPays : public QWidget
{
    Q_OBJECT
public:
    explicit TFCorrespondancesPays(db::Connection &connection, QWidget *parent = nullptr);

    void FormCreate();
    // The navigator's Delete: asks, deletes the current row's pair, re-reads.
    void qCorrespPaysBeforeDelete();

    // The window's parts stay private: tests reach a widget by its object
    // name and the rows behind the grid here.
    ResultRowSource *countryPairs() const { return qCorrespPays; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    ui::GridView *vCorrespPays = nullptr;
    ui::GridNavigator *navigator = nullptr;
    ResultRowSource *qCorrespPays = nullptr;

    db::Connection &m_connection;
    bool m_placed = false;
};

} // namespace zelmo::salesimports
