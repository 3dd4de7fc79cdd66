// The demo label (tests/fixtures/demo) on the road a user takes after
// scripts/run.sh: the first quarter of 2024 calculated as the statement
// wizard starts it, a statement printed, every payee closed, then the second
// quarter calculated from the balances the closing carried.
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/Castings.h"
#include "royaltystatements/closing/CloseBeneficiaryAccounts.h"
#include "royaltystatements/report/ReportPdfExport.h"
#include "royaltystatements/statement/ProduceStatement.h"

#include "tests/royaltystatements/support/PdfReadBack.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QDate>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// The closing is being told which payees are closed together, so that it
// refuses to close one payee of a shared contract alone; the road runs on
// either form of the call.
template <typename Connection>
constexpr bool closingNamesItsCompanions = requires(Connection &c, const QList<int> &together,
                                                    const ClosingLog &log)
{
    CloseBeneficiaryAccounts(c, 0, 0, 0, PaymentChoice::ByThreshold, together, log);
};

template <typename Connection>
bool closePayee(Connection &c, int idCalculation, int idbenef, int idsoc, const QList<int> &together,
                const ClosingLog &log)
{
    if constexpr (closingNamesItsCompanions<Connection>)
        return CloseBeneficiaryAccounts(c, idCalculation, idbenef, idsoc, PaymentChoice::ByThreshold,
                                        together, log);
    else
        return CloseBeneficiaryAccounts(c, idCalculation, idbenef, idsoc, PaymentChoice::ByThreshold, log);
}

class DemoQuarter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZELMO_REQUIRE_PG();
        scratch = std::make_unique<test::SchemaConnection>();
        ASSERT_EQ(test::loadDemo(scratch->database.conninfo()), "");
        conn = &scratch->connection;
    }
    QString value(const QString &sql) { return conn->selectValue(sql).toString(); }
    // What the wizard does for "Calculer les décomptes depuis la dernière
    // clôture" with every payee ticked: a `calculations` row, the castings
    // rebuilt, then the server's calculation. Returns the run's number.
    int calculate(const QString &periodEnd)
    {
        const int id = conn->selectValue(QStringLiteral("INSERT INTO calculations (username, params)"
                                                        " VALUES ('demo', 'test') RETURNING idcalculation"))
                           .toInt();
        conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', :id, false)"),
                   {{QStringLiteral("id"), QString::number(id)}});
        QueryHelpers helpers(*conn);
        RecalculCastings(helpers);
        conn->exec(QStringLiteral("SELECT processdecomptesNew(:payees, '{}', false, '1900-01-01', :d1)"),
                   {{QStringLiteral("payees"),
                     value(QStringLiteral("SELECT array_agg(idbeneficiaire ORDER BY idbeneficiaire)::text"
                                          " FROM beneficiaires"))},
                    {QStringLiteral("d1"), periodEnd}});
        return id;
    }
    QString errors()
    {
        return value(
            QStringLiteral("SELECT coalesce(string_agg(typ || ' ' || coalesce(idcontrat, 0) || ' ' || msg,"
                           " '|' ORDER BY idcontrat, msg), '') FROM tmperrors"));
    }

    std::unique_ptr<test::SchemaConnection> scratch;
    db::Connection *conn = nullptr;
};

} // namespace

