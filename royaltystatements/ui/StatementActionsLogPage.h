#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QProgressBar;

namespace zelmo::royaltystatements
{

// The statement wizard's page while the actions run: their log and the
// bar of the rows done, which a workbook export borrows for its own steps.
class StatementActionsLogPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatementActionsLogPage(QWidget *parent = nullptr);

    // A new loop over `rows` rows: the log emptied, the bar at 0.
    void start(int rows);
    void appendLine(const QString &line);
    // `seen` rows done; window events are let through.
    void setRowsDone(int seen);
    // The bar for one export's steps (a caption, a position, a maximum); an
    // empty caption with maximum 0 gives it back to the rows as they stood.
    std::function<void(const QString &caption, int position, int maximum)> exportProgress();

private:
    QPlainTextEdit *mLog2 = nullptr;
    QProgressBar *pb2 = nullptr;
};

} // namespace zelmo::royaltystatements
