/*
 * Presents the results of a run as a grid grouped by company, where the user ticks payees, chooses
 * how each is paid and asks for previews. The state lives in the qBenef row source: showRows fills
 * it and dresses the grid, the buttons write to it, and summaryRow and tickedRows read it back as
 * StatementRow values. Rows are addressed by their number in that source, not by their place on
 * screen, so clicks are translated before they are used or emitted. The options stay in their
 * widgets until fillOptions copies them out.
 */
#include "royaltystatements/ui/StatementSummaryPage.h"

#include "appcore/data/DisplayFormat.h"
#include "appcore/data/MemoryRowSource.h"
#include "appcore/ui/main/MainActionRegistry.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/GridView.h"
#include "royaltystatements/ui/RowButtonsDelegate.h"
#include "royaltystatements/wizard/WizardRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

namespace
{

// The summary's rows: an unticked selection is kept empty, so that the
// footer's count of the selection column counts the ticked rows.
class SummaryRows : public MemoryRowSource
{
public:
    using MemoryRowSource::MemoryRowSource;
    // Writing false to "checked" stores null, while true, null and empty values pass unchanged.
    // Other fields keep a false as it is, so "enanglais" can still hold one.
    bool setValue(int row, int field, const Variant &value) override
    {
        if (this->field(field).name == QLatin1String("checked") && !value.isEmptyOrNull() && !value.toBool())
            return MemoryRowSource::setValue(row, field, Variant::null());
        return MemoryRowSource::setValue(row, field, value);
    }
};

// ByThreshold leaves the switch and shares the final return, which also serves a value outside the
// enumeration.
QString paymentText(PaymentChoice choice)
{
    switch (choice) {
    case PaymentChoice::DoNotPay:
        return QStringLiteral("Ne pas payer");
    case PaymentChoice::Pay:
        return QStringLiteral("Payer");
    case PaymentChoice::ByThreshold:
        break;
    }
    return QStringLiteral("Selon seuil");
}

// Returns the widget with its own type, so that creating, naming and assigning it fit in one
// expression.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

StatementSummaryPage::StatementSummaryPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pgSummary"));
    // The source starts without fields or rows; showRows defines both when results arrive.
    qBenef = new SummaryRows({}, this);
    auto *layout = new QVBoxLayout(this);
    lTime2 = named(new QLabel(this), "lTime2");
    layout->addWidget(lTime2);
    lRunPeriod = named(new QLabel(this), "lRunPeriod");
    layout->addWidget(lRunPeriod);

    auto *top = new QHBoxLayout;
    auto *statement = new QGroupBox(QStringLiteral("Décompte"), this);
    ESousTitre = named(new QLineEdit(statement), "ESousTitre");
    ESousTitreEn = named(new QLineEdit(statement), "ESousTitreEn");
    EDateDecompte = named(new ui::DateEdit(statement), "EDateDecompte");
    {
        auto *l = new QFormLayout(statement);
        l->addRow(QStringLiteral("Sous-titre local"), ESousTitre);
        l->addRow(QStringLiteral("Sous-titre anglais"), ESousTitreEn);
        l->addRow(QStringLiteral("Date du décompte"), EDateDecompte);
    }
    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    ckMasquerLignesATauxZero =
        named(new QCheckBox(QStringLiteral("Masquer les lignes pour lesquelles le taux est nul"), options),
              "ckMasquerLignesATauxZero");
    // Rows at a zero rate are hidden and the summary is included unless the user decides
    // otherwise; the boxes without a setChecked call start unticked.
    ckMasquerLignesATauxZero->setChecked(true);
    ckMasquerLignesARemunerationNulle =
        named(new QCheckBox(QStringLiteral("Masquer les lignes à rémunération nulle"), options),
              "ckMasquerLignesARemunerationNulle");
    ckShowSummary = named(new QCheckBox(QStringLiteral("Inclure la synthèse"), options), "ckShowSummary");
    ckShowSummary->setChecked(true);
    cbMode = named(new QComboBox(options), "cbMode");
    // These captions are also data: fillOptions passes on the current text as the mode, so
    // rewording or translating an item changes the value its readers receive.
    cbMode->addItems({QStringLiteral("Compact"), QStringLiteral("Détaillé"), QStringLiteral("Brouillon")});
    cbMode->setCurrentIndex(0);
    ckSendEmailToRealAddress =
        named(new QCheckBox(QStringLiteral("Envoyer les emails au(x) vrai(s) destinataire(s)"), options),
              "ckSendEmailToRealAddress");
    ckSendEmailToRealAddress->setToolTip(QStringLiteral("Send email to real address"));
    ckViewPeriods =
        named(new QCheckBox(QStringLiteral("Voir les périodes incluses"), options), "ckViewPeriods");
    {
        auto *l = new QFormLayout(options);
        l->addRow(ckMasquerLignesATauxZero);
        l->addRow(ckMasquerLignesARemunerationNulle);
        l->addRow(ckShowSummary);
        l->addRow(QStringLiteral("Mode"), cbMode);
        l->addRow(ckSendEmailToRealAddress);
        l->addRow(ckViewPeriods);
    }
    top->addWidget(statement, 1);
    top->addWidget(options, 1);
    layout->addLayout(top);

