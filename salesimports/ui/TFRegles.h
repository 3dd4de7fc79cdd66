#pragma once

#include <QWidget>

namespace zelmo
{
class Dataset;
class GlobalTables;
class ResultRowSource;
class MemoryRowSource;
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

// "Règles spéciales": the special rules, edited in place. Nothing in the
// program applies them. An MDI child that frees itself when closed and keeps
// its placement per user.
class TFRegles : public QWidget
{
    Q_OBJECT
public:
    // The drop-downs take the distributors and their types from `lookups`
    // ("qDistributeurs", "qTypeDistributeur") when given, else read them.
    TFRegles(db::Connection &connection, const GlobalTables *lookups, QWidget *parent = nullptr);
    ~TFRegles() override;

    // The window's parts stay private: tests reach a widget by its object
    // name and the rules here.
    Dataset &qRules() { return *m_qRules; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void restorePlacement();

    ui::GridView *vRegles = nullptr;
    ui::GridNavigator *navigator = nullptr;

    Dataset *m_qRules = nullptr;
    ResultRowSource *m_distributors = nullptr;
    ResultRowSource *m_types = nullptr;
    MemoryRowSource *m_targetTypes = nullptr;
    bool m_placed = false;
};

} // namespace zelmo::salesimports
