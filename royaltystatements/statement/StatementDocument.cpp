/*
 * Turns the loaded data of one statement into a paged report and draws the two chart images its
 * summary page uses. A single builder object feeds one shared layout: it writes the settlement
 * page first, then the optional summary and periods pages, then the detail pages grouped by
 * contract, project and release. Amounts arrive already computed from the data or from the
 * settlement computation, and the code here formats, sums and places them. The contracts table
 * must run before the carry and pay block, because it leaves the two balances that block prints.
 * Fixed texts mostly pass through the translator, whose tokens are listed near the end.
 */
#include "royaltystatements/statement/StatementDocument.h"

#include "royaltystatements/report/ReportLayout.h"
#include "royaltystatements/statement/StatementFunctions.h"

#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace zelmo::royaltystatements
{

using namespace report;

namespace
{

// Invalid colours, made by a plain QColor(), mean "no fill" in the helpers below, so these
// constants are passed just where a background is wanted.
const QColor kShade(0xEE, 0xEE, 0xEE);
const QColor kHeadGrey(0xEA, 0xEA, 0xEA);
const QColor kContractBlue(0xD9, 0xEC, 0xFF);
const QColor kSummaryBlue(0xE8, 0xEF, 0xFF);
const QColor kSummaryYellow(0xFF, 0xFF, 0xCC);
// Used as a threshold for a sales line's rate, not for an amount: detailPages hides lines whose
// rate is below it when the request asks for that.
const Money kOneCent = Money::fromRaw(100);

// The last member of ReportFont, underline, stays false here; periodsPage sets it on its own copy
// for its headings.
ReportFont narrow(double size = 8, bool bold = false, bool italic = false)
{
    return ReportFont{ReportFace::Narrow, size, bold, italic, false};
}

ReportFont sans(double size = 9, bool bold = false)
{
    return ReportFont{ReportFace::Sans, size, bold, false, false};
}

// Vertical centring is part of these three, so a cell that must start at the top of its box, such
// as a memo or a distributor beside a long text, spells out its own flags.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignVCenter;

// A row of cells side by side, each with its width and alignment.
struct Column {
    // A width of 0 hides a column while keeping its index, which lets the detail table use the
    // same cell order in each mode.
    double width;
    Qt::Alignment alignment;
};

// Places the cells from left to right, each starting where the previous one ended. Missing cells
// are drawn empty, so a caller may pass fewer cells than columns; the row of percentages on the
// summary page does this. The band holds one item per column in column order, and reservesTable
// and salesLine rely on the last item being the last column.
ReportBand tableRow(const std::vector<Column> &columns, const QStringList &cells, const ReportFont &font,
                    double height = 4.2, const QColor &fill = QColor(), bool frame = false,
                    const std::vector<QColor> &columnFills = {})
{
    ReportBand b;
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The row's fill wins over the column fills. With no valid row fill, a column takes its
        // own colour if the list reaches that far, otherwise none.
        QColor f = fill;
        if (!f.isValid() && i < columnFills.size())
            f = columnFills[i];
        b.text(QRectF(x, 0, columns[i].width, height), i < size_t(cells.size()) ? cells[int(i)] : QString(),
               font, columns[i].alignment, frame, f);
        x += columns[i].width;
    }
    b.height = height;
    return b;
}

// The amount keeps a fixed 40 wide box at the right edge and the label gets the rest, both right
// aligned. On a width of 190 the label spans 0 to 150 and the amount 150 to 190, so amounts
// stacked in successive bands line up.
ReportBand labelAmount(double width, const QString &label, const QString &amount, const ReportFont &font,
                       double height = 5, bool frame = false)
{
    ReportBand b;
    b.text(QRectF(0, 0, width - 40, height), label, font, kRight, frame);
    b.text(QRectF(width - 40, 0, 40, height), amount, font, kRight, frame);
    b.height = height;
    return b;
}

// The line runs through the middle of the band, so half the height is space above it and half
// below.
ReportBand rule(double width, double height = 1.5)
{
    ReportBand b;
    b.line(QPointF(0, height / 2), QPointF(width, height / 2));
    b.height = height;
    return b;
}

ReportBand spacer(double height)
{
    ReportBand b;
    b.height = height;
    return b;
}

QString number2(Money v)
{
    return formatNumberCell(v, 2);
}

// Holds the state shared by the page methods. It refers to the data, request and translator
// without copying them, so they must outlive it, and several layout callbacks capture this object,
// so it must stay alive until build() has returned.
class StatementBuilder
{
public:
    // Inside the initialisers d, q and tr are the parameters, not the members. Modes are compared
    // by exact text: a mode that is neither "Compact" nor "Brouillon" gives the detailed layout
    // without draft notes.
    StatementBuilder(const StatementData &d, const StatementRequest &q, const StatementTranslator &tr)
        : d(d), q(q), tr(tr), lang(statementLanguage(d.payee.enanglais)),
          soustitre(d.payee.enanglais ? q.subtitleEn : q.subtitle),
          compact(q.mode == QStringLiteral("Compact")), draft(q.mode == QStringLiteral("Brouillon")),
          amountDecimals(d.config.only2digits ? 2 : 4)
    {
    }

    // The order of the calls is the order of the pages. Each page method opens its own section, so
    // an optional one can be left out without touching the others. The settlement and detail parts
    // are built whatever the request says.
    ReportDocument build()
    {
        settlementPage();
        if (q.showSummary)
            summaryPage();
        if (q.viewPeriods)
            periodsPage();
        detailPages();
        return layout.finish();
    }

private:
    QString money2(Money v) const { return formatMoneyCell(v, 2); }
    // For amounts whose precision is a setting: 2 decimals when only2digits is set, otherwise 4.
    // Totals on the settlement page use money2 instead.
    QString moneyN(Money v) const { return formatMoneyCell(v, amountDecimals); }

    // Shows the footer image across the width, if there is one, with the page number below it;
    // without an image the page number moves up to the top of the band.
    ReportBand companyFoot(double width) const
    {
        ReportBand b;
        double y = 0;
        if (!d.company.imgbottom.isNull()) {
            // Height follows the image's proportions up to a cap of 20. On a width of 190, an
            // image of 1900 by 190 gives 19, while 1900 by 400 would give 40 and is held at 20.
            // The divisor is at least 1, so a zero width cannot divide by zero.
            const double h = std::min(20.0, width * d.company.imgbottom.height() /
                                                std::max(1, d.company.imgbottom.width()));
            b.image(QRectF(0, 0, width, h), d.company.imgbottom);
            y = h;
        }
        b.text(QRectF(width - 40, y, 40, 5), QStringLiteral("Page [PAGE]"), narrow(8, false, true), kRight);
        return b;
    }

    // ---- Settlement page -------------------------------------------------
    void settlementPage()
    {
        // The section has no page head: the letterhead is placed as ordinary content, so it stands
        // at the start of the section and is not tied to a page callback.
        layout.beginSection(QPageLayout::Portrait, {}, [this] { return companyFoot(190); });
        const double w = layout.contentWidth();
        layout.addOutline(0,
                          tr(QStringLiteral("Settlement of account for")) + QLatin1Char(' ') + d.payee.nom);

        ReportBand head;
        // The header image replaces the company's name and address altogether; the text is the
        // fallback when no image is loaded. Proportions are kept as in the footer, with a cap of
        // 35.
        if (!d.company.imgtop.isNull()) {
            const double h =
                std::min(35.0, w * d.company.imgtop.height() / std::max(1, d.company.imgtop.width()));
            head.image(QRectF(0, 0, w, h), d.company.imgtop);
        } else {
            head.text(QRectF(0, 0, 90, 5), d.company.nom, sans(10, true));
            head.text(QRectF(0, 5, 90, 4.5), d.company.adr1, narrow(9));
            head.text(QRectF(0, 9.5, 90, 4.5), d.company.adr2, narrow(9));
            head.text(QRectF(0, 14, 90, 4.5), (d.company.cp + QLatin1Char(' ') + d.company.ville).trimmed(),
                      narrow(9));
        }
        layout.place(head);
        ReportBand address;
        address.text(QRectF(105, 4, 85, 5), d.payee.nom, sans(10, true));
        double y = 9;
        // The five address lines keep their slots even when empty, so what follows starts at a
        // fixed height: 9 + 5 x 4.5 = 31.5, then 33.5 after the gap.
        for (const QString &a : d.payee.adr) {
            address.text(QRectF(105, y, 85, 4.5), a, narrow(9));
            y += 4.5;
        }
        y += 2;
        // Writes one identifier under the address and moves y down. An empty value leaves no gap,
        // since it returns before y changes. It captures y by reference, so the order of the calls
        // is the printed order.
        auto idLine = [&](const QString &token, const QString &value, bool bold) {
            if (value.isEmpty())
                return;
            address.text(QRectF(105, y, 85, 4.5), tr(token) + QStringLiteral(" : ") + value, narrow(8, bold));
            y += 4.5;
        };
        idLine(QStringLiteral("Social security number"), d.payee.numsecu, true);
        idLine(QStringLiteral("Accounting code"), d.payee.numerocomptable, false);
        idLine(QStringLiteral("Intracommunity VAT number"), d.payee.numtvaintracomm, false);
        if (!q.statementDate.isEmpty()) {
            // The French form is prefixed with "Le "; the English one shows the date text as
            // given. The date text is a string from the request and is not parsed here.
            address.text(QRectF(105, y + 2, 85, 4.5),
                         d.payee.enanglais ? q.statementDate : QStringLiteral("Le ") + q.statementDate,
                         narrow(9));
            y += 6.5;
        }
        // Height depends on what was printed: with no identifier and no date it is 33.5 + 3 =
        // 36.5; with three identifiers and a date it is 33.5 + 13.5 + 6.5 + 3 = 56.5.
        address.height = y + 3;
        layout.place(address);
        ReportBand title;
        title.text(QRectF(45, 0, 100, 8), tr(QStringLiteral("Royalty summary")), sans(12, true), kCenter,
                   true);
        title.text(QRectF(0, 9, w, 6), soustitre, sans(10, true), kCenter);
        title.height = 18;
        layout.place(title);

        // Must precede carryAndPay, which prints the two balances computed here.
        contractsTable(w);
        // This total is taken from the settlement input rather than added up from the table, so it
        // is the same figure that the settlement computation starts from further down the page.
        const Money totdu = d.settlementInput.totdu;
        layout.place(labelAmount(w, QStringLiteral("Total (global)"), money2(totdu), sans(9, true)));
        if (d.showPPRsummary)
            reservesTable(w);
        carryAndPay(w);
        paymentsByContract(w);
        settlementBlocks(w);
    }

    // Prints one row per contract and a totals row, and splits each new balance into a carried
    // part and a due part. The two sums are left in areporter and apayer for carryAndPay.
    void contractsTable(double w)
    {
        // The nine widths add up to 190, the width the portrait page's footer also uses. The sixth
        // column is wider because it holds both the share fraction and the resulting amount.
        const std::vector<Column> cols = {{22, kLeft},  {12, kCenter}, {21, kRight},
                                          {21, kRight}, {21, kRight},  {35, kRight},
                                          {21, kRight}, {18, kRight},  {19, kRight}};
        std::vector<ReportBand> bands;
        QStringList heads;
        for (const char *t : {"Contracts", "XCollat", "Prev. balance", "Payments", "Royalties", "Your share",
                              "Balance", "Carried", "Due"})
            heads << tr(QString::fromLatin1(t));
        bands.push_back(tableRow(cols, heads, narrow(8, true), 5, kShade, true));
        QString lastLettrage;
        bool shaded = false; // flips to shaded on the first group
        Money sums[7];
        Money carried, due;
        for (const StatementContractRow &r : d.contractRows) {
            // Shading changes when lettrage differs from the row before, so neighbouring rows of
            // one group look alike. Groups A, A, B, C come out shaded, shaded, plain, shaded. This
            // relies on the rows arriving grouped: a value that comes back later counts as a new
            // group.
            if (r.lettrage != lastLettrage) {
                shaded = !shaded;
                lastLettrage = r.lettrage;
            }
            // A negative new balance is carried forward and a positive one is due; zero adds to
            // neither. Balances of -50 and 120 give a carried sum of -50 and a due sum of 120, not
            // a net 70.
            const Money c = r.nsolde < Money() ? r.nsolde : Money();
            const Money du = r.nsolde > Money() ? r.nsolde : Money();
            // Just the first character of lettrage is printed, while the shading compares the
            // whole text. Two groups that share a first letter therefore show the same letter but
            // a different shade.
            bands.push_back(tableRow(
                cols,
                {r.numctr, r.lettrage.left(1), number2(r.soldepre), number2(r.mvts), number2(r.droits),
                 formatNumberCell(r.partn, 0) + QStringLiteral(" / ") + formatNumberCell(r.partd, 0) +
                     QStringLiteral("   ") + number2(r.benefshare),
                 number2(r.solde), number2(c), number2(du)},
                narrow(8), 4.2, shaded ? kShade : QColor()));
            sums[0] += r.soldepre;
            sums[1] += r.mvts;
            sums[2] += r.droits;
            sums[3] += r.benefshare;
            sums[4] += r.solde;
            carried += c;
            due += du;
        }
        // The carried sum keeps its sign, so areporter is zero or negative and apayer zero or
        // positive.
        areporter = carried;
        apayer = due;
        bands.push_back(
            tableRow(cols,
                     {tr(QStringLiteral("Totals")), QString(), number2(sums[0]), number2(sums[1]),
                      number2(sums[2]), number2(sums[3]), number2(sums[4]), number2(carried), number2(due)},
                     sans(8, true), 5, QColor(), true));
        bands.push_back(spacer(2));
        layout.placeTogether(bands);
        Q_UNUSED(w);
    }

    // Shows, by contract, the reserves newly withheld, those given back and the SDRM deduction,
    // with their net effect. It is called when the data sets showPPRsummary.
    void reservesTable(double w)
    {
        const std::vector<Column> cols = {
            {40, kLeft}, {30, kRight}, {30, kRight}, {30, kRight}, {30, kRight}};
        std::vector<ReportBand> bands;
        ReportBand over;
        // This heading spans x 40 to 100, exactly the second and third columns below it, so
        // changing those widths means changing this box too.
        over.text(QRectF(40, 0, 60, 4.5), tr(QStringLiteral("RsrvAndSdrm_Provisions pour retours")),
                  narrow(8, true), kCenter, true);
        bands.push_back(over);
        QStringList heads{tr(QStringLiteral("RsrvAndSdrm_Contrat(s)")),
                          tr(QStringLiteral("RsrvAndSdrm_Nouvelles")),
                          tr(QStringLiteral("RsrvAndSdrm_Réintégration")),
                          tr(QStringLiteral("RsrvAndSdrm_SDRM")), tr(QStringLiteral("RsrvAndSdrm_Total"))};
        bands.push_back(tableRow(cols, heads, narrow(7, true), 4.5, QColor(), true));
        for (const StatementContractRow &r : d.contractRows) {
            // Withheld amounts are negated and released ones kept positive, so the row reads as a
            // sum: ret 100, res 30 and sdrm 5 print as -100, 30 and -5, with a total of -75.
            ReportBand row = tableRow(cols,
                                      {r.numctr, number2(-ARRONDIS(r.ret)), number2(ARRONDIS(r.res)),
                                       number2(-ARRONDIS(r.sdrm)), QString()},
                                      narrow(8), 4.2, QColor(), true);
            // The row was built with an empty last cell. It is removed and drawn again at x = 40 +
            // 3 x 30 = 130 because the total is bold and tableRow applies one font to the whole
            // row.
            row.items.pop_back();
            // The rounding function is applied once to the unrounded difference, not to the three
            // printed cells, so the total can differ slightly from their sum.
            row.text(QRectF(130, 0, 30, 4.2), number2(ARRONDIS(r.res - r.ret - r.sdrm)), narrow(8, true),
                     kRight, true);
            bands.push_back(row);
        }
        bands.push_back(spacer(2));
        layout.placeTogether(bands);
        Q_UNUSED(w);
    }

    // Prints the balances left by contractsTable between two rules. A zero balance has no line, so
    // with both at zero just the rules remain.
    void carryAndPay(double w)
    {
        std::vector<ReportBand> bands{rule(w)};
        if (areporter != Money())
            bands.push_back(
                labelAmount(w, tr(QStringLiteral("Solde à reporter")), money2(areporter), sans(9)));
        if (apayer != Money())
            bands.push_back(
                labelAmount(w, tr(QStringLiteral("Solde à mettre en paiement")), money2(apayer), sans(9)));
        bands.push_back(rule(w));
        layout.placeTogether(bands);
    }

    // Lists the payments and their sum. With no payments the heading and the total are left out as
    // well.
    void paymentsByContract(double w)
    {
        if (d.payments.empty())
            return;
        ReportBand h;
        h.text(QRectF(0, 0, w, 5), tr(QStringLiteral("Payments detail by contract")), sans(9, true));
        layout.place(h);
        Money total;
        for (const StatementMovement &m : d.payments) {
            ReportBand b;
            b.text(QRectF(0, 0, 20, 4.2), m.dateope, narrow(8));
            b.text(QRectF(20, 0, w - 60, 4.2), m.numero + QStringLiteral(" - ") + m.libelle, narrow(8));
            b.text(QRectF(w - 40, 0, 40, 4.2), money2(m.montant), narrow(8), kRight);
            layout.place(b);
            total += m.montant;
        }
        layout.place(
            labelAmount(w, tr(QStringLiteral("Total payments by contract")), money2(total), narrow(8, true)));
    }

    // Gives a bare number for use inside labels. Ties go to the even digit: 9.125 becomes 9.12 and
    // 9.135 becomes 9.14.
    static QString rate2(Money v) { return QString::fromStdString(v.roundedHalfEven(2).toString(2)); }

    // Prints the way from the amount before tax to the net amount. SettlementComputation::compute
    // decides both the amounts and which lines apply, through its show flags; this method keeps
    // the order and the wording. Rates come from the input and amounts from the result, so each
    // label and its amount are read from two places.
    void settlementBlocks(double w)
    {
        const SettlementComputation s = SettlementComputation::compute(d.settlementInput);
        const SettlementComputationInput &in = d.settlementInput;
        const SettlementRates &r = in.rates;
        const SettlementTaxes &x = s.taxes;
        // The sign is part of the text, so the deductions printed with it are passed unnegated.
        const QString minus = QStringLiteral("- ");
        layout.place(spacer(2));
        if (s.showAmountBeforeTax)
            layout.place(labelAmount(w, QStringLiteral("Montant HT"), money2(s.totalht), sans(9, true)));
        if (s.showVat)
            layout.place(labelAmount(w, tr(QStringLiteral("VAT")) + QLatin1Char(' ') + x.labeltva,
                                     QStringLiteral("+ ") + money2(x.tva), narrow(9)));
        if (s.showWithholding) {
            layout.place(labelAmount(w,
                                     tr(QStringLiteral("Withholding tax")) + QStringLiteral(" (") +
                                         rate2(in.payee.withholdingRate) + QStringLiteral(" %)"),
                                     minus + money2(x.retenuesalasource), narrow(9)));
            layout.place(labelAmount(w, tr(QStringLiteral("Subtotal")), money2(s.subtotal), sans(9, true)));
        }
        if (s.showGrossAmount) {
            layout.place(rule(w));
            layout.place(
                labelAmount(w, tr(QStringLiteral("Gross amount")), money2(s.grossAmount), sans(9, true)));
        }
        // Both rate and base are percentages although their type is Money: the base is the part of
        // the amount before tax that the levy applies to. A rate of 2 and a base of 95 give
        // "(2.00% sur 95.00% du montant HT)".
        auto levy = [&](const QString &name, Money rate, Money base, Money amount) {
            layout.place(labelAmount(w,
                                     name + QStringLiteral(" (") + rate2(rate) + QStringLiteral("% sur ") +
                                         rate2(base) + QStringLiteral("% du montant HT)"),
                                     minus + money2(amount), narrow(9)));
        };
        if (s.showContributions) {
            levy(QStringLiteral("CSG déductible"), r.deccsgni, r.decasscsgni, x.csg1);
            levy(QStringLiteral("CSG"), r.deccsgi, r.decasscsgi, x.csg2);
            levy(QStringLiteral("RDS"), r.decrds, r.decassrds, x.rds);
        }
        if (s.showOtherLevies) {
            levy(QStringLiteral("Prélèvement social"), r.decprelsoc, r.decassprelsoc, x.prelsoc);
            levy(QStringLiteral("Contrib. add. au prél. social - Solidarité"), r.deccapssolidarite,
                 r.decasscapssolidarite, x.capssolidarite);
            levy(QStringLiteral("Contrib. add. au prél. social - RSA"), r.deccapsrsa, r.decasscapsrsa,
                 x.capsrsa);
        }
        if (s.showSolidarityLevy) {
            // The token is a printf style template filled by plain text replacement, so a
            // translation must keep "%2.2f" and "%%" as they are. With a rate of 7.5, "(%2.2f%%)"
            // becomes "(7.50%%)" and then "(7.50%)".
            QString label = tr(QStringLiteral("Prélèvement unique de solidarité (%2.2f%%)"));
            label.replace(QStringLiteral("%2.2f"), rate2(r.decpreluniquesolidarite));
            label.replace(QStringLiteral("%%"), QStringLiteral("%"));
            // Unlike the other levies, this amount is negated and handed to FCURRPM with the
            // language, instead of getting the "- " text.
            layout.place(labelAmount(w, label, FCURRPM(-x.preluniquesolidarite, lang), narrow(9)));
        }
        if (s.showHealthAbroad) {
            layout.place(labelAmount(w,
                                     QStringLiteral("Cotisations salariales (maladie) : ") +
                                         rate2(in.cotissalarialefretranger) + QStringLiteral("%"),
                                     minus + money2(s.cssalfretranger), narrow(9)));
            layout.place(labelAmount(w,
                                     QStringLiteral("Cotisations patronales (maladie) : ") +
                                         rate2(in.cotispatronalefretranger) + QStringLiteral("%"),
                                     minus + money2(s.cspatfretranger), narrow(9)));
        }
        // The flag comes from the computation and the rows from the loaded data. The net subtotal
        // has a flag of its own inside this block, so it cannot appear without it.
        if (s.hasNetMovements) {
            if (s.showNetSubtotal)
                layout.place(labelAmount(w, tr(QStringLiteral("Sous-total net")), money2(s.netSubtotal),
                                         sans(9, true), 5.5, true));
            for (const StatementMovement &m : d.netMovements) {
                ReportBand b;
                b.text(QRectF(0, 0, 20, 4.5), m.dateope, narrow(9));
                b.text(QRectF(20, 0, w - 60, 4.5), m.libelle, narrow(9), kRight);
                // A movement of zero keeps its date and label and leaves the amount blank.
                b.text(QRectF(w - 40, 0, 40, 4.5),
                       blankWhenZero(m.montant, [this](Money v) { return money2(v); }), narrow(9), kRight);
                layout.place(b);
            }
        }
        if (s.showTotalNet)
            layout.place(
                labelAmount(w, tr(QStringLiteral("Total net")), money2(s.totalNet), sans(10, true), 6, true));
        if (s.showNetImposable)
            layout.place(labelAmount(w, QStringLiteral("Net imposable"), money2(s.netimposable), sans(9)));

        // Closing texts.
        std::vector<ReportBand> closing{spacer(3)};
        // Queues a text for the closing block; an empty text adds no band and no gap. The bands go
        // into one list so that the closing texts are handed to the layout as a group.
        auto paragraph = [&](const QString &text, const ReportFont &font, Qt::Alignment align = kLeft) {
            if (text.isEmpty())
                return;
            // Estimates the number of lines: one, plus the line breaks, plus one per full 130
            // characters. A text of 300 characters with one break counts 1 + 1 + 2 = 4 lines, so
            // its box is 18 high. A different font size or page width needs another divisor.
            const int lines = int(text.count(QLatin1Char('\n'))) + 1 + int(text.size() / 130);
            ReportBand b;
            b.wrappedText(QRectF(0, 0, w, 4.5 * lines), text, font, align);
            closing.push_back(b);
        };
        paragraph(s.msg, narrow(9));
        paragraph(d.payee.objetdecompte, narrow(9));
        paragraph(d.payee.enanglais ? d.config.msgpolitesseEn : d.config.msgpolitesse, narrow(9));
        if (!q.orderNumber.isEmpty())
            paragraph(tr(QStringLiteral("Bon de commande n°")) + QLatin1Char(' ') + q.orderNumber,
                      sans(9, true), kCenter);
        layout.placeTogether(closing);
    }

    // ---- Summary page ----------------------------------------------------
    void summaryPage()
    {
        const QString footText = tr(QStringLiteral("Royalty statement")) + QStringLiteral(" - ") + soustitre +
                                 QStringLiteral(" - "); // `nomad` is never given a value
        // The footer text is captured by value because the layout holds the callback after this
        // method's locals are gone.
        layout.beginSection(QPageLayout::Landscape, {}, [footText] {
            ReportBand b;
            b.text(QRectF(0, 0, 200, 5), footText, narrow(8, false, true));
            b.text(QRectF(237, 0, 40, 5), QStringLiteral("Page [PAGE]"), narrow(8, false, true), kRight);
            return b;
        });
        const double w = layout.contentWidth();
        layout.addOutline(0, tr(QStringLiteral("Summary for ")) + d.payee.nom);
        ReportBand title;
        title.text(QRectF(0, 0, w, 7),
                   tr(QStringLiteral("ProjectDistribution")) + QLatin1Char(' ') + d.payee.nom +
                       QStringLiteral(" - ") + tr(QStringLiteral("Royalty statement")) +
                       QStringLiteral(" - ") + soustitre,
                   sans(11, true), kCenter);
        title.line(QPointF(0, 8), QPointF(w, 8));
        title.height = 10;
        layout.place(title);

        // One project column, then six pairs of units and royalties. A pair is 16 + 20.7 = 36.7
        // wide, which is the width of the category headings drawn over the pairs.
        std::vector<Column> cols{{57, kLeft}};
        for (int i = 0; i < 12; ++i)
            cols.push_back({i % 2 == 0 ? 16.0 : 20.7, kRight});
        // Index 0 is the project column, so the odd values of i land on the royalty columns, which
        // get the yellow background.
        std::vector<QColor> fills{QColor()};
        for (int i = 0; i < 12; ++i)
            fills.push_back(i % 2 == 1 ? kSummaryYellow : QColor());
        ReportBand over;
        double x = 57;
        for (const char *t : {"AnalyticCategory1", "AnalyticCategory2", "AnalyticCategory3",
                              "AnalyticCategory4", "AnalyticCategoryOther", "Total"}) {
            over.text(QRectF(x, 0, 36.7, 4.5), tr(QString::fromLatin1(t)), narrow(8, true), kCenter, true,
                      kSummaryBlue);
            x += 36.7;
        }
        layout.place(over);
        QStringList heads{tr(QStringLiteral("Project"))};
        for (int i = 0; i < 6; ++i)
            heads << tr(QStringLiteral("Units")) << tr(QStringLiteral("Royalties"));
        layout.place(tableRow(cols, heads, narrow(8, true), 4.5, kSummaryBlue, true));

        // Category 0 is the "other" group and is printed last, in step with the headings above.
        // The loops below go through this array so that cells, totals and percentages stay under
        // the right heading.
        const int order[5] = {1, 2, 3, 4, 0};
        qint64 qtot[5] = {0, 0, 0, 0, 0};
        Money mtot[5];
        auto qcell = [](qint64 v) { return v == 0 ? QString() : formatQuantityCell(v); };
        auto mcell = [](Money v) { return blankWhenZero(v, [](Money m) { return number2(m); }); };
        // Each row is summed across for its own total pair and down into qtot and mtot for the
        // totals row.
        for (const StatementCategoryRow &row : d.categories) {
            QStringList cells{row.projet};
            qint64 rq = 0;
            Money rm;
            for (int k : order) {
                cells << qcell(row.qte[k]) << mcell(row.montant[k]);
                rq += row.qte[k];
                rm += row.montant[k];
                qtot[k] += row.qte[k];
                mtot[k] += row.montant[k];
            }
            cells << qcell(rq) << mcell(rm);
            // The row fill is deliberately invalid: a valid one would override the column colours
            // in fills.
            layout.place(tableRow(cols, cells, narrow(8), 4.2, QColor(), false, fills));
        }
        QStringList totals{tr(QStringLiteral("Totals"))};
        QStringList shares{QString()};
        qint64 allq = 0;
        Money allm;
        // The grand total must be complete before the next loop, which divides each category by
        // it.
        for (int k : order) {
            allq += qtot[k];
            allm += mtot[k];
        }
        for (int k : order) {
            // Percentages are of the net total, so negative categories count: 25 out of 200 gives
            // 2500 / 200 = 12.5. The pie chart divides by the positive amounts alone and can show
            // other figures for the same data.
            totals << qcell(qtot[k]) << mcell(mtot[k]);
            // A total of 0 prints no share rather than a division by zero.
            const auto share = allm == Money() ? std::nullopt : (mtot[k] * 100).dividedBy(allm);
            // The empty cell keeps the percentage under the royalties and leaves the units column
            // blank. The row ends before the last pair, which tableRow draws empty.
            shares << QString() << (share ? number2(*share) + QStringLiteral(" %") : QString());
        }
        totals << qcell(allq) << mcell(allm);
        layout.place(tableRow(cols, totals, sans(8, true), 4.5, QColor(), true));
        layout.place(tableRow(cols, shares, narrow(8, false, true), 4.2));
        layout.place(spacer(4));
        // The charts take the height left on the current page, less a margin of 2 and at most 95.
        // With 20 or less they are left out rather than moved to another page.
        const double ch = std::min(layout.remainingHeight() - 2, 95.0);
        if (ch > 20) {
            ReportBand charts;
            // The width to height ratios repeat the pixel sizes of the images made below, 1400 by
            // 900 and 1360 by 990. Change both places together or the charts are stretched.
            charts.image(QRectF(0, 0, ch * 1400 / 900, ch), categoryPieChart(d, tr));
            charts.image(QRectF(w - ch * 1360 / 990, 0, ch * 1360 / 990, ch), projectBarChart(d));
            layout.place(charts);
        }
    }

    // ---- Periods page ----------------------------------------------------
    void periodsPage()
    {
        layout.beginSection(QPageLayout::Portrait, {}, [] {
            ReportBand b;
            b.text(QRectF(150, 0, 40, 5), QStringLiteral("Page [PAGE]"), narrow(8, false, true), kRight);
            return b;
        });
        ReportBand h;
        h.text(QRectF(0, 0, 190, 7), tr(QStringLiteral("IncludedPeriods")), sans(11, true));
        layout.place(h);
        ReportFont u = narrow(9, true);
        u.underline = true;
        const std::vector<Column> cols{{60, kLeft}, {130, kLeft}};
        layout.place(
            tableRow(cols, {tr(QStringLiteral("Distributeurs")), tr(QStringLiteral("Périodes"))}, u, 5));
        for (const StatementPeriodRow &p : d.periods) {
            // The division is between integers, so it counts full runs of 95 characters: 200
            // characters give 1 + 2 = 3 lines and a height of 12.6.
            const double h2 = 4.2 * (1 + p.periodes.size() / 95);
            ReportBand b;
            // Aligned to the top so that the distributor's name stands beside the first line of a
            // long list of periods.
            b.text(QRectF(0, 0, 60, h2), p.distributeur, narrow(8), kLeft | Qt::AlignTop);
            b.wrappedText(QRectF(60, 0, 130, h2), p.periodes, narrow(8));
            layout.place(b);
        }
    }

    // ---- Detail pages ----------------------------------------------------
    std::vector<Column> detailColumns() const
    {
        // Date, Dist, Country, Source, Flags, Channel, PPD, Net, U. price, Prorata, Adjust., Base, Rate,
        // Units, Amount
        if (compact)
            return {{0, kLeft},   {18, kLeft},  {0, kLeft},   {47, kLeft},  {14, kLeft},
                    {47, kLeft},  {16, kRight}, {18, kRight}, {18, kRight}, {14, kCenter},
                    {14, kRight}, {14, kRight}, {16, kRight}, {16, kRight}, {25, kRight}};
        // When dates are hidden, their 14 goes to the Source column (34 becomes 48), which keeps
        // the columns after it in place.
        const bool noDate = d.config.hidedateonstatement;
        return {{noDate ? 0.0 : 14.0, kLeft},
                {18, kLeft},
                {12, kLeft},
                {noDate ? 48.0 : 34.0, kLeft},
                {14, kLeft},
                {34, kLeft},
                {16, kRight},
                {18, kRight},
                {18, kRight},
                {14, kCenter},
                {14, kRight},
                {14, kRight},
                {16, kRight},
                {16, kRight},
                {25, kRight}};
    }

    // Called again for each project. The list must keep the order of detailColumns and of the
    // cells in salesLine, since the three are matched by position.
    void detailHeadings()
    {
        QStringList heads;
        for (const char *t : {"Date", "Dist", "Country", "Source", "Flags", "SalesChannelDescription", "PPD",
                              "Net", "U. price", "Prorata", "Adjust.", "Base", "Rate", "Units", "Amount due"})
            heads << tr(QString::fromLatin1(t));
        // A column without width would still have its heading drawn, so the text is cleared as
        // well.
        if (compact || d.config.hidedateonstatement)
            heads[0].clear();
        if (compact)
            heads[2].clear();
        layout.place(tableRow(detailColumns(), heads, narrow(7, true), 4.5, kShade));
    }

    // Builds the rate shown after the reserve labels. Two equal rates are shown once; rates of 20
    // and 10 are both shown, parted by a slash.
    QString libellePPR(const StatementContract &k) const
    {
        if (k.pctretours == k.pctretourssupcourts)
            return QStringLiteral("(") + number2(k.pctretours) + QStringLiteral(" %)");
        return QStringLiteral("(") + number2(k.pctretours) + QStringLiteral("% / ") +
               number2(k.pctretourssupcourts) + QStringLiteral("%)");
    }

    // Chooses the price for the "U. price" column from the line's base code. No value means a
    // blank cell. A missing prixu counts as zero, which salesLine also prints as blank.
    std::optional<Money> unitPrice(const StatementSalesLine &l) const
    {
        const Money pu = l.prixu.value_or(Money());
        // Compact mode shows a price for codes 0, 1 and 3 and leaves the others blank. Outside
        // compact mode synchro lines have no price, code 2 is worked out from the amount, and
        // unlisted codes fall back to the plain price.
        if (compact) {
            switch (l.baseprix) {
            case 0:
                return pu;
            case 1:
                return pu.multipliedBy(d.config.tauxgsdrm);
            case 3:
                return pu.multipliedBy(d.config.tauxpdetail);
            default:
                return std::nullopt;
            }
        }
        if (l.issynchro)
            return std::nullopt;
        switch (l.baseprix) {
        case 1:
            return pu.multipliedBy(d.config.tauxgsdrm);
        case 3:
            return pu.multipliedBy(d.config.tauxpdetail);
        case 2: {
            // The line's own amount over its own units: a sale split across
            // tiers prints each slice at the sale's price. No units to divide
            // by: the unit price stays blank.
            if (l.qte == 0)
                return std::nullopt;
            // For example, an amount of 30 over 12 units gives 2.5. The zero test above keeps the
            // divisor valid.
            return l.montant.dividedBy(Money::fromUnits(l.qte));
        }
        default:
            return pu;
        }
    }

    // Types 43 to 50, both ends included, do not count; 42 and 51 do. The result helps decide
    // whether a release gets a total line and does not change the quantities printed.
    static bool countsQuantity(int idtypedistributeur)
    {
        return idtypedistributeur < 43 || idtypedistributeur > 50;
    }

    // Prints one sales line and advances the project's running quantity. cumulventes belongs to
    // the caller and carries over from one release to the next within the project.
    void salesLine(const StatementContract &k, const StatementSalesLine &l, Money &cumulventes)
    {
        QString flags;
        // The tier is shown from the second one on, so a line in tier 2 gets "P2". The trailing
        // spaces separate the flags and are trimmed when the cell is filled.
        if (l.numpalier > 1)
            flags += QStringLiteral("P") + QString::number(l.numpalier) + QLatin1Char(' ');
        if (l.pubindicator)
            flags += tr(QStringLiteral("is_pub")) + QLatin1Char(' ');
        if (l.isstream)
            flags += tr(QStringLiteral("is_stream"));
        // Outside synchro lines, the size comes from montant and the sign from brutad. With
        // montant 10 and brutad -3 it gives -10; with montant -10 and brutad 3 it gives 10; a
        // brutad of zero counts as positive.
        const Money montantPlusMoins =
            l.issynchro ? l.montant
                        : (l.brutad < Money() ? -(l.montant < Money() ? -l.montant : l.montant)
                                              : (l.montant < Money() ? -l.montant : l.montant));
        // Decides between two neighbouring columns: the line fills either Net or PPD, and the
        // other stays blank.
        const bool showsNet = l.issynchro || l.baseprix == 2 || l.baseprix == 5 || l.baseprix == 8;
        auto m2 = [](Money v) { return blankWhenZero(v, [](Money x) { return formatMoneyCell(x, 2); }); };
        auto m4 = [](Money v) { return blankWhenZero(v, [](Money x) { return formatMoneyCell(x, 4); }); };
        const std::optional<Money> pu = unitPrice(l);
        // The test looks at qte but the cell prints qtenotignored. A quantity can also be hidden
        // by either of the two flags while its amount is still shown.
        const bool showQty = l.qte != 0 && !l.ignorequantities && !l.qteiszero;
        // The fifteen cells follow the order of detailColumns. Cells of hidden columns are passed
        // empty for the same reason as their headings. For base code 4 the Rate column shows the
        // price in place of a rate, or nothing if the line has no price.
        QStringList cells{
            compact || d.config.hidedateonstatement ? QString() : l.dateorigin,
            tr(QStringLiteral("_DT_") + l.typedistrib),
            compact ? QString() : l.pays,
            l.provenance,
            flags.trimmed(),
            l.libellecanal,
            showsNet ? QString() : m2(l.prixu.value_or(Money())),
            showsNet ? m4(montantPlusMoins) : QString(),
            pu ? m4(*pu) : QString(),
            l.prorata,
            blankWhenZero(l.ajustsup, formatRateCell),
            l.qte != 0 ? formatRateCell(k.baseredevance) : QString(),
            l.baseprix == 4 ? (l.prix ? formatMoneyCell(*l.prix, 2) : QString()) : formatRateCell(l.taux),
            showQty ? formatQuantityCell(l.qtenotignored) : QString(),
            formatMoneyCell(l.brutad, amountDecimals),
        };
        // Done before the draft note below, so the counter printed there already includes this
        // line. Lines that detailPages skips do not reach this point and leave the counter as it
        // was.
        cumulventes += Money::fromUnits(l.qteaj);
        ReportBand b = tableRow(detailColumns(), cells, narrow(7));
        // Makes the amount bold. It must come before the draft note is appended, because after
        // that the last item would no longer be the amount. std::get throws if the last item is
        // not a text.
        std::get<ReportText>(b.items.back()).font.bold = true;
        if (draft) {
            ReportBand dbg;
            dbg.text(QRectF(14, 0, 263, 3.8),
                     l.debug + QStringLiteral("  CumulEQ=") + formatNumberCell(cumulventes, 0),
                     narrow(6, false, true));
            b.append(dbg);
        }
        layout.place(b);
    }

    // Prints the contracts, each starting on a new page, with their projects, releases and sales
    // lines. Sums build up from release to project to contract, and the reserve and SDRM
    // deductions are listed beside them before the contract total is drawn.
    void detailPages()
    {
        const QString footText = tr(QStringLiteral("Royalty statement")) + QStringLiteral(" - ") + soustitre +
                                 QStringLiteral(" - '") + ESCAPE(d.payee.nom) + QLatin1Char('\'');
        // Captures its own copy of the text, so it does not depend on locals that are gone by the
        // time build() calls finish().
        const auto foot = [footText] {
            ReportBand b;
            b.text(QRectF(0, 0, 230, 5), footText, narrow(8, false, true));
            b.text(QRectF(237, 0, 40, 5), QStringLiteral("Page [PAGE]"), narrow(8, false, true), kRight);
            return b;
        };
        const QString title = tr(QStringLiteral("Royalty statement")) + QStringLiteral(" - ") + soustitre;
        // Makes a page head bound to one contract name. The name and title are copied into the
        // inner function; the payee is read through this.
        auto headFor = [this, title](const QString &contractName) {
            return [this, title, contractName] {
                ReportBand b;
                b.text(QRectF(0, 0, 277, 10), QString(), narrow(), kLeft, false, kHeadGrey);
                b.text(QRectF(2, 0, 160, 10), title, sans(10, true));
                b.text(QRectF(160, 0, 115, 5), d.payee.nom, sans(9, true), kRight);
                b.text(QRectF(160, 5, 115, 5), contractName, narrow(8), kRight);
                b.height = 12;
                return b;
            };
        };
        const double w = 277;
        bool first = true;
        for (const StatementContract &k : d.contracts) {
            // The first contract opens the landscape section and the later ones continue in it.
            // The head is replaced before the page break so that the new page carries the new
            // contract's name.
            if (first) {
                layout.beginSection(QPageLayout::Landscape, headFor(k.nom), foot);
                first = false;
            } else {
                layout.setPageHead(headFor(k.nom));
                layout.newPage();
            }
            layout.addOutline(0, tr(QStringLiteral("Contract %s")).replace(QStringLiteral("%s"), k.nom));
            ReportBand ch;
            ch.text(QRectF(0, 0, w, 6), tr(QStringLiteral("Contract")) + QLatin1Char(' ') + k.nom,
                    sans(10, true), kLeft, false, kContractBlue);
            // Draft mode adds internal ids and the contract's memo, and salesLine adds its own
            // note under each line.
            if (draft) {
                ch.text(QRectF(w - 30, 0, 30, 6), QString::number(k.idcontrat), narrow(8), kRight);
                // The memo box is sized by its line breaks: two breaks give 4.5 x 3 = 13.5.
                if (!k.memocontrat.isEmpty())
                    ch.wrappedText(QRectF(0, 7, w, 4.5 * (1 + k.memocontrat.count(QLatin1Char('\n')))),
                                   k.memocontrat, narrow(8), Qt::AlignLeft | Qt::AlignTop, true);
            }
            ch.height += 1.5;
            layout.place(ch);
            const QString ppr = libellePPR(k);
            Money contractSum;
            Money totalSdrm;
            for (const StatementProject &p : k.projects) {
                layout.addOutline(1, tr(QStringLiteral("Project ")) + p.nom);
                ReportBand ph;
                ph.text(QRectF(0, 0, w, 5.5),
                        tr(QStringLiteral("Project")) + QStringLiteral(" : ") + p.nom +
                            QStringLiteral(" - ") + p.interprete,
                        sans(9, true));
                if (draft)
                    ph.text(QRectF(w - 30, 0, 30, 5.5), QString::number(p.id), narrow(8), kRight);
                ph.line(QPointF(0, 5.7), QPointF(w, 5.7));
                ph.height = 6.5;
                // A project the contract holds in part names its titles, as a release does.
                if (!p.titles.isEmpty()) {
                    // The titles need a second line, so the band grows from 6.5 to 10.7. With no
                    // titles the headings follow directly.
                    ph.text(QRectF(6, 6.2, w - 6, 4),
                            tr(QStringLiteral("Titles")) + QStringLiteral(" : ") + p.titles,
                            narrow(7, false, true));
                    ph.height = 10.7;
                }
                layout.place(ph);
                detailHeadings();
                Money projectSum, projectRetours, projectSdrm;
                // Starts from the quantity reached before the period, so the cumulative figure in
                // the draft notes continues from it instead of from zero.
                Money cumulventes = p.totalventes;
                qint64 projectQty = 0;
                size_t i = 0;
                while (i < p.lines.size()) {
                    // Starts a group of consecutive lines with the same uniqueobjectid. The lines
                    // must arrive grouped by it: an id that came back later would open a second
                    // group and have its SDRM bases deducted again. The inner loop always takes at
                    // least this line, so the outer one moves on.
                    const QString uid = p.lines[i].uniqueobjectid;
                    const StatementSalesLine &l0 = p.lines[i];
                    ReportBand rh;
                    rh.text(QRectF(0, 0, w, 4.5),
                            l0.refsupport + QStringLiteral(" (") + l0.typesupport + QStringLiteral(") ") +
                                l0.nomsupport,
                            narrow(8, true));
                    if (!l0.titles.isEmpty()) {
                        rh.text(QRectF(6, 4.5, w - 6, 4),
                                tr(QStringLiteral("Titles")) + QStringLiteral(" : ") + l0.titles,
                                narrow(7, false, true));
                    }
                    layout.place(rh);
                    // nbLines and qtyForRef count the hidden lines too, while the sums and
                    // shownQty cover just the printed ones.
                    int nbLines = 0;
                    qint64 qtyForRef = 0, shownQty = 0;
                    Money groupSum, groupRetours;
                    for (; i < p.lines.size() && p.lines[i].uniqueobjectid == uid; ++i) {
                        const StatementSalesLine &l = p.lines[i];
                        ++nbLines;
                        if (countsQuantity(l.idtypedistributeur))
                            qtyForRef += l.qte;
                        // The print rule: rates under a hundredth of a percent count as none.
                        if (l.taux < kOneCent && q.hideZeroRateLines)
                            continue;
                        salesLine(k, l, cumulventes);
                        groupSum += l.brutad;
                        groupRetours += l.retours;
                        shownQty += l.qtenotignored;
                    }
                    // A release with one line would repeat itself in a total, so it gets one just
                    // when it has a counted quantity and the contract has an SDRM rate. With two
                    // or more lines the total is printed, even if some of them were hidden.
                    if (nbLines > 1 ||
                        (qtyForRef > 0 && (k.tauxsdrmfr > Money() || k.tauxsdrmetr > Money()))) {
                        ReportBand f;
                        f.text(QRectF(0, 0, 200, 4.5),
                               QStringLiteral("        ") + tr(QStringLiteral("Total support/titre")) +
                                   QLatin1Char(' ') + l0.refsupport + QStringLiteral(" - ") + l0.nomsupport,
                               narrow(8, true));
                        f.text(QRectF(220, 0, 16, 4.5), formatQuantityCell(shownQty), narrow(8, true),
                               kRight);
                        f.text(QRectF(236, 0, 41, 4.5), moneyN(groupSum), narrow(8, true), kRight);
                        layout.place(f);
                    }
                    // Informs the reader about this release. The contract total further down
                    // deducts the contract's own retours, not these sums.
                    if (groupRetours != Money())
                        layout.place(
                            labelAmount(w, tr(QStringLiteral("Reserves held")) + QLatin1Char(' ') + ppr,
                                        QStringLiteral("- ") + formatMoneyCell(groupRetours, 2), narrow(8)));
                    // A release without SDRM bases gets zeros, which makes both amounts below zero
                    // and prints no line.
                    const StatementSdrmBase base = FilterSDRMByUOID(d.sdrm, uid);
                    // The rate is a percentage: a base of 250 at 8 gives 250 x 8 / 100 = 20, which
                    // is printed as -20 and added to the totals as 20.
                    const Money fr =
                        base.fr.multipliedBy(k.tauxsdrmfr).dividedBy(Money::fromUnits(100)).value_or(Money());
                    const Money etr = base.etr.multipliedBy(k.tauxsdrmetr)
                                          .dividedBy(Money::fromUnits(100))
                                          .value_or(Money());
                    if (base.fr > Money() && k.tauxsdrmfr > Money())
                        layout.place(labelAmount(w,
                                                 tr(QStringLiteral("Cotisation SDRM France")) +
                                                     QStringLiteral(" : ") + number2(base.fr) +
                                                     QStringLiteral(" x ") + number2(k.tauxsdrmfr) +
                                                     QStringLiteral(" %"),
                                                 formatMoneyCell(-fr, 2), narrow(8)));
                    if (base.etr > Money() && k.tauxsdrmetr > Money())
                        layout.place(labelAmount(w,
                                                 tr(QStringLiteral("Cotisation SDRM Etranger")) +
                                                     QStringLiteral(" : ") + number2(base.etr) +
                                                     QStringLiteral(" x ") + number2(k.tauxsdrmetr) +
                                                     QStringLiteral(" %"),
                                                 moneyN(-etr), narrow(8)));
                    // Kept twice because the project shows its own SDRM total while the contract
                    // deducts the sum over its projects. A zero base or rate adds zero, so no test
                    // is needed here.
                    totalSdrm += fr + etr;
                    projectSdrm += fr + etr;
                    projectSum += groupSum;
                    projectRetours += groupRetours;
                    projectQty += shownQty;
                }
                ReportBand pf;
                pf.line(QPointF(0, 0.3), QPointF(w, 0.3));
                // The performer is left out when it equals the project's name, to avoid printing
                // the same text twice.
                pf.text(QRectF(0, 0.6, 218, 5),
                        tr(QStringLiteral("TotalForSupport")) + QLatin1Char(' ') +
                            tr(QStringLiteral("Project")) + QLatin1Char(' ') + p.nom +
                            (p.interprete == p.nom ? QString() : QStringLiteral(" - ") + p.interprete),
                        narrow(8, true));
                pf.text(QRectF(220, 0.6, 16, 5), formatQuantityCell(projectQty), narrow(8, true), kRight);
                pf.text(QRectF(236, 0.6, 41, 5), moneyN(projectSum), narrow(8, true), kRight);
                // The project's total, reserves and SDRM are collected first and handed over as
                // one group, so the deductions stay with the total they belong to.
                std::vector<ReportBand> pbands{pf};
                if (projectRetours > Money())
                    pbands.push_back(labelAmount(w,
                                                 tr(QStringLiteral("Reserves held")) + QLatin1Char(' ') + ppr,
                                                 QStringLiteral("- ") + moneyN(projectRetours), narrow(8)));
                if (projectSdrm > Money())
                    pbands.push_back(labelAmount(w, tr(QStringLiteral("Total cotisations SDRM")),
                                                 formatMoneyCell(-projectSdrm, 2), narrow(8)));
                pbands.push_back(spacer(2));
                layout.placeTogether(pbands);
                // The gross sum is carried up without its deductions; reserves and SDRM are taken
                // off once, in the contract total.
                contractSum += projectSum;
            }
            std::vector<ReportBand> cf{rule(w)};
            cf.push_back(
                labelAmount(w, tr(QStringLiteral("Contract subtotal")), money2(contractSum), narrow(9)));
            // Uses the contract's own amount and, when it has one, its own label instead of the
            // standard text.
            if (k.retours != Money())
                cf.push_back(labelAmount(w,
                                         (k.libelleprovisions.isEmpty() ? tr(QStringLiteral("Reserves held"))
                                                                        : k.libelleprovisions) +
                                             QLatin1Char(' ') + ppr,
                                         QStringLiteral("- ") + money2(k.retours), narrow(9)));
            if (k.ppr != Money())
                cf.push_back(
                    labelAmount(w, tr(QStringLiteral("Reserves released")), money2(k.ppr), narrow(9)));
            if (totalSdrm > Money())
                cf.push_back(labelAmount(w, tr(QStringLiteral("Total cotisations SDRM")), money2(-totalSdrm),
                                         narrow(9)));
            // Subtotal less reserves held, plus reserves released, less SDRM: 1000 - 200 + 50 - 30
            // = 820. The lines above leave out amounts that are zero, which does not alter the
            // result.
            cf.push_back(labelAmount(w, tr(QStringLiteral("Contract total")),
                                     money2(contractSum - k.retours + k.ppr - totalSdrm), sans(9, true)));
            layout.placeTogether(cf);
        }
        if (first) {
            // A payee without contract in the run still gets a detail page.
            layout.beginSection(QPageLayout::Landscape, headFor(QString()), foot);
        }
    }

    // References to the caller's objects, not copies. The members are initialised in the order
    // declared here, and the later ones are derived from the constructor's arguments.
    const StatementData &d;
    const StatementRequest &q;
    const StatementTranslator &tr;
    const QString lang;
    const QString soustitre;
    const bool compact;
    const bool draft;
    const int amountDecimals;
    // Shared by the page methods, which append to it in the order build() calls them; finish()
    // then yields the document.
    ReportLayout layout;
    // Carried and due balances. contractsTable sets them and carryAndPay reads them.
    Money areporter, apayer;
};

// Indexed by category number, so the first colour belongs to category 0, the one captioned as
// "other".
const QColor kCategoryColours[5] = {QColor(0x99, 0xF2, 0x9F), QColor(0x80, 0x80, 0xFF),
                                    QColor(0xFF, 0x80, 0xFF), QColor(0x35, 0xBD, 0xFF),
                                    QColor(0xFF, 0x6F, 0x6F)};

} // namespace