    VResume = named(new ui::GridView(this), "VResume");
    // Lets selectSelected work on several rows at once.
    VResume->setMultiSelect(true);
    VResume->setSource(qBenef);
    layout->addWidget(VResume, 1);
    // The position of a caption is the button number that payButtonClick receives, so this order
    // must match its table of choices.
    m_payButtons = new RowButtonsDelegate(
        {QStringLiteral("Non"), QStringLiteral("Seuil"), QStringLiteral("Payer")}, true, this);
    m_previewButtons = new RowButtonsDelegate({QStringLiteral("A"), QStringLiteral("M")}, false, this);
    // A company's group row carries its name across the row and no buttons.
    for (RowButtonsDelegate *d : {m_payButtons, m_previewButtons})
        d->setRowHasButtons([this](const QModelIndex &index) {
            // isGroupRow is asked only about indexes of the group model itself. When the view
            // shows another model there are no group rows, and each row has its buttons.
            return index.model() != VResume->groupModel() || !VResume->groupModel()->isGroupRow(index);
        });
    connect(m_payButtons, &RowButtonsDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) {
                // The delegate reports an index of the view, whose order depends on sorting and
                // grouping. Making it current first lets focusedSourceRow give the matching source
                // row; without this step the choice could land on the row focused before the
                // click.
                VResume->view()->setCurrentIndex(index);
                payButtonClick(VResume->focusedSourceRow(), button);
            });
    connect(m_previewButtons, &RowButtonsDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) {
                // Same translation as for the payment buttons: the signal carries a source row,
                // which a receiver can hand to summaryRow.
                VResume->view()->setCurrentIndex(index);
                emit previewRequested(VResume->focusedSourceRow(), button);
            });
    // Companies' groups are always expanded.
    connect(VResume->view(), &QTreeView::collapsed, VResume->view(), &QTreeView::expand);
    connect(VResume, &ui::GridView::cellDoubleClicked, this,
            [this](int row, int) { emit rowDoubleClicked(row); });

    auto *sel = new QHBoxLayout;
    BResumeNone = named(new QPushButton(QStringLiteral("Aucun"), this), "BResumeNone");
    BResumeAll = named(new QPushButton(QStringLiteral("Tous"), this), "BResumeAll");
    BResumeSelection = named(new QPushButton(QStringLiteral("Sélection"), this), "BResumeSelection");
    for (QPushButton *b : {BResumeNone, BResumeAll, BResumeSelection})
        sel->addWidget(b);
    sel->addStretch();
    layout->addLayout(sel);
    connect(BResumeNone, &QPushButton::clicked, this, &StatementSummaryPage::selectNone);
    connect(BResumeAll, &QPushButton::clicked, this, &StatementSummaryPage::selectAll);
    connect(BResumeSelection, &QPushButton::clicked, this, &StatementSummaryPage::selectSelected);
    // Tested once, at construction: nothing on this page enables the two buttons again if a
    // producer is registered later.
    if (!statementProducer()) {
        m_previewButtons->setEnabled(0, false);
        m_previewButtons->setEnabled(1, false);
    }
}

