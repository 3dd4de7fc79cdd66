/*
 * Gathers what a calculation run needs: the mode, the period, the payees and the choice of engine.
 * The constructor sets up the widgets and default dates, but the payee grid gets its rows only
 * from openPayeeList, which must run before payees can be ticked. Ticks live in the "Selection"
 * field of the in-memory row source rather than in the grid's own selection, so they survive
 * filtering. The caller checks the typed dates with checkTypedDates, then takes everything as one
 * object from runRequest.
 */
#include "royaltystatements/ui/StatementPeriodPage.h"

#include "appcore/data/MemoryRowSource.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "royaltystatements/run/StatementRun.h"
#include "royaltystatements/wizard/PeriodShortcuts.h"
#include "royaltystatements/wizard/StatementWizardQueries.h"
#include "royaltystatements/wizard/WizardRows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

// The clock is passed in, so default dates and shortcuts can be computed for a given day; an empty
// function falls back to the system date.
StatementPeriodPage::StatementPeriodPage(std::function<QDate()> today, QWidget *parent)
    : QWidget(parent), m_today(std::move(today))
{
    setObjectName(QStringLiteral("pgWelcome"));
    qPreBenef = new MemoryRowSource({}, this);
    auto *layout = new QVBoxLayout(this);

    auto *mode = new QGroupBox(QStringLiteral("Mode de calcul"), this);
    rbPrintFromLastClosure =
        new QRadioButton(QStringLiteral("Calculer les décomptes depuis la dernière clôture"), mode);
    rbPrintFromLastClosure->setObjectName(QStringLiteral("rbPrintFromLastClosure"));
    rbRecalculate = new QRadioButton(QStringLiteral("Calculer un décompte sur une période quelconque"), mode);
    rbRecalculate->setObjectName(QStringLiteral("rbRecalculate"));
    rbPrintFromLastClosure->setChecked(true);
    BOpenResults = new QToolButton(mode);
    BOpenResults->setObjectName(QStringLiteral("BOpenResults"));
    BOpenResults->setText(QStringLiteral("…"));
    BOpenResults->setToolTip(QStringLiteral("Ouvrir les résultats du dernier calcul"));
    {
        auto *l = new QGridLayout(mode);
        l->addWidget(rbPrintFromLastClosure, 0, 0);
        l->addWidget(BOpenResults, 0, 1, Qt::AlignRight);
        l->addWidget(rbRecalculate, 1, 0);
    }
    // The lambda reads EDateMin when the signal fires, so connecting before that field is created
    // below does no harm as long as nothing toggles the button in between.
    connect(rbRecalculate, &QRadioButton::toggled, this, [this](bool on) { EDateMin->setEnabled(on); });
    connect(BOpenResults, &QToolButton::clicked, this, &StatementPeriodPage::openResultsRequested);

    auto *dates = new QGroupBox(QStringLiteral("Dates"), this);
    EDateMin = new ui::DateEdit(dates);
    EDateMin->setObjectName(QStringLiteral("EDateMin"));
    EDateMax = new ui::DateEdit(dates);
    EDateMax->setObjectName(QStringLiteral("EDateMax"));
    // this-> is required: the constructor's parameter of the same name hides the method and has
    // already been moved from. On 15 May 2024 the default period runs from 1 January 2024 to 15
    // May 2024.
    EDateMin->setDate(QDate(this->today().year(), 1, 1));
    EDateMax->setDate(this->today());
    BLastQuarter = new QPushButton(QStringLiteral("Dernier trimestre"), dates);
    BLastQuarter->setObjectName(QStringLiteral("BLastQuarter"));
    BLastSemester = new QPushButton(QStringLiteral("Dernier semestre"), dates);
    BLastSemester->setObjectName(QStringLiteral("BLastSemester"));
    {
        auto *l = new QFormLayout(dates);
        l->addRow(QStringLiteral("Début de période"), EDateMin);
        l->addRow(QStringLiteral("Fin de période"), EDateMax);
        auto *b = new QHBoxLayout;
        b->addWidget(BLastQuarter);
        b->addWidget(BLastSemester);
        l->addRow(b);
    }
    connect(BLastQuarter, &QPushButton::clicked, this, &StatementPeriodPage::setLastQuarter);
    connect(BLastSemester, &QPushButton::clicked, this, &StatementPeriodPage::setLastSemester);

    auto *top = new QHBoxLayout;
    top->addWidget(mode, 1);
    top->addWidget(dates);
    layout->addLayout(top);

    vPreBenef = new ui::GridView(this);
    vPreBenef->setObjectName(QStringLiteral("vPreBenef"));
    vPreBenef->setMultiSelect(true);
    vPreBenef->setFilterRowVisible(true);
    layout->addWidget(vPreBenef, 1);

    auto *sel = new QHBoxLayout;
    BPreNone = new QPushButton(QStringLiteral("Aucun"), this);
    BPreNone->setObjectName(QStringLiteral("BPreNone"));
    BPreSelection = new QPushButton(QStringLiteral("Sélection"), this);
    BPreSelection->setObjectName(QStringLiteral("BPreSelection"));
    BPreAll = new QPushButton(QStringLiteral("Tous"), this);
    BPreAll->setObjectName(QStringLiteral("BPreAll"));
    for (QPushButton *b : {BPreNone, BPreSelection, BPreAll})
        sel->addWidget(b);
    sel->addStretch();
    ckUseNewCalculator = new QCheckBox(QStringLiteral("Utiliser le nouveau module de calcul"), this);
    ckUseNewCalculator->setObjectName(QStringLiteral("ckUseNewCalculator"));
    sel->addWidget(ckUseNewCalculator);
    layout->addLayout(sel);
    connect(BPreNone, &QPushButton::clicked, this, &StatementPeriodPage::selectNone);
    connect(BPreSelection, &QPushButton::clicked, this, &StatementPeriodPage::selectSelected);
    connect(BPreAll, &QPushButton::clicked, this, &StatementPeriodPage::selectAll);

    // rbRecalculate has not toggled yet, so its handler has not run; this sets the matching
    // initial state, with the start date disabled.
    EDateMin->setEnabled(rbRecalculate->isChecked());
}

