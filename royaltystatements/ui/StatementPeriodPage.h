#pragma once

#include <QDate>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace zelmo
{
class MemoryRowSource;
namespace db
{
class Connection;
}
namespace ui
{
class DateEdit;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::royaltystatements
{

struct StatementRunRequest;

// The statement wizard's first page: the calculation's mode, its period
// with the quarter and half-year shortcuts, the payees to calculate and
// the choice of the calculation module.
class StatementPeriodPage : public QWidget
{
    Q_OBJECT
public:
    // `today` gives the date the default period and the shortcuts start from.
    explicit StatementPeriodPage(std::function<QDate()> today, QWidget *parent = nullptr);

    // The payees linked to an active contract, every row unticked.
    void openPayeeList(db::Connection &c);
    MemoryRowSource *payeeChoices() const { return qPreBenef; }

    // "Tous" ticks the rows the filter shows, "Sélection" the selected rows.
    void selectAll();
    void selectNone();
    void selectSelected();
    void setLastQuarter();
    void setLastSemester();

    void setNewCalculatorChecked(bool checked);
    // The run the page asks for: its mode and period, and the ticked payees
    // (those the filter hides included), or the focused payee when none is.
    StatementRunRequest runRequest() const;
    // Refuses a period field whose text is no date (checkTypedDate).
    bool checkTypedDates() const;

signals:
    // "…": the results of the last calculation.
    void openResultsRequested();

private:
    QDate today() const;

    std::function<QDate()> m_today;
    QRadioButton *rbPrintFromLastClosure = nullptr;
    QRadioButton *rbRecalculate = nullptr;
    QToolButton *BOpenResults = nullptr;
    ui::DateEdit *EDateMin = nullptr;
    ui::DateEdit *EDateMax = nullptr;
    QPushButton *BLastQuarter = nullptr;
    QPushButton *BLastSemester = nullptr;
    ui::GridView *vPreBenef = nullptr;
    QPushButton *BPreNone = nullptr;
    QPushButton *BPreSelection = nullptr;
    QPushButton *BPreAll = nullptr;
    QCheckBox *ckUseNewCalculator = nullptr;
    MemoryRowSource *qPreBenef = nullptr;
};

} // namespace zelmo::royaltystatements
