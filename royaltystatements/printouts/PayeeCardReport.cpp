#include "royaltystatements/printouts/PayeeCardReport.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/Money.h"
#include "appcore/db/Query.h"
#include "royaltystatements/report/ReportLayout.h"
#include "royaltystatements/statement/StatementFunctions.h"

#include <QDate>

namespace zelmo::royaltystatements
{

using namespace report;

namespace
{

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
const QColor kGrey(0xF3, 0xF3, 0xF3);
const ReportFont kPlain{};
const ReportFont kBold{ReportFace::Narrow, 8, true};
const ReportFont kName{ReportFace::Narrow, 11, true};

Money money(const Variant &v)
{
    return Money::fromDouble(v.isNull() ? 0.0 : v.toDouble()).value_or(Money());
}

QString rate(const Variant &v)
{
    return formatRateCell(money(v));
}

QString amount(const Variant &v)
{
    return formatNumberCell(money(v)) + QStringLiteral(" €");
}

QString date(const Variant &v, const QString &pattern)
{
    return v.isNull() ? QString() : datetime::toDateTime(v.toDateTime()).toString(pattern);
}

db::ResultSet select(db::Connection &c, const QString &sql, const QString &name, int key)
{
    db::Query q(c);
    q.setSql(sql);
    q.bind(name, key);
    q.open();
    return q.result();
}

// A row of cells of the given widths.
ReportBand cells(const std::vector<double> &widths, const QStringList &texts, const ReportFont &font,
                 const QColor &fill = QColor(), double x0 = 0, std::vector<Qt::Alignment> align = {})
{
    ReportBand b;
    double x = x0;
    for (size_t i = 0; i < widths.size(); ++i) {
        b.text(QRectF(x, 0, widths[i], 4.5), texts.value(int(i)), font, i < align.size() ? align[i] : kLeft,
               fill.isValid(), fill);
        x += widths[i];
    }
    b.height = 4.5;
    return b;
}

ReportBand heading(const QString &text, double width = 190)
{
    ReportBand b;
    b.text(QRectF(0, 1, width, 5), text, kBold, kLeft, true, kGrey);
    b.height = 7;
    return b;
}

void payeeBlock(ReportLayout &layout, db::Connection &c, const db::ResultSet &benef, int id)
{
    const auto v = [&](const char *name) { return benef.value(0, QString::fromLatin1(name)); };
    const auto t = [&](const char *name) { return v(name).toString(); };
    ReportBand b;
    double y = 0;
    b.text(QRectF(0, y, 95, 6), t("nom"), kName);
    y += 6;
    for (const char *adr : {"adr1", "adr2", "adr3", "adr4", "adr5"}) {
        b.text(QRectF(0, y, 95, 4.5), t(adr), kPlain);
        y += 4.5;
    }
    b.text(QRectF(0, y, 20, 4.5), QStringLiteral("Prorata : "), kPlain);
    b.text(QRectF(20, y, 75, 4.5), t("proratan") + QStringLiteral(" / ") + t("proratad"), kBold);
    y += 5;
    const struct {
        const char *field;
        const char *label;
    } boxes[] = {{"issociete", "Est une société"},
                 {"calctva", "Calculer TVA"},
                 {"calcchargessociales", "Calculer cotisations sociales"},
                 {"isetranger", "Réside à l'étranger"}};
    for (const auto &box : boxes) {
        b.checkBox(QRectF(0, y + 0.5, 3.5, 3.5), v(box.field).toBool());
        b.text(QRectF(5, y, 90, 4.5), QString::fromUtf8(box.label), kPlain);
        y += 4.5;
    }
    const struct {
        const char *label;
        QString value;
    } lines[] = {{"Retenue à la source", t("prelevementsource")},
                 {"N° sécurité sociale", t("numsecu")},
                 {"N° comptable", t("numerocomptable")},
                 {"EMail : ", t("email")}};
    for (const auto &line : lines) {
        b.text(QRectF(0, y, 35, 4.5), QString::fromUtf8(line.label), kPlain);
        b.text(QRectF(35, y, 60, 4.5), line.value, kBold);
        y += 4.5;
    }
    // The balances, to the right of the address.
    double ry = 0;
    b.text(QRectF(100, ry, 90, 5), QStringLiteral("Solde(s)"), kBold, kLeft, true, kGrey);
    ry += 5;
    const db::ResultSet soldes =
        select(c,
               QStringLiteral(
                   "SELECT k.numero, bc.solde FROM benefcontrats bc LEFT JOIN contrats k ON k.idcontrat = "
                   "bc.idcontrat WHERE bc.idbeneficiaire = :id ORDER BY bc.datecloture, bc.idsoldebenef"),
               QStringLiteral("id"), id);
    for (int r = 0; r < soldes.rowCount(); ++r) {
        b.text(QRectF(100, ry, 50, 4.5), soldes.text(r, 0), kPlain);
        b.text(QRectF(150, ry, 40, 4.5), amount(soldes.value(r, 1)), kPlain, kRight);
        ry += 4.5;
    }
    b.height = std::max(y, ry) + 3;
    layout.place(b);

    layout.place(heading(QStringLiteral("Mouvements financiers")));
    const std::vector<double> widths{20, 20, 80, 35, 35};
    const std::vector<Qt::Alignment> align{kLeft, kLeft, kLeft, kRight, kLeft};
    layout.place(cells(widths,
                       {QStringLiteral("Opération"), QStringLiteral("Décompte"), QStringLiteral("Libellé"),
                        QStringLiteral("Montant"), QStringLiteral("Contrat")},
                       kBold, QColor(), 0, align));
    const db::ResultSet mvts = select(
        c,
        QStringLiteral("SELECT m.dateope, m.dateetat, m.libelle, m.montant, k.numero FROM mvtsfin m "
                       "LEFT JOIN contrats k ON k.idcontrat = m.idcontrat WHERE m.idbeneficiaire = :id "
                       "ORDER BY m.dateope, m.idmvtfin"),
        QStringLiteral("id"), id);
    for (int r = 0; r < mvts.rowCount(); ++r)
        layout.place(cells(widths,
                           {date(mvts.value(r, 0), QStringLiteral("dd-MM-yy")),
                            date(mvts.value(r, 1), QStringLiteral("dd-MM-yy")), mvts.text(r, 2),
                            amount(mvts.value(r, 3)), mvts.text(r, 4)},
                           kPlain, QColor(), 0, align));
}

void campaigns(ReportLayout &layout, const db::ResultSet &k)
{
    layout.place(heading(QStringLiteral("Campagnes publicitaires")));
    const std::vector<double> widths{70, 30, 90};
    layout.place(cells(
        widths,
        {QStringLiteral("Montant de la campagne"), QStringLiteral("Abattement"), QStringLiteral("Limites")},
        kBold));
    const auto v = [&](int tier, const char *suffix) {
        return k.value(0, QStringLiteral("cp%1%2").arg(tier).arg(QString::fromLatin1(suffix)));
    };
    for (int tier = 1; tier <= 4; ++tier) {
        const bool none = money(v(tier, "montantmin")) == Money();
        QString range, limits;
        if (!none) {
            range = formatNumberCell(money(v(tier, "montantmin"))) + QStringLiteral(" € à ") +
                    formatNumberCell(money(v(tier, "montantmax"))) + QStringLiteral(" €");
            limits = QStringLiteral("Qté ") + v(tier, "maxqte").toString() + QStringLiteral("  ou  ") +
                     v(tier, "maxabatpct").toString() + QStringLiteral("%  ") +
                     (v(tier, "maxabatpt").toBool() ? QStringLiteral("Prix tarif")
                                                    : QStringLiteral("Prix facturé"));
        }
        layout.place(cells(widths, {range, rate(v(tier, "abatpct")), limits}, kPlain));
    }
}

void tierTables(ReportLayout &layout, db::Connection &c, int idcontrat)
{
    const db::ResultSet p = select(
        c, QStringLiteral("SELECT * FROM paliers WHERE idcontrat = :id ORDER BY isdefault DESC, idpalier"),
        QStringLiteral("id"), idcontrat);
    for (int first = 0; first < p.rowCount(); first += 3) {
        ReportBand b;
        for (int i = 0; i < 3 && first + i < p.rowCount(); ++i) {
            const int r = first + i;
            const double x = i * 63.0;
            b.text(QRectF(x, 0, 60, 4.5), p.value(r, QStringLiteral("name")).toString(), kBold, kLeft, true,
                   kGrey);
            b.text(QRectF(x, 4.5, 10, 4.5), QStringLiteral("N°"), kBold);
            b.text(QRectF(x + 10, 4.5, 25, 4.5), QStringLiteral("Taux"), kBold, kRight);
            b.text(QRectF(x + 35, 4.5, 25, 4.5), QStringLiteral("Limite"), kBold, kRight);
            for (int n = 1; n <= 10; ++n) {
                const double y = 4.5 + n * 4.2;
                const Money qpp = money(p.value(r, QStringLiteral("qpp%1").arg(n)));
                b.text(QRectF(x, y, 10, 4.2), QString::number(n), kPlain);
                b.text(QRectF(x + 10, y, 25, 4.2),
                       n == 1 ? formatRateCell(qpp) : blankWhenZero(qpp, formatRateCell), kPlain, kRight);
                if (n <= 9) {
                    const qint64 qte = p.value(r, QStringLiteral("qtep%1").arg(n)).toInt64();
                    b.text(QRectF(x + 35, y, 25, 4.2), qte == 0 ? QString() : formatQuantityCell(qte), kPlain,
                           kRight);
                }
            }
        }
        b.height = 4.5 + 11 * 4.2 + 2;
        layout.place(b);
    }
}

void channels(ReportLayout &layout, db::Connection &c, int idcontrat)
{
    layout.place(heading(QStringLiteral("Canaux de vente")));
    // Six texts, seven check boxes, then the PPD range, across the 190 mm of the page.
    const std::vector<double> widths{21, 19, 17, 21, 25, 14, 7, 7, 7, 7, 7, 7, 7, 24};
    constexpr int kFirstBox = 6;
    constexpr int kBoxes = 7;
    const QStringList heads{QStringLiteral("Libellé"),   QStringLiteral("Distributeur"),
                            QStringLiteral("Pays"),      QStringLiteral("Type distributeur"),
                            QStringLiteral("Base prix"), QStringLiteral("Coeff."),
                            QStringLiteral("BPal"),      QStringLiteral("FPal"),
                            QStringLiteral("Rés"),       QStringLiteral("Pub"),
                            QStringLiteral("Sup"),       QStringLiteral("Tit"),
                            QStringLiteral("Str"),       QStringLiteral("Taux PPD")};
    std::vector<Qt::Alignment> headAlign(widths.size(), kLeft);
    for (int i = kFirstBox; i < kFirstBox + kBoxes; ++i)
        headAlign[size_t(i)] = Qt::AlignCenter;
    headAlign.back() = kRight;
    layout.place(cells(widths, heads, kBold, QColor(), 0, headAlign));
    const db::ResultSet ch = select(
        c,
        QStringLiteral(
            "SELECT cv.libelle, d.nom AS nomdistrib, "
            "coalesce(p.pays, g.nom || ' (Groupe)') AS nompays, td.libelle AS typedistrib, "
            "coalesce(bp.libelle, '???') AS nombaseprix, cv.coeff, cv.beneficierpaliers, cv.franchirpaliers, "
            "cv.gererreserves, cv.gerercpubs, cv.gerersupports, cv.gerertitres, cv.gererstream, "
            "coalesce(cv.tauxppdmini, 0) AS tauxppdmini, cv.tauxppdmaxi, "
            "coalesce(pa.name, (SELECT x.name FROM paliers x WHERE x.idcontrat = cv.idcontrat AND "
            "x.isdefault "
            "ORDER BY x.idpalier LIMIT 1)) AS nompalier "
            "FROM canauxvente cv LEFT JOIN pays p ON p.idpays = cv.idpays "
            "LEFT JOIN groupesdepays g ON p.idpays IS NULL AND g.idgroupedepays = cv.idpays "
            "LEFT JOIN typesdistributeurs td ON td.idtypedistributeur = cv.idtypedistributeur "
            "LEFT JOIN baseprix bp ON bp.idbaseprix = cv.idbaseprix "
            "LEFT JOIN paliers pa ON pa.idpalier = cv.idpalier "
            "LEFT JOIN distributeurs d ON d.iddistributeur = cv.iddistributeur "
            "WHERE cv.idcontrat = :id "
            "ORDER BY cv.iddistributeur NULLS FIRST, 3, 4, coalesce(cv.tauxppdmini, 0), cv.idcanalvente"),
        QStringLiteral("id"), idcontrat);
    // The columns by name, looked up once: the boxes follow their headings.
    const auto column = [&ch](const char *name) { return ch.requireColumn(QLatin1String(name)); };
    const int cLibelle = column("libelle"), cNomdistrib = column("nomdistrib"), cNompays = column("nompays"),
              cTypedistrib = column("typedistrib"), cNombaseprix = column("nombaseprix"),
              cCoeff = column("coeff"), cTauxppdmini = column("tauxppdmini"),
              cTauxppdmaxi = column("tauxppdmaxi");
    const int boxColumns[kBoxes] = {
        column("beneficierpaliers"), column("franchirpaliers"), column("gererreserves"), column("gerercpubs"),
        column("gerersupports"),     column("gerertitres"),     column("gererstream")};
    for (int r = 0; r < ch.rowCount(); ++r) {
        ReportBand b = cells(std::vector<double>(widths.begin(), widths.begin() + kFirstBox),
                             {ch.text(r, cLibelle), ch.text(r, cNomdistrib), ch.text(r, cNompays),
                              ch.text(r, cTypedistrib), ch.text(r, cNombaseprix), rate(ch.value(r, cCoeff))},
                             kPlain);
        // Each box centred under its own heading.
        double x = 0;
        for (int i = 0; i < kFirstBox; ++i)
            x += widths[size_t(i)];
        for (int box = kFirstBox; box < kFirstBox + kBoxes; ++box) {
            const double w = widths[size_t(box)];
            b.checkBox(QRectF(x + (w - 3.5) / 2, 0.5, 3.5, 3.5),
                       ch.value(r, boxColumns[box - kFirstBox]).toBool());
            x += w;
        }
        b.text(QRectF(x, 0, widths.back(), 4.5),
               rate(ch.value(r, cTauxppdmini)) + QStringLiteral(" - ") + rate(ch.value(r, cTauxppdmaxi)),
               kPlain, kRight);
        layout.place(b);
    }
}

void contractPage(ReportLayout &layout, db::Connection &c, const db::ResultSet &k, int r)
{
    const auto v = [&](const char *name) { return k.value(r, QString::fromLatin1(name)); };
    const int idcontrat = v("idcontrat").toInt();
    ReportBand top;
    top.line(QPointF(0, 0.5), QPointF(190, 0.5), 0.4);
    top.checkBox(QRectF(0, 2.5, 3.5, 3.5), v("isactive").toBool());
    top.text(QRectF(5, 2, 15, 4.5), QStringLiteral("Actif"), kPlain);
    top.text(QRectF(25, 2, 20, 4.5), QStringLiteral("Contrat : "), kPlain);
    top.text(QRectF(45, 2, 50, 4.5), v("numero").toString(), kBold);
    top.text(QRectF(100, 2, 15, 4.5), QStringLiteral("Date : "), kPlain);
    top.text(QRectF(115, 2, 30, 4.5), date(v("datedebut"), QStringLiteral("dd-MM-yyyy")), kBold);
    top.text(QRectF(0, 7, 20, 4.5), QStringLiteral("Nature : "), kPlain);
    top.text(QRectF(20, 7, 60, 4.5), v("naturecontrat").toString(), kBold);
    top.text(QRectF(100, 7, 40, 4.5), QStringLiteral("Cross collatéralisation"), kPlain);
    top.text(QRectF(140, 7, 8, 4.5), v("lettrage").toString(), kBold, Qt::AlignCenter, true);
    top.text(QRectF(0, 12, 20, 4.5), QStringLiteral("Territoire : "), kPlain);
    top.text(QRectF(20, 12, 60, 4.5), v("territoire").toString(), kBold);
    top.text(QRectF(100, 12, 25, 4.5), QStringLiteral("Fin revers. : "), kPlain);
    top.text(QRectF(125, 12, 30, 4.5), date(v("datefinreversements"), QStringLiteral("dd-MM-yyyy")), kBold);
    top.text(QRectF(0, 17, 20, 4.5), QStringLiteral("Mémo :"), kPlain);
    top.wrappedText(QRectF(20, 17, 170, 9), v("notes").toString(), kPlain);
    top.height = 28;
    layout.place(top);

    // Terms and reserves side by side.
    ReportBand terms;
    terms.text(QRectF(0, 0, 92, 5), QStringLiteral("Décomptes"), kBold, kLeft, true, kGrey);
    terms.text(QRectF(98, 0, 92, 5), QStringLiteral("Réserves pour retour"), kBold, kLeft, true, kGrey);
    const struct {
        const char *label;
        const char *field;
        bool blankAtZero;
    } left[] = {{"Base de redevance", "baseredevance", false},
                {"Abattement supp courts", "abatsupcourts", false},
                {"Abattement compilations", "abatcompil", false},
                {"Quote part synchro", "qpsynchro", false},
                {"Cotisation SDRM FR", "tauxcotisationsdrmfr", true},
                {"Cotisation SDRM Etr", "tauxcotisationsdrmetr", true}},
      right[] = {{"Supports longs", "pctretours", false},
                 {"Supports courts", "pctretourssupcourts", false},
                 {"Taux mini", "tauxmini", false}};
    double y = 5.5;
    for (const auto &l : left) {
        const Money m = money(v(l.field));
        terms.text(QRectF(0, y, 60, 4.5), QString::fromUtf8(l.label), kPlain);
        terms.text(QRectF(60, y, 32, 4.5),
                   l.blankAtZero ? blankWhenZero(m, formatRateCell) : formatRateCell(m), kBold, kRight);
        y += 4.5;
    }
    y = 5.5;
    for (const auto &l : right) {
        terms.text(QRectF(98, y, 60, 4.5), QString::fromUtf8(l.label), kPlain);
        terms.text(QRectF(158, y, 32, 4.5), formatRateCell(money(v(l.field))), kBold, kRight);
        y += 4.5;
    }
    terms.height = 5.5 + 6 * 4.5 + 3;
    layout.place(terms);

    campaigns(layout, select(c, QStringLiteral("SELECT * FROM contrats WHERE idcontrat = :id"),
                             QStringLiteral("id"), idcontrat));
    layout.place(heading(QStringLiteral("Paliers")));
    tierTables(layout, c, idcontrat);
    channels(layout, c, idcontrat);

    layout.place(heading(QStringLiteral("Abattements par catégories de supports")));
    const db::ResultSet abat = select(
        c,
        QStringLiteral(
            "SELECT cs.libelle, l.abattement FROM lienscontratscategories l LEFT JOIN categoriessupports cs "
            "ON cs.id_categoriesupport = l.idcategoriesupport WHERE l.idcontrat = :id ORDER BY l.id"),
        QStringLiteral("id"), idcontrat);
    for (int a = 0; a < abat.rowCount(); ++a)
        layout.place(
            cells({80, 30}, {abat.text(a, 0), rate(abat.value(a, 1))}, kPlain, QColor(), 0, {kLeft, kRight}));

    // Titles and releases side by side, their headings repeated on each page.
    const db::ResultSet titles =
        select(c,
               QStringLiteral(
                   "SELECT t.nom, tc.ratio FROM titrecontrat tc LEFT JOIN titres t ON t.idtitre = tc.idtitre "
                   "WHERE tc.idcontrat = :id ORDER BY t.nom, tc.idtitre"),
               QStringLiteral("id"), idcontrat);
    const db::ResultSet releases =
        select(c,
               QStringLiteral("SELECT s.ref, s.nom, ca.proratan, ca.proratad, ca.nbtitres FROM castings ca "
                              "LEFT JOIN supports s ON s.idsupport = ca.idsupport WHERE ca.idcontrat = :id "
                              "ORDER BY s.nom, ca.idsupport"),
               QStringLiteral("id"), idcontrat);
    const auto sideHeads = [] {
        ReportBand b;
        b.text(QRectF(0, 1, 70, 5), QStringLiteral("Titres rattachés au contrat"), kBold, kLeft, true, kGrey);
        b.text(QRectF(75, 1, 115, 5), QStringLiteral("Supports rattachés au contrat"), kBold, kLeft, true,
               kGrey);
        b.height = 7;
        return b;
    };
    layout.place(sideHeads());
    const int rows = std::max(titles.rowCount(), releases.rowCount());
    for (int i = 0; i < rows; ++i) {
        if (layout.remainingHeight() < 4.5 + 8) {
            layout.newPage();
            layout.place(sideHeads());
        }
        ReportBand b;
        if (i < titles.rowCount()) {
            b.text(QRectF(0, 0, 50, 4.2), titles.text(i, 0), kPlain);
            b.text(QRectF(50, 0, 20, 4.2), rate(titles.value(i, 1)), kPlain, kRight);
        }
        if (i < releases.rowCount()) {
            b.text(QRectF(75, 0, 30, 4.2), releases.text(i, 0), kPlain);
            b.text(QRectF(105, 0, 55, 4.2), releases.text(i, 1), kPlain);
            b.text(QRectF(160, 0, 30, 4.2),
                   formatNumberCell(money(releases.value(i, 2))) + QStringLiteral(" / ") +
                       formatNumberCell(money(releases.value(i, 3))),
                   kPlain, kRight);
        }
        b.height = 4.2;
        layout.place(b);
    }
}

} // namespace

ReportDocument BuildPayeeCardReport(db::Connection &c, int idbeneficiaire, const QDateTime &printedAt)
{
    const db::ResultSet benef =
        select(c, QStringLiteral("SELECT * FROM beneficiaires WHERE idbeneficiaire = :id"),
               QStringLiteral("id"), idbeneficiaire);
    ReportLayout layout;
    if (benef.rowCount() == 0) {
        layout.beginSection(QPageLayout::Portrait);
        return layout.finish();
    }
    const QString name = benef.value(0, QStringLiteral("nom")).toString();
    const QString when = printedAt.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ") +
                         printedAt.time().toString(QStringLiteral("HH:mm"));
    layout.beginSection(QPageLayout::Portrait, {}, [name, when] {
        ReportBand b;
        b.text(QRectF(0, 2, 35, 5), QStringLiteral("Fiche de synthèse pour "), kPlain);
        b.text(QRectF(35, 2, 60, 5), name, kBold);
        b.text(QRectF(95, 2, 60, 5), QStringLiteral(" - Imprimée le ") + when, kPlain);
        b.text(QRectF(155, 2, 35, 5), QStringLiteral("Page [PAGE] / [PAGES]"), kPlain, kRight);
        b.height = 7;
        return b;
    });
    payeeBlock(layout, c, benef, idbeneficiaire);

    const db::ResultSet contracts =
        select(c,
               QStringLiteral("SELECT k.*, n.libelle AS naturecontrat FROM liencontratbenef l "
                              "JOIN contrats k ON k.idcontrat = l.idcontrat "
                              "LEFT JOIN naturescontrats n ON n.idnaturecontrat = k.idnaturecontrat "
                              "WHERE l.idbeneficiaire = :id ORDER BY k.datedebut, k.idcontrat"),
               QStringLiteral("id"), idbeneficiaire);
    for (int r = 0; r < contracts.rowCount(); ++r) {
        layout.newPage();
        layout.addOutline(0, contracts.value(r, QStringLiteral("numero")).toString());
        contractPage(layout, c, contracts, r);
    }
    ReportDocument doc = layout.finish();
    doc.title = QStringLiteral("Fiche de synthèse pour ") + name;
    return doc;
}

} // namespace zelmo::royaltystatements