// Lists tokens passed to the translator. They are matched as whole strings, so spelling, accents
// and trailing spaces count: "Project" and "Project " are two entries. Distribution types are not
// listed, because salesLine forms their tokens at run time from "_DT_" and the type.
const QStringList &statementTokens()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QStringList tokens = {"Accounting code",
                                       "Adjust.",
                                       "Amount due",
                                       "AnalyticCategory1",
                                       "AnalyticCategory2",
                                       "AnalyticCategory3",
                                       "AnalyticCategory4",
                                       "AnalyticCategoryOther",
                                       "Balance",
                                       "Base",
                                       "Bon de commande n°",
                                       "Carried",
                                       "Contract",
                                       "Contract %s",
                                       "Contract subtotal",
                                       "Contract total",
                                       "Contracts",
                                       "Cotisation SDRM Etranger",
                                       "Cotisation SDRM France",
                                       "Country",
                                       "Date",
                                       "Dist",
                                       "Distributeurs",
                                       "Due",
                                       "Flags",
                                       "Gross amount",
                                       "IncludedPeriods",
                                       "Intracommunity VAT number",
                                       "Net",
                                       "Payments",
                                       "Payments detail by contract",
                                       "Positive income distribution",
                                       "PPD",
                                       "Prev. balance",
                                       "Project",
                                       "Project ",
                                       "ProjectDistribution",
                                       "Prorata",
                                       "Prélèvement unique de solidarité (%2.2f%%)",
                                       "Périodes",
                                       "Rate",
                                       "Reserves held",
                                       "Reserves released",
                                       "Royalties",
                                       "Royalty statement",
                                       "Royalty summary",
                                       "RsrvAndSdrm_Contrat(s)",
                                       "RsrvAndSdrm_Nouvelles",
                                       "RsrvAndSdrm_Provisions pour retours",
                                       "RsrvAndSdrm_Réintégration",
                                       "RsrvAndSdrm_SDRM",
                                       "RsrvAndSdrm_Total",
                                       "SalesChannelDescription",
                                       "Settlement of account for",
                                       "Social security number",
                                       "Solde à mettre en paiement",
                                       "Solde à reporter",
                                       "Source",
                                       "Sous-total net",
                                       "Subtotal",
                                       "Summary for ",
                                       "Titles",
                                       "Total après cotisations SDRM",
                                       "Total cotisations SDRM",
                                       "Total net",
                                       "Total payments by contract",
                                       "Total support/titre",
                                       "TotalForSupport",
                                       "Totals",
                                       "U. price",
                                       "Units",
                                       "VAT",
                                       "Withholding tax",
                                       "XCollat",
                                       "Your share",
                                       "is_pub",
                                       "is_stream"};
    return tokens;
}