TEST_F(DemoQuarter, TheCatalogueIsWhatANewcomerExpects)
{
    // Track lengths are fractions of a day: "Premier souffle" lasts 3:42.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(to_char(minutage * interval '1 day', 'FMMI:SS'), ' '"
                                   " ORDER BY idtitre) FROM titres")),
              QStringLiteral("3:42 4:05 3:18 2:55 3:30 4:48 3:51 5:12"));
    // The castings are those the rebuild makes: rebuilding changes nothing and
    // every release is cast at 100 % in all.
    const QString castings = QStringLiteral("SELECT string_agg(concat_ws(' ', idcontrat, idsupport, "
                                            "round(proratan::numeric, 6), proratad, nbtitres),"
                                            " '|' ORDER BY idsupport, idcontrat) FROM castings");
    const QString before = value(castings);
    QueryHelpers helpers(*conn);
    RecalculCastings(helpers);
    EXPECT_EQ(value(castings), before);
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT string_agg(DISTINCT round(t::numeric, 6)::text, ' ') FROM"
                  " (SELECT sum(proratan / proratad * 100) AS t FROM castings GROUP BY idsupport) x")),
              QStringLiteral("100.000000"));
    // The compilation: three contracts, one title of three each.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(c.idcontrat || ':' || c.nbtitres, ' ' ORDER BY c.idcontrat)"
                             " FROM castings c JOIN supports s USING (idsupport) WHERE s.iscompil")),
        QStringLiteral("1:1 2:1 3:1"));
    // The band's contract is shared by two payees.
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(idbeneficiaire || ' ' || proratan || '/' || proratad, ', '"
                             " ORDER BY idbeneficiaire) FROM liencontratbenef WHERE idcontrat = 2")),
        QStringLiteral("2 1/2, 3 1/2"));
    // Every sale of the two quarters is matched to a release or a title
    // through its code.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ventes")), QStringLiteral("290"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ventes v LEFT JOIN codes c ON c.idcode = v.idcode"
                                   " WHERE v.datevente NOT BETWEEN '2024-01-01' AND '2024-06-30'"
                                   " OR NOT (v.tors = 'S' AND c.idsupport = v.idsupport OR v.tors = 'T' AND "
                                   "c.idtitre = v.idtitre)")),
              QStringLiteral("0"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT string_agg(DISTINCT date_trunc('quarter', datevente)::date::text, ' ')"
                             " FROM ventes")),
        QStringLiteral("2024-01-01 2024-04-01"));
    // The statement e-mails have a body in both languages.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM societes WHERE smtptemplatefr LIKE 'Bonjour,%'"
                                   " AND smtptemplateen LIKE 'Hello,%'")),
              QStringLiteral("2"));
}

