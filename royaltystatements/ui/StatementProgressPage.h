#pragma once

#include "royaltystatements/run/ProgressNotice.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zelmo::royaltystatements
{

class StatementRun;

// The progress page of a calculation run, for the statement wizard to host:
// the payee and contract in progress, the status and sub-status, the
// elapsed time, the four bars of the server's notices and "Interrompre".
// Its widgets are reached by their object names.
class StatementProgressPage : public QWidget
{
    Q_OBJECT
public:
    explicit StatementProgressPage(QWidget *parent = nullptr);

    // Follows `run`: its statuses, notices, start and end. Not owned.
    void setRun(StatementRun *run);

    // The start of a run: "-" for the payee and the contract, bars at 0.
    void reset();
    void applyNotice(const ProgressNotice &notice);
    void setStatus(const QString &status);
    // A bar still waiting for its maximum stops moving: at the end of a run,
    // whatever ended it.
    void stopBusyBars();

    // The text shown in `LTime` ("hh:nn:ss").
    QString elapsedText() const;

private:
    QLabel *LAd = nullptr;
    QLabel *LCtr = nullptr;
    QLabel *LStatus = nullptr;
    QLabel *lSubStatus = nullptr;
    QLabel *LTime = nullptr;
    QProgressBar *ProgBar = nullptr;
    QProgressBar *pbCtr = nullptr;
    QProgressBar *pbPrj = nullptr;
    QProgressBar *pbVentes = nullptr;
    QPushButton *BInterrupt = nullptr;

    QProgressBar *bar(ProgressNotice::Bar which) const;
    void updateElapsed();
    void runStarted();
    void runEnded();

    QPointer<StatementRun> m_run;
    QTimer *m_timer = nullptr;
};

} // namespace zelmo::royaltystatements
