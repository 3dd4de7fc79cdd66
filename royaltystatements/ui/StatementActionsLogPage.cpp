/*
 * Shows a read-only log above a progress bar that counts rows done. start resets both for a new
 * loop, then appendLine and setRowsDone advance them. During an export, the function from
 * exportProgress takes over the same bar and later restores the row count it captured.
 */
#include "royaltystatements/ui/StatementActionsLogPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

namespace zelmo::royaltystatements
{

StatementActionsLogPage::StatementActionsLogPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pgProgress2"));
    auto *layout = new QVBoxLayout(this);
    mLog2 = new QPlainTextEdit(this);
    mLog2->setObjectName(QStringLiteral("mLog2"));
    mLog2->setReadOnly(true);
    mLog2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pb2 = new QProgressBar(this);
    pb2->setObjectName(QStringLiteral("pb2"));
    layout->addWidget(mLog2, 1);
    layout->addWidget(pb2);
}

void StatementActionsLogPage::start(int rows)
{
    mLog2->clear();
    pb2->setMaximum(rows);
    pb2->setValue(0);
}

void StatementActionsLogPage::appendLine(const QString &line)
{
    mLog2->appendPlainText(line);
}

void StatementActionsLogPage::setRowsDone(int seen)
{
    pb2->setValue(seen);
    // Keeps the window painted during a loop on this thread; user events are delivered too, so
    // slots can run before this returns.
    QApplication::processEvents();
}

std::function<void(const QString &caption, int position, int maximum)>
StatementActionsLogPage::exportProgress()
{
    // Events are let through every 50 ms: once per line would cost more than
    // the export itself on a payee's hundreds of thousands of lines.
    auto sinceEvents = std::make_shared<QElapsedTimer>();
    sinceEvents->start();
    // The bar's row state is captured now, so ask for a new function for each export. Copies share
    // one timer, and none may be called after the page is destroyed.
    return [this, rowsMaximum = pb2->maximum(), rowsValue = pb2->value(),
            sinceEvents](const QString &caption, int position, int maximum) {
        if (caption.isEmpty() && maximum == 0) {
            pb2->resetFormat();
            // Maximum before value: QProgressBar ignores a value outside its range, so restoring
            // row 120 of 500 while the maximum is still 3 would be lost.
            pb2->setMaximum(rowsMaximum);
            pb2->setValue(rowsValue);
            return;
        }
        if (!caption.isEmpty())
            pb2->setFormat(caption + QStringLiteral(" %p%"));
        pb2->setMaximum(maximum);
        pb2->setValue(position);
        // The first and last steps always let events through, however little time has passed.
        if (position == 0 || position == maximum || sinceEvents->elapsed() >= 50) {
            QApplication::processEvents();
            sinceEvents->restart();
        }
    };
}

} // namespace zelmo::royaltystatements