TEST_F(DemoQuarter, FirstQuarterCalculatesPrintsClosesAndTheSecondCarriesTheBalances)
{
    const int q1 = calculate(QStringLiteral("2024-03-31"));
    // The demo's one deliberate error: the LP sold in Belgium, which the
    // band's France-only physical channel does not rule.
    EXPECT_EQ(errors(), QStringLiteral(
                            "CTR 2 Contrat GRATTEURS-2022 : 1 lignes de ventes (117.60) sans canal de vente, "
                            "comptées 0"));
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(idcontrat::text, ' ' ORDER BY idcontrat) FROM tmpctr")),
              QStringLiteral("1 2 3 4 5"));
    // Each of the compilation's three contracts takes a third of its sales.
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(DISTINCT v.idcontrat || ' ' || v.prorata, '|')"
                                   " FROM tmpven v JOIN ventes s ON s.idvente = v.id WHERE s.idsupport = 7")),
              QStringLiteral("1 33.3333/100|2 33.3333/100|3 33.3333/100"));
    // The shared contract's royalties are split to the cent between its payees.
    EXPECT_EQ(value(QStringLiteral("SELECT (sum(benefshare) = arrondis(max(droits)) AND count(*) = 2)::text"
                                   " FROM tmpbenef WHERE idcontrat = 2")),
              QStringLiteral("true"));

    // A statement, printed: its summary splits the royalties by project.
    QTemporaryDir dir;
    StatementOptions options;
    options.exportFolder = dir.path();
    options.subtitle = QStringLiteral("1er trimestre 2024");
    options.subtitleEn = QStringLiteral("First quarter 2024");
    options.mode = QStringLiteral("Détaillé");
    options.showSummary = true;
    options.idCalculation = q1;
    options.periodStart = QDate(2024, 1, 1);
    options.periodEnd = QDate(2024, 3, 31);
    StatementRow camille;
    camille.idsociete = 1;
    camille.idbeneficiaire = 1;
    const QString pdf = dir.filePath(QStringLiteral("camille.pdf"));
    report::writeReportPdf(PrepareStatement(*conn, options, camille).document, pdf);
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Qel Musique, les débuts"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Premier souffle")));
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(DISTINCT td.idcategorieanalytique) FROM tmpven v"
                             " JOIN typesdistributeurs td USING (idtypedistributeur) WHERE v.idcontrat = 1")),
        QStringLiteral("3"));

    // Every payee closed with its company; the band's two payees together.
    if constexpr (closingNamesItsCompanions<db::Connection>) {
        QStringList refused;
        EXPECT_FALSE(closePayee(*conn, q1, 2, 1, {2}, [&refused](const QString &line) { refused << line; }));
        EXPECT_EQ(
            value(QStringLiteral("SELECT count(*) FROM benefcontrats WHERE datecloture = '2024-03-31'")),
            QStringLiteral("0"));
    }
    ASSERT_EQ(value(QStringLiteral("SELECT count(*) FROM tmpbenef")), QStringLiteral("6"));
    QStringList log;
    const db::ResultSet rows =
        conn->exec(QStringLiteral("SELECT DISTINCT idsoc, idbeneficiaire FROM tmpbenef ORDER BY 1, 2"));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const int soc = rows.value(i, 0).toInt();
        QList<int> together;
        for (int j = 0; j < rows.rowCount(); ++j)
            if (rows.value(j, 0).toInt() == soc)
                together << rows.value(j, 1).toInt();
        EXPECT_TRUE(closePayee(*conn, q1, rows.value(i, 1).toInt(), soc, together,
                               [&log](const QString &line) { log << line; }))
            << log.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(DISTINCT coalesce(datedernierecloture::text, '-'), ' ')"
                                   " FROM contrats WHERE isactive")),
              QStringLiteral("2024-03-31"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM benefcontrats WHERE datecloture = '2024-03-31'")),
              QStringLiteral("6"));

    // The second quarter starts where the first was closed, from its balances.
    calculate(QStringLiteral("2024-06-30"));
    EXPECT_EQ(errors(), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT string_agg(DISTINCT datedebutdecompte::text, ' ') FROM tmpctr")),
              QStringLiteral("2024-04-01"));
    const db::ResultSet q2 = conn->exec(QStringLiteral(
        "SELECT b.idbeneficiaire, b.idcontrat, b.soldepre, c.solde, b.benefshare FROM tmpbenef b"
        " LEFT JOIN benefcontrats c ON c.idbeneficiaire = b.idbeneficiaire AND c.idcontrat = b.idcontrat"
        " AND c.datecloture = '2024-03-31' ORDER BY 1, 2"));
    ASSERT_EQ(q2.rowCount(), 6);
    for (int i = 0; i < q2.rowCount(); ++i) {
        SCOPED_TRACE(QStringLiteral("payee %1, contract %2").arg(q2.text(i, 0), q2.text(i, 1)).toStdString());
        EXPECT_FALSE(q2.isNull(i, 3));
        EXPECT_DOUBLE_EQ(q2.value(i, 2).toDouble(), q2.value(i, 3).toDouble());
        EXPECT_GT(q2.value(i, 4).toDouble(), 0.0) << "the second quarter has royalties of its own";
    }
    // Paid at or above the company's threshold; carried below it (Ada Okafor's
    // 8.59 under the foreign threshold of 100) or when negative (the band's
    // advance, of which Pierre Martin's half of the royalties is paid apart).
    EXPECT_EQ(value(QStringLiteral(
                  "SELECT string_agg(idbeneficiaire || ':' || idcontrat || ':' || solde, ' '"
                  " ORDER BY idbeneficiaire) FROM benefcontrats WHERE datecloture = '2024-03-31'")),
              QStringLiteral("1:1:0 2:2:-1125.37 3:2:0 4:3:0 5:4:0 6:5:8.59"));
}