QDate StatementPeriodPage::today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

// Replaces the payee rows, so ticks made earlier are lost. The rows are loaded first, then the
// grid gets the source, and only then are captions and hidden columns set on it.
void StatementPeriodPage::openPayeeList(db::Connection &c)
{
    loadRows(*qPreBenef, selectPayeeChoices(c),
             {{QStringLiteral("Selection"), true, Variant::Type::Boolean, false},
              {QStringLiteral("idbeneficiaire")},
              {QStringLiteral("enanglais")},
              {QStringLiteral("nom")},
              {QStringLiteral("nomartiste")},
              {QStringLiteral("prenomartiste")},
              {QStringLiteral("periodicity")},
              {QStringLiteral("cloturemin")},
              {QStringLiteral("cloturemax")}});
    vPreBenef->setSource(qPreBenef);
    // Same fields in the same order as the list given to loadRows; the hiding loop below relies on
    // that.
    const QList<QPair<QString, QString>> captions{
        {QStringLiteral("Selection"), QStringLiteral("Sélection")},
        {QStringLiteral("idbeneficiaire"), QStringLiteral("N°")},
        {QStringLiteral("enanglais"), QStringLiteral("En anglais")},
        {QStringLiteral("nom"), QStringLiteral("Nom du bénéficiaire")},
        {QStringLiteral("nomartiste"), QStringLiteral("Nom artiste")},
        {QStringLiteral("prenomartiste"), QStringLiteral("Prénom artiste")},
        {QStringLiteral("periodicity"), QStringLiteral("Périodicité")},
        {QStringLiteral("cloturemin"), QStringLiteral("Dernière clôture (min)")},
        {QStringLiteral("cloturemax"), QStringLiteral("Dernière clôture (max)")}};
    for (const auto &[field, caption] : captions)
        vPreBenef->gridModel()->setCaption(field, caption);
    // Hides by position whatever follows the captioned fields: with 9 captions and 12 fields,
    // fields 9, 10 and 11 are hidden. A field added in the middle of one list must be added to the
    // other.
    for (int f = int(captions.size()); f < qPreBenef->fieldCount(); ++f)
        vPreBenef->setColumnHidden(qPreBenef->field(f).name, true);
    // Every row starts unticked.
    selectNone();
}