// Can be called again for each new run. The order matters: the fields are loaded first, then come
// the captions, columns and delegates that are looked up by field name, then the payments, and
// last the connections that keep the groups open.
void StatementSummaryPage::showRows(const db::ResultSet &rs)
{
    const QString euros = DisplayFormat::Euros;
    // The names given here are the keys used by the rest of the page, from the captions to
    // summaryRow; renaming one means changing each of those lookups.
    loadRows(*qBenef, rs,
             {{QStringLiteral("checked"), true, Variant::Type::Boolean, false},
              {QStringLiteral("idbeneficiaire")},
              {QStringLiteral("nom")},
              {QStringLiteral("enanglais"), false, Variant::Type::Boolean, false},
              {QStringLiteral("email"), false, Variant::Type::Text, false},
              {QStringLiteral("NumBonDeCommande"), true, Variant::Type::Text, false},
              {QStringLiteral("brut"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("brutp"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("brutn"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("reserves"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("soldectr"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("brutbenef"), false, Variant::Type::Text, true, euros},
              {QStringLiteral("solde"), false, Variant::Type::Text, true, euros},
              // Written by the row buttons only: no editor in the grid.
              {QStringLiteral("Paiement"), true, Variant::Type::Text, false},
              {QStringLiteral("BButtons"), true, Variant::Type::Text, true},
              {QStringLiteral("nomsociete")},
              {QStringLiteral("idsociete")},
              {QStringLiteral("DoWePay"), true, Variant::Type::Integer, false}});
    // The grid received this source while it had no fields; it is set again now that they exist,
    // before anything is configured by column.
    VResume->setSource(qBenef);
    const QList<QPair<QString, QString>> captions{
        {QStringLiteral("checked"), QStringLiteral("Sélect.")},
        {QStringLiteral("idbeneficiaire"), QStringLiteral("idBeneficiaire")},
        {QStringLiteral("nom"), QStringLiteral("Bénéficiaires")},
        {QStringLiteral("enanglais"), QStringLiteral("En anglais")},
        {QStringLiteral("email"), QStringLiteral("email")},
        {QStringLiteral("NumBonDeCommande"), QStringLiteral("N° bon de commande")},
        {QStringLiteral("brut"), QStringLiteral("Brut ctr")},
        {QStringLiteral("brutp"), QStringLiteral("Brut +")},
        {QStringLiteral("brutn"), QStringLiteral("Brut -")},
        {QStringLiteral("reserves"), QStringLiteral("Réserves")},
        {QStringLiteral("soldectr"), QStringLiteral("Solde")},
        {QStringLiteral("brutbenef"), QStringLiteral("Brut bénef")},
        {QStringLiteral("solde"), QStringLiteral("solde")},
        {QStringLiteral("Paiement"), QStringLiteral("Pay ?")},
        {QStringLiteral("BButtons"), QStringLiteral("Aperçu")},
        {QStringLiteral("nomsociete"), QStringLiteral("Société")}};
    for (const auto &[field, caption] : captions)
        VResume->gridModel()->setCaption(field, caption);
    VResume->gridModel()->setCaptionHidden(QStringLiteral("BButtons"), true);
    // Without a producer the hint explains why the buttons, disabled by the constructor, do not
    // respond.
    VResume->gridModel()->setHint(QStringLiteral("BButtons"),
                                  statementProducer() ? QStringLiteral("Aperçu") : ui::kNotYetAvailable);
    // A field missing from this list is loaded but hidden. "DoWePay" and "idsociete", for example,
    // stay out of sight and are still read by summaryRow.
    const QStringList shown{QStringLiteral("checked"),  QStringLiteral("idbeneficiaire"),
                            QStringLiteral("nom"),      QStringLiteral("enanglais"),
                            QStringLiteral("email"),    QStringLiteral("NumBonDeCommande"),
                            QStringLiteral("brut"),     QStringLiteral("solde"),
                            QStringLiteral("Paiement"), QStringLiteral("BButtons")};
    for (int f = 0; f < qBenef->fieldCount(); ++f)
        VResume->setColumnHidden(qBenef->field(f).name, !shown.contains(qBenef->field(f).name));
    VResume->setFooterVisible(true);
    VResume->setFooterSummary(QStringLiteral("checked"), SummaryKind::Count);
    // Sums are set for the hidden amounts too, so showing one of those columns needs no change
    // here.
    for (const char *f : {"brut", "brutp", "brutn", "reserves", "soldectr", "brutbenef", "solde"})
        VResume->setFooterSummary(QString::fromLatin1(f), SummaryKind::Sum);
    VResume->setGroupColumns({QStringLiteral("nomsociete")});
    VResume->sortBy(QStringLiteral("nom"));
    // The delegates are placed by field index, which relies on view columns and source fields
    // sharing the same numbering. fitColumns relies on it as well.
    VResume->view()->setItemDelegateForColumn(qBenef->fieldIndex(QStringLiteral("Paiement")), m_payButtons);
    VResume->view()->setItemDelegateForColumn(qBenef->fieldIndex(QStringLiteral("BButtons")),
                                              m_previewButtons);
    // May come before the payments are set: the width of "Paiement" is computed from the three
    // possible texts, not from the values in the rows.
    fitColumns();
    // Gives each row a starting choice, so that summaryRow finds a valid number in "DoWePay" even
    // if no button is ever clicked.
    for (int row = 0; row < qBenef->rowCount(); ++row)
        setPayment(row, PaymentChoice::ByThreshold);
    // The connections below do not exist yet on a first call, so the groups are opened explicitly
    // once the payments are written.
    showGroupRows();
    // The grouping rebuilds its rows when a value changes.
    QObject::disconnect(m_expandOnReset);
    // Without these disconnections each call of showRows would add another pair of connections and
    // repeat the expansion. On the first call the handles are empty and disconnecting them has no
    // effect.
    QObject::disconnect(m_expandOnLayout);
    // Taken from the view after the source and the grouping are set, so that the signal comes from
    // the model the view really uses. A reset makes the tree forget its expanded and spanned rows,
    // which showGroupRows then restores.
    m_expandOnReset = connect(VResume->view()->model(), &QAbstractItemModel::modelReset, this,
                              &StatementSummaryPage::showGroupRows);
    m_expandOnLayout = connect(VResume->view()->model(), &QAbstractItemModel::layoutChanged, this,
                               &StatementSummaryPage::showGroupRows);
}

// Each column as wide as its caption and values, so that the choices and
// their buttons are in sight without scrolling; the rows must be shown to
// count, and the selection column keeps to its caption (the company rows
// span it).
void StatementSummaryPage::fitColumns()
{
    showGroupRows();
    for (int c : VResume->visibleColumns()) {
        const QString &name = qBenef->field(c).name;
        // The visible columns fall into three cases: the tick column is computed, the two button
        // columns are sized after the loop from their delegates, and the others follow their
        // contents.
        if (name == QLatin1String("checked")) {
            QTreeView *view = VResume->view();
            // A payee's row sits one level under its company's.
            const int depth = view->rootIsDecorated() ? 2 : 1;
            // Room for the tree's indentation, the tick box and 12 pixels to spare. With an
            // indentation of 20 and a box of 16, a decorated tree gives 2 * 20 + 16 + 12 = 68, an
            // undecorated one 48.
            const int box =
                depth * view->indentation() + view->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 12;
            // The larger width wins, so neither the caption nor the box is cut.
            view->setColumnWidth(c, qMax(view->header()->sectionSizeHint(c), box));
        } else if (name != QLatin1String("Paiement") && name != QLatin1String("BButtons")) {
            VResume->view()->resizeColumnToContents(c);
        }
    }
    // Wide enough for the longest choice beside its three buttons.
    VResume->setColumnWidth(
        QStringLiteral("Paiement"),
        m_payButtons->preferredWidth(VResume->view()->font(), {paymentText(PaymentChoice::DoNotPay),
                                                               paymentText(PaymentChoice::ByThreshold),
                                                               paymentText(PaymentChoice::Pay)}));
    VResume->setColumnWidth(QStringLiteral("BButtons"),
                            m_previewButtons->preferredWidth(VResume->view()->font()));
}

// Runs on request and after each reset or layout change of the view's model, so it has to give the
// same result however often it is called.
void StatementSummaryPage::showGroupRows()
{
    QTreeView *view = VResume->view();
    view->expandAll();
    const ui::GridGroupModel *groups = VResume->groupModel();
    // Without grouping the view works on another model, and there are no company rows to span.
    if (view->model() != groups)
        return;
    // The company's name spans the row instead of being cut to the width of
    // the selection column.
    for (int r = 0; r < groups->rowCount(); ++r)
        view->setFirstColumnSpanned(r, QModelIndex(), groups->isGroupRow(groups->index(r, 0)));
}

// Writes the choice twice: as a number in "DoWePay", which summaryRow reads, and as text in
// "Paiement", which the user sees. Both must change together, or the grid would show one choice
// while another is handed on.
void StatementSummaryPage::setPayment(int sourceRow, PaymentChoice choice)
{
    qBenef->setValue(sourceRow, qBenef->fieldIndex(QStringLiteral("DoWePay")), int(choice));
    qBenef->setValue(sourceRow, qBenef->fieldIndex(QStringLiteral("Paiement")), paymentText(choice));
}

// Ignores a row outside the source, such as -1, and a button number outside 0 to 2, leaving the
// current choice as it was.
void StatementSummaryPage::payButtonClick(int sourceRow, int button)
{
    if (sourceRow < 0 || sourceRow >= qBenef->rowCount())
        return;
    // Indexed by button number, so the mapping does not depend on the numeric values of the
    // enumeration: button 1 gives ByThreshold because it stands second here.
    static const PaymentChoice choices[] = {PaymentChoice::DoNotPay, PaymentChoice::ByThreshold,
                                            PaymentChoice::Pay};
    if (button >= 0 && button < 3)
        setPayment(sourceRow, choices[button]);
}

// Does not check the row, so the caller must pass one that exists, from 0 to rowCount() - 1.
StatementRow StatementSummaryPage::summaryRow(int sourceRow) const
{
    StatementRow r;
    r.idsociete = qBenef->value(sourceRow, QStringLiteral("idsociete")).toInt();
    r.idbeneficiaire = qBenef->value(sourceRow, QStringLiteral("idbeneficiaire")).toInt();
    r.nom = qBenef->value(sourceRow, QStringLiteral("nom")).toString();
    r.email = qBenef->value(sourceRow, QStringLiteral("email")).toString();
    r.enanglais = qBenef->value(sourceRow, QStringLiteral("enanglais")).toBool();
    // Turns the number written by setPayment back into the enumeration without testing it; another
    // writer of "DoWePay" must keep to the same values.
    r.choice = PaymentChoice(qBenef->value(sourceRow, QStringLiteral("DoWePay")).toInt());
    r.orderNumber = qBenef->value(sourceRow, QStringLiteral("NumBonDeCommande")).toString();
    return r;
}

// Builds a list of separate StatementRow values, so a tick or payment changed afterwards does not
// alter a list already returned. With no row ticked the list is empty.
QList<StatementRow> StatementSummaryPage::tickedRows() const
{
    QList<StatementRow> ticked;
    for (int row = 0; row < qBenef->rowCount(); ++row)
        if (isTicked(*qBenef, row, QStringLiteral("checked")))
            ticked << summaryRow(row);
    return ticked;
}

void StatementSummaryPage::setElapsedText(const QString &text)
{
    lTime2->setText(text);
}

void StatementSummaryPage::setRunPeriodText(const QString &text)
{
    lRunPeriod->setText(text);
}

void StatementSummaryPage::setStatementDate(const QDate &date)
{
    EDateDecompte->setDate(date);
}

bool StatementSummaryPage::checkStatementDate() const
{
    return ui::checkTypedDate(EDateDecompte);
}

// Overwrites only the members assigned here and leaves the rest of `options` alone. The date is
// copied without being checked; checkStatementDate does that separately.
void StatementSummaryPage::fillOptions(StatementOptions &options) const
{
    options.subtitle = ESousTitre->text();
    options.subtitleEn = ESousTitreEn->text();
    options.statementDate = EDateDecompte->date();
    options.hideZeroRateLines = ckMasquerLignesATauxZero->isChecked();
    options.hideZeroPayLines = ckMasquerLignesARemunerationNulle->isChecked();
    options.showSummary = ckShowSummary->isChecked();
    options.mode = cbMode->currentText();
    options.sendEmailToRealAddress = ckSendEmailToRealAddress->isChecked();
    options.viewPeriods = ckViewPeriods->isChecked();
}

// A call with false needs a later call with true, whatever ended the work in between, or the grid
// stays frozen on screen.
void StatementSummaryPage::setRowsUpdatesEnabled(bool enabled)
{
    VResume->setUpdatesEnabled(enabled);
}

void StatementSummaryPage::selectAll()
{
    setTicked(*qBenef, QStringLiteral("checked"), true);
}

void StatementSummaryPage::selectNone()
{
    setTicked(*qBenef, QStringLiteral("checked"), false);
}

// The grid gives its selection as source row numbers, the numbering qBenef uses, so sorting and
// grouping do not shift the ticks to other payees.
void StatementSummaryPage::selectSelected()
{
    setTicked(*qBenef, QStringLiteral("checked"), true, VResume->selectedSourceRows());
}

} // namespace zelmo::royaltystatements