// The builder is a temporary that lives until build() has returned, which is long enough for the
// callbacks that point back to it. The caller's three objects must last just as long.
report::ReportDocument buildStatementDocument(const StatementData &data, const StatementRequest &request,
                                              const StatementTranslator &tr)
{
    return StatementBuilder(data, request, tr).build();
}

// Draws each category's part of the positive income. Amounts are summed over the projects first,
// so a loss in one project reduces its category before the sign is tested. Drawing text on an
// image needs a running QGuiApplication.
QImage categoryPieChart(const StatementData &data, const StatementTranslator &tr)
{
    Money sums[5];
    for (const StatementCategoryRow &r : data.categories)
        for (int k = 0; k < 5; ++k)
            sums[k] += r.montant[k];
    // Negative and zero categories are left out of both the slices and the total. Sums of 60, 40
    // and -20 give 60 % and 40 % of 100, whereas the table on the summary page divides by the net
    // 80.
    Money total;
    for (const Money &s : sums)
        if (s > Money())
            total += s;
    QImage img(1400, 900, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 10, 1400, 60), Qt::AlignCenter, tr(QStringLiteral("Positive income distribution")));
    f.setPixelSize(24);
    f.setBold(false);
    p.setFont(f);
    const QRectF pie(350, 130, 700, 700);
    if (total > Money()) {
        // Qt measures pie angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // so 90 x 16 starts at the top and a full turn is 5760.
        double start = 90 * 16;
        for (int k = 0; k < 5; ++k) {
            if (sums[k] <= Money())
                continue;
            const double share = sums[k].toDouble() / total.toDouble();
            // A quarter share spans 0.25 x 360 x 16 = 1440.
            const double span = share * 360 * 16;
            p.setBrush(kCategoryColours[k]);
            p.setPen(QPen(Qt::darkGray, 1));
            // The start is cut down to a whole unit and the span rounded up, so neighbouring
            // slices meet without a gap. start itself stays a double, which keeps the rounding
            // from adding up over the slices.
            p.drawPie(pie, int(start), int(std::ceil(span)));
            // The middle of the slice in radians, for placing its caption. A first slice of a
            // quarter runs from 1440 to 2880, so its middle is at 2160 / 16 = 135 degrees, at the
            // upper left.
            const double mid = (start + span / 2) / 16 * M_PI / 180;
            // The sine is subtracted because y grows downwards in an image. The distances of 430
            // and 400 lie outside the pie's radius of 350.
            const QPointF at(pie.center().x() + std::cos(mid) * 430, pie.center().y() - std::sin(mid) * 400);
            // The category name is joined outside the numbered template, so a percent sign in a
            // translation cannot be taken for a placeholder.
            const QString caption =
                (k == 0 ? tr(QStringLiteral("AnalyticCategoryOther"))
                        : tr(QStringLiteral("AnalyticCategory%1").arg(k))) +
                QStringLiteral("\n%1 (%2%)").arg(sums[k].toDouble(), 0, 'f', 2).arg(share * 100, 0, 'f', 2);
            p.setPen(Qt::black);
            // Captions stay inside the picture whatever the slice's angle.
            const QPointF c(std::clamp(at.x(), 160.0, 1240.0), std::clamp(at.y(), 100.0, 860.0));
            p.drawText(QRectF(c.x() - 150, c.y() - 30, 300, 60), Qt::AlignCenter, caption);
            start += span;
        }
    } else {
        // With no positive amount there is nothing to divide by, so an empty outline takes the
        // place of the slices.
        p.setPen(QPen(Qt::lightGray, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(pie);
    }
    return img;
}

// Draws one bar per project, with its royalties summed over the five categories, above a legend
// with one row per project.
QImage projectBarChart(const StatementData &data)
{
    const int n = int(data.categories.size());
    QImage img(1360, 990, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Space kept below the plot for the legend, at 25 per project. With 4 projects it is 165, so
    // the plot is 990 - 165 - 40 = 785 high. The plot shrinks as projects are added, down to a
    // minimum of 100.
    const int below = 25 * n + 25 + 40;
    const QRect plot(120, 20, 1220, std::max(100, 990 - below - 40));
    // Filled in the order of the categories, so one index serves for the value, the project's name
    // and its legend row.
    std::vector<double> values;
    double maxV = 0;
    for (const StatementCategoryRow &r : data.categories) {
        Money s;
        for (const Money &m : r.montant)
            s += m;
        values.push_back(s.toDouble());
        maxV = std::max(maxV, s.toDouble());
    }
    // With no project, or none above zero, the scale becomes 0 to 1 so that the bar heights are
    // not divided by zero.
    if (maxV <= 0)
        maxV = 1;
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor(0xDD, 0xDD, 0xDD));
    // Six lines, from zero at the bottom to the highest value at the top, each labelled with its
    // fifth of the maximum.
    for (int g = 0; g <= 5; ++g) {
        const int y = plot.bottom() - plot.height() * g / 5;
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(0, y - 10, plot.left() - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(maxV * g / 5, 'f', 0));
        // The label needed a black pen, so the grey one is put back for the next line.
        p.setPen(QColor(0xDD, 0xDD, 0xDD));
    }
    // The plot is shared evenly: with 4 projects a slot is 1220 / 4 = 305 wide. With no project
    // the loop below does not run, and the test avoids dividing by zero here.
    const double slot = n > 0 ? double(plot.width()) / n : 0;
    // Uses the same 25 per row as the space reserved above. With 4 projects the legend starts at
    // 990 - 125 - 20 = 845.
    const int legendTop = 990 - (25 * n + 25) - 20;
    for (int i = 0; i < n; ++i) {
        // Seeded by the project's name: the same project keeps its colour from one statement to the next.
        QRandomGenerator gen(qHash(data.categories[size_t(i)].projet));
        // Hue may take any value on the circle, while saturation stays between 150 and 229 and
        // brightness is fixed at 200, so the colours differ mainly by hue and none is close to
        // white.
        const QColor colour = QColor::fromHsv(int(gen.bounded(360)), 150 + int(gen.bounded(80)), 200);
        // A negative or zero total gives a bar without height, but its caption still shows the
        // real figure.
        const double h = values[size_t(i)] > 0 ? plot.height() * values[size_t(i)] / maxV : 0;
        // The bar takes the middle 70 % of its slot, leaving 15 % free on either side. In a slot
        // of 305 it is 213.5 wide and starts 45.75 in.
        const QRectF bar(plot.left() + slot * i + slot * 0.15, plot.bottom() - h, slot * 0.7, h);
        p.fillRect(bar, colour);
        p.setPen(Qt::black);
        p.drawText(QRectF(bar.left() - 20, bar.top() - 20, bar.width() + 40, 18), Qt::AlignCenter,
                   QString::number(values[size_t(i)], 'f', 2));
        // The legend uses a larger font than the captions, so the size is set back to 14 at the
        // end of the loop for the next bar.
        f.setPixelSize(16);
        p.setFont(f);
        p.fillRect(QRect(10, legendTop + 25 * i, 20, 20), colour);
        p.drawText(QRect(40, legendTop + 25 * i, 1300, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   data.categories[size_t(i)].projet);
        f.setPixelSize(14);
        p.setFont(f);
    }
    return img;
}

} // namespace zelmo::royaltystatements