// Ticks only the rows the filter lets through; it does not call selectNone first.
void StatementPeriodPage::selectAll()
{
    setTicked(*qPreBenef, QStringLiteral("Selection"), true, vPreBenef->visibleSourceRows());
}

// No row list is passed, so unticking is not limited to the visible rows.
void StatementPeriodPage::selectNone()
{
    setTicked(*qPreBenef, QStringLiteral("Selection"), false);
}

// Turns the grid's highlighted rows into ticks, the form in which runRequest looks for payees
// first.
void StatementPeriodPage::selectSelected()
{
    setTicked(*qPreBenef, QStringLiteral("Selection"), true, vPreBenef->selectedSourceRows());
}

// Fills both dates whatever the mode, even while the start date is disabled for typing; it does
// not switch the mode.
void StatementPeriodPage::setLastQuarter()
{
    const Period p = lastQuarter(today());
    EDateMin->setDate(p.start);
    EDateMax->setDate(p.end);
}

void StatementPeriodPage::setLastSemester()
{
    const Period p = lastSemester(today());
    EDateMin->setDate(p.start);
    EDateMax->setDate(p.end);
}

void StatementPeriodPage::setNewCalculatorChecked(bool checked)
{
    ckUseNewCalculator->setChecked(checked);
}

// Builds the request from the current widgets without changing them. Payees come from the ticks:
// visible ones first in grid order, then the hidden ones. With 7 and 3 ticked on screen and 5
// ticked but filtered out, the list is 7, 3, 5.
StatementRunRequest StatementPeriodPage::runRequest() const
{
    StatementRunRequest request;
    request.newEngine = ckUseNewCalculator->isChecked();
    // The two radio buttons share a parent and are therefore exclusive, so these two flags are
    // opposites once one is checked.
    request.anyPeriod = rbRecalculate->isChecked();
    request.fromLastClosing = rbPrintFromLastClosure->isChecked();
    // Copied in both modes, so a start date is present even when fromLastClosing is set.
    request.periodStart = EDateMin->date();
    request.periodEnd = EDateMax->date();
    for (int row : vPreBenef->visibleSourceRows())
        if (isTicked(*qPreBenef, row, QStringLiteral("Selection")))
            request.payees << qPreBenef->value(row, QStringLiteral("idbeneficiaire")).toInt();
    // Ticked rows the filter hides still count.
    for (int row = 0; row < qPreBenef->rowCount(); ++row) {
        // The contains test keeps out payees already added by the visible pass.
        const int id = qPreBenef->value(row, QStringLiteral("idbeneficiaire")).toInt();
        if (isTicked(*qPreBenef, row, QStringLiteral("Selection")) && !request.payees.contains(id))
            request.payees << id;
    }
    // With nothing ticked, the focused row stands in as the single payee. If no row has the focus
    // either, the list stays empty and the caller has to cope with that.
    if (request.payees.isEmpty() && vPreBenef->focusedSourceRow() >= 0)
        request.payees
            << qPreBenef->value(vPreBenef->focusedSourceRow(), QStringLiteral("idbeneficiaire")).toInt();
    return request;
}

// Stops at the first date that fails, so the end date is not checked until the start date passes.
bool StatementPeriodPage::checkTypedDates() const
{
    return ui::checkTypedDate(EDateMin) && ui::checkTypedDate(EDateMax);
}

} // namespace zelmo::royaltystatements
