/*
 * Shows a calculation run live by turning the signals of a StatementRun into label texts and bar
 * positions. setRun makes the connections; from then on the run drives the page: reset clears it,
 * the "calculation in progress" status starts the clock and enables the interrupt button, notices
 * move the bars, and the end of the run puts everything at rest. A bar whose maximum is 0 counts
 * as busy, and reset, applyNotice and stopBusyBars all rely on that convention.
 */
#include "royaltystatements/ui/StatementProgressPage.h"

#include "royaltystatements/run/StatementRun.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

namespace
{

QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QProgressBar *namedBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    // Still until a run starts.
    bar->setRange(0, 1);
    // The empty format set below keeps the bar from showing a percentage; text appears only once a
    // position notice supplies it.
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setFormat(QString());
    return bar;
}

} // namespace

StatementProgressPage::StatementProgressPage(QWidget *parent) : QWidget(parent)
{
    LAd = namedLabel(QStringLiteral("LAd"), QStringLiteral("Bénéficiaire"), this);
    LCtr = namedLabel(QStringLiteral("LCtr"), QStringLiteral("Contrat"), this);
    LStatus = namedLabel(QStringLiteral("LStatus"), QString(), this);
    lSubStatus = namedLabel(QStringLiteral("lSubStatus"), QString(), this);
    LTime = namedLabel(QStringLiteral("LTime"), QStringLiteral("00:00:00"), this);
    // A run names all its payees and contracts: a long list wraps instead of widening the wizard.
    LAd->setWordWrap(true);
    LCtr->setWordWrap(true);
    QFont bold = LStatus->font();
    bold.setBold(true);
    LStatus->setFont(bold);
    ProgBar = namedBar(QStringLiteral("ProgBar"), this);
    pbCtr = namedBar(QStringLiteral("pbCtr"), this);
    pbPrj = namedBar(QStringLiteral("pbPrj"), this);
    pbVentes = namedBar(QStringLiteral("pbVentes"), this);
    BInterrupt = new QPushButton(QStringLiteral("Interrompre"), this);
    BInterrupt->setObjectName(QStringLiteral("BInterrupt"));
    BInterrupt->setEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Progression"), ProgBar);
    form->addRow(QStringLiteral("Contrats"), pbCtr);
    form->addRow(QStringLiteral("Projets"), pbPrj);
    form->addRow(QStringLiteral("Ventes"), pbVentes);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LTime);
    buttons->addStretch();
    buttons->addWidget(BInterrupt);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LAd);
    layout->addWidget(LCtr);
    layout->addSpacing(8);
    layout->addWidget(LStatus);
    layout->addWidget(lSubStatus);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &StatementProgressPage::updateElapsed);
    // The run is not owned and may be destroyed while the page lives; the QPointer then reads null
    // and the click does nothing.
    connect(BInterrupt, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->interrupt();
    });
}

// Passing null detaches the page. A run already under way is not caught up with: the button and
// the timer wait for its next matching status.
void StatementProgressPage::setRun(StatementRun *run)
{
    // Drops every connection from the former run to this page, the lambda included since `this` is
    // its context. Otherwise two runs would write to the same widgets.
    if (m_run)
        disconnect(m_run, nullptr, this, nullptr);
    m_run = run;
    if (!run)
        return;
    connect(run, &StatementRun::runStarting, this, &StatementProgressPage::reset);
    connect(run, &StatementRun::statusChanged, this, [this](const QString &status) {
        setStatus(status);
        if (status == StatementRun::kCalculEnCours)
            runStarted();
    });
    connect(run, &StatementRun::progress, this, &StatementProgressPage::applyNotice);
    connect(run, &StatementRun::runFinished, this, &StatementProgressPage::runEnded);
}

void StatementProgressPage::reset()
{
    LAd->setText(QStringLiteral("-"));
    LCtr->setText(QStringLiteral("-"));
    lSubStatus->clear();
    LTime->setText(QStringLiteral("00:00:00"));
    for (QProgressBar *b : {ProgBar, pbCtr, pbPrj, pbVentes}) {
        // A range of 0 to 0 is Qt's busy indicator: the bar moves without a position until a
        // Maximum notice gives it a real range.
        b->setRange(0, 0);
        b->setValue(0);
        b->setFormat(QString());
    }
}

void StatementProgressPage::setStatus(const QString &status)
{
    LStatus->setText(status);
    // Paints at once instead of waiting for the event loop, which a calculation may keep busy.
    LStatus->repaint();
}

QProgressBar *StatementProgressPage::bar(ProgressNotice::Bar which) const
{
    switch (which) {
    case ProgressNotice::Bar::Payees:
        return ProgBar;
    case ProgressNotice::Bar::Contracts:
        return pbCtr;
    case ProgressNotice::Bar::Projects:
        return pbPrj;
    case ProgressNotice::Bar::Sales:
        return pbVentes;
    case ProgressNotice::Bar::None:
        break;
    }
    // Null tells applyNotice that there is no bar to move, so the notice is dropped.
    return nullptr;
}

void StatementProgressPage::applyNotice(const ProgressNotice &notice)
{
    using K = ProgressNotice::Kind;
    switch (notice.kind) {
    case K::Payee:
        LAd->setText(notice.text);
        break;
    case K::Contract:
        LCtr->setText(notice.text);
        LCtr->repaint();
        break;
    case K::SubStatus:
        lSubStatus->setText(notice.text);
        break;
    case K::Maximum:
        if (QProgressBar *b = bar(notice.bar)) {
            // A negative maximum becomes 0, which leaves the bar busy instead of giving it an
            // inverted range.
            b->setRange(0, std::max(0, notice.number));
            b->setValue(0);
        }
        break;
    case K::Position:
        if (QProgressBar *b = bar(notice.bar)) {
            // A position past the maximum would be refused by the bar: the
            // text still shows what the server said.
            b->setValue(std::clamp(notice.number, b->minimum(), b->maximum()));
            // With a maximum of 10, position 12 fills the bar at 10 and reads "12 / 10".
            b->setFormat(QStringLiteral("%1 / %2").arg(notice.number).arg(b->maximum()));
            if (b == pbCtr)
                b->repaint();
        }
        break;
    case K::None:
        break;
    }
}

// Measures from the run's start to the present moment, so each call gives a later time. 3725
// seconds give "01:02:05"; hours are not wrapped at 24, and from 100 on they take three digits.
QString StatementProgressPage::elapsedText() const
{
    if (!m_run || !m_run->startTime().isValid())
        return QStringLiteral("00:00:00");
    // A system clock set back during the run would give a negative count; it is held at 0.
    const qint64 seconds = std::max<qint64>(0, m_run->startTime().secsTo(QDateTime::currentDateTime()));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void StatementProgressPage::updateElapsed()
{
    LTime->setText(elapsedText());
}

void StatementProgressPage::runStarted()
{
    BInterrupt->setEnabled(true);
    // The timer first fires after a full second, so the label is brought up to date here.
    updateElapsed();
    m_timer->start();
}

void StatementProgressPage::stopBusyBars()
{
    // Only bars that never received a usable maximum are touched; the others keep their last
    // position and text.
    for (QProgressBar *b : {ProgBar, pbCtr, pbPrj, pbVentes})
        if (b->maximum() == 0) {
            b->setRange(0, 1);
            b->setValue(0);
        }
}

void StatementProgressPage::runEnded()
{
    stopBusyBars();
    m_timer->stop();
    // The last tick may be almost a second old. As elapsedText has no end time to measure to, this
    // call fixes the duration that stays on screen.
    updateElapsed();
    BInterrupt->setEnabled(false);
}

} // namespace zelmo::royaltystatements
