// The synthesis workbook of a real run of "Label Un", read back by
// python3-openpyxl.
#include "royaltystatements/exports/ExportBeneficiarySynthesis.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/WorkbookReadBack.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// An Excel number format in four parts split by semicolons, for positive, negative, zero and text
// values. The raw literal keeps its quotes and spaces as they are, since the tests compare the
// whole string.
const QString kAccounting = QStringLiteral(R"(_(* #,##0.00 "€"_);_(-* #,##0.00 "€";_(* "-"?? "€"_);_(@_))");

// Runs the calculation in SetUp; a test then exports, reads the workbook back and stores its sheet
// in the member that cell, text and number look into. Until sheet is filled, these see no cells.
class SynthesisWorkbook : public test::LabelUnTest
{
protected:
    void SetUp() override
    {
        test::LabelUnTest::SetUp();
        if (!conn)
            return;
        conn->exec(QStringLiteral("SELECT set_config('myvars.idcalculation', '7', false)"));
        conn->exec(
            QStringLiteral("SELECT processdecomptesNew('{1,2}', '{}', false, '1900-01-01', '2024-03-31')"));
    }
    // A missing key gives an empty object and not an error, so an absent cell reads as empty text
    // or as 0.
    QJsonObject cell(const char *name) const
    {
        return sheet[QStringLiteral("cells")].toObject()[QString::fromLatin1(name)].toObject();
    }
    QString text(const char *name) const { return cell(name)[QStringLiteral("v")].toVariant().toString(); }
    // For a formula, v holds its text and cached its stored result, so formula cells are read
    // through cached and the others through v.
    double number(const char *name) const
    {
        const QJsonObject c = cell(name);
        return c[c[QStringLiteral("t")].toString() == QLatin1String("f") ? QStringLiteral("cached")
                                                                         : QStringLiteral("v")]
            .toDouble();
    }
    double sql(const QString &query) { return conn->selectValue(query).toDouble(); }

    QTemporaryDir startup;
    test::RecordingInteraction interaction;
    QJsonObject sheet;
};

} // namespace

TEST_F(SynthesisWorkbook, RowsSubtotalsFormatsAndToast)
{
    // A second payee called "A" on contract 3, and a previous balance tied
    // with the one already closed on 2023-12-31 (as an older database may
    // still hold, its unique index left out).
    conn->execScript(QStringLiteral(
        "DROP INDEX benefcontrats_cloture_key;"
        "INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (3, 'A');"
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (3, 3, 25, 100);"
        "INSERT INTO benefcontrats (idbeneficiaire, idcontrat, solde, datecloture) VALUES (1, 1, 5, "
        "'2023-12-31');"
        "UPDATE config SET prefixbackup = 'zel/mo';"));
    // The slash in the prefix zel/mo would split the path, so it comes out as an underscore in the
    // file name.
    const QString file = ExportBeneficiarySynthesis(*conn, 7, startup.path(), interaction);
    EXPECT_EQ(file, QDir(startup.path()).filePath(QStringLiteral("zel_mo_Synthèse bénéficiaires.xlsx")));
    ASSERT_EQ(interaction.toasts.size(), 1u);
    EXPECT_EQ(interaction.toasts[0].title, QStringLiteral("État de synthèse"));
    EXPECT_EQ(interaction.toasts[0].text, QStringLiteral("Export effectué vers ") + file);

    const QJsonArray sheets = test::readWorkbookBack(file)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    sheet = sheets[0].toObject();
    EXPECT_EQ(sheet[QStringLiteral("name")].toString(), QStringLiteral("Bénéficiaires"));
    EXPECT_EQ(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    EXPECT_EQ(text("A1"), QStringLiteral("Société"));
    EXPECT_EQ(text("K1"), QStringLiteral("Part bénéf."));
    EXPECT_EQ(text("S1"), QStringLiteral("Total à payer"));
    EXPECT_TRUE(cell("S1")[QStringLiteral("bold")].toBool());
    const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
    EXPECT_FALSE(widths.contains(QStringLiteral("P")));
    EXPECT_GT(widths[QStringLiteral("F")].toDouble(), widths[QStringLiteral("A")].toDouble());

    // Payee 1 ("A"): contracts C1, C2, C3 (artist A), rows 2-4, subtotal 5;
    // payee 3 ("A" too) apart: row 6, subtotal 7; then B: rows 8-9, subtotal 10.
    EXPECT_EQ(text("E2"), QStringLiteral("A"));
    EXPECT_EQ(text("F2"), QStringLiteral("C1"));
    EXPECT_EQ(number("D2"), 1);
    EXPECT_EQ(text("B2"), QString());
    EXPECT_NEAR(number("H2"), sql(QStringLiteral("SELECT arrondis(brut) FROM tmpctr WHERE idcontrat = 1")),
                1e-9);
    // retours is written with the opposite sign, so that the row total in O can simply add its
    // three parts.
    EXPECT_NEAR(number("I2"),
                -sql(QStringLiteral("SELECT arrondis(retours) FROM tmpctr WHERE idcontrat = 1")), 1e-9);
    // The share is stored as a fraction and only shown as a percentage: 0.5 appears as 50.00 %.
    EXPECT_EQ(cell("K2")[QStringLiteral("fmt")].toString(), QStringLiteral(R"(0.00" "%)"));
    EXPECT_DOUBLE_EQ(number("K2"), 0.5);
    EXPECT_EQ(text("L2"), QStringLiteral("=ROUND(H2*K2,2)"));
    EXPECT_EQ(text("M2"), QStringLiteral("=ROUND(I2*K2,2)"));
    EXPECT_EQ(text("N2"), QStringLiteral("=ROUND(J2*K2,2)"));
    EXPECT_EQ(text("O2"), QStringLiteral("=L2+M2+N2"));
    // The stored result must agree with the formula. At a share of 0.5, multiplying by 50 and
    // dividing by 100 rounds half of H2 to cents: 7.25 gives 362.5, then 363, then 3.63.
    EXPECT_NEAR(number("L2"), std::round(number("H2") * 50) / 100, 1e-9);
    for (const char *c : {"L2", "P2", "S2"})
        EXPECT_EQ(cell(c)[QStringLiteral("fmt")].toString(), kAccounting) << c;
    EXPECT_EQ(cell("H2")[QStringLiteral("fmt")].toString(), QStringLiteral("General"));
    // The row inserted above adds 5 to a balance of -200; taking just one of the two would give 5
    // or -200.
    EXPECT_NEAR(number("Q2"), -195, 1e-9); // the two balances of 2023-12-31, summed
    EXPECT_EQ(text("F4"), QStringLiteral("C3"));

    EXPECT_EQ(text("A5"), QStringLiteral("Label Un"));
    EXPECT_EQ(text("B5"), QStringLiteral("A"));
    EXPECT_TRUE(cell("B5")[QStringLiteral("bold")].toBool());
    EXPECT_EQ(text("O5"), QStringLiteral("=SUM(O2:O4)"));
    EXPECT_EQ(text("S5"), QStringLiteral("=SUM(S2:S4)"));
    EXPECT_EQ(cell("S5")[QStringLiteral("fmt")].toString(), kAccounting);
    // Only the sum of R and S is compared with the payee's balance in tmpbenef, so the check does
    // not depend on how the amount is split between the two columns.
    const double payeeOne =
        sql(QStringLiteral("SELECT sum(nsolde) FROM tmpbenef WHERE idbeneficiaire = 1 AND idsoc = 1"));
    EXPECT_NEAR(number("R5") + number("S5"), payeeOne, 1e-6);

    EXPECT_EQ(number("D6"), 3);
    EXPECT_DOUBLE_EQ(number("K6"), 0.25);
    EXPECT_EQ(number("S6"), 0);
    // A payee with one contract still gets a subtotal row, whose range starts and ends on the same
    // cell.
    EXPECT_EQ(text("O7"), QStringLiteral("=SUM(O6:O6)"));
    EXPECT_EQ(text("E8"), QStringLiteral("B"));
    EXPECT_EQ(text("E9"), QStringLiteral("B"));
    EXPECT_EQ(text("H8"), text("H2")); // the contract's figures on each payee's row
    EXPECT_EQ(text("O10"), QStringLiteral("=SUM(O8:O9)"));
    EXPECT_NEAR(number("Q8"), 40, 1e-9);
    EXPECT_TRUE(cell("A11").isEmpty());
    // Just the subtotal rows 5, 7 and 10 are added below; with the contract rows as well, amounts
    // would count twice.
    const double all = sql(QStringLiteral("SELECT sum(nsolde) FROM tmpbenef"));
    EXPECT_NEAR(number("R5") + number("S5") + number("R7") + number("S7") + number("R10") + number("S10"),
                all, 1e-6);
}

TEST_F(SynthesisWorkbook, EmptyPrefixAndNoRowsGiveTheHeadingsOnly)
{
    // A null prefix leaves just the underscore at the front of the name, and emptying tmpctr
    // leaves the export no contract rows.
    conn->execScript(QStringLiteral("UPDATE config SET prefixbackup = NULL; DELETE FROM tmpctr;"));
    const QString file = ExportBeneficiarySynthesis(*conn, 7, startup.path(), interaction);
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("_Synthèse bénéficiaires.xlsx"));
    const QJsonArray sheets = test::readWorkbookBack(file)[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 1);
    // The 19 cells are the headings A1 to S1.
    EXPECT_EQ(sheets[0].toObject()[QStringLiteral("cells")].toObject().size(), 19);
}

// The payee's parts are what the sheet's ROUND computes once it recalculates:
// a tie goes away from zero (0.10 at 25 % is 0.03, -0.10 is -0.03), a third
// of a share is taken as the sheet holds it; the row's total is their exact sum.
TEST_F(SynthesisWorkbook, PayeePartsRoundAsTheSheetDoes)
{
    // tmpctr is changed after SetUp has run the calculation, so these figures are the ones
    // exported. Payee 3 gets 25/100 of contract 3 and payee 4 gets 1/3.
    conn->execScript(QStringLiteral(
        "INSERT INTO beneficiaires (idbeneficiaire, nom) VALUES (3, 'Y'), (4, 'Z');"
        "INSERT INTO liencontratbenef (idcontrat, idbeneficiaire, proratan, proratad) VALUES (3, 3, 25, 100),"
        " (3, 4, 1, 3);"
        "UPDATE tmpctr SET brut = 0.10, retours = 0.10, ppr = 100.01 WHERE idcontrat = 3;"));
    const QString file = ExportBeneficiarySynthesis(*conn, 7, startup.path(), interaction);
    sheet = test::readWorkbookBack(file)[QStringLiteral("sheets")].toArray()[0].toObject();
    // Finds the first row whose D cell holds the payee's id. An absent cell reads as 0, which
    // matches neither id used here. The result is 0 when none of rows 2 to 39 fits, which the
    // ASSERT_GT checks below catch.
    const auto rowOfPayee = [&](int id) {
        for (int r = 2; r < 40; ++r) {
            // The temporary QByteArray lives until the end of the full expression, so the pointer
            // from constData stays valid during the call.
            if (number(QStringLiteral("D%1").arg(r).toLatin1().constData()) == id)
                return r;
        }
        return 0;
    };
    const auto at = [&](char column, int row) {
        return number(QStringLiteral("%1%2").arg(QLatin1Char(column)).arg(row).toLatin1().constData());
    };
    const int quarter = rowOfPayee(3), third = rowOfPayee(4);
    ASSERT_GT(quarter, 0);
    ASSERT_GT(third, 0);
    EXPECT_DOUBLE_EQ(at('K', quarter), 0.25);
    EXPECT_DOUBLE_EQ(at('L', quarter), 0.03);
    EXPECT_DOUBLE_EQ(at('M', quarter), -0.03);
    // 100.01 * 0.25 is 25.0025, rounded to 25.00. In the total the parts 0.03 and -0.03 cancel
    // out.
    EXPECT_DOUBLE_EQ(at('N', quarter), 25.0);
    EXPECT_DOUBLE_EQ(at('O', quarter), 25.0);
    EXPECT_NEAR(at('K', third), 1.0 / 3, 1e-12);
    EXPECT_DOUBLE_EQ(at('L', third), 0.03);
    EXPECT_DOUBLE_EQ(at('M', third), -0.03);
    // 100.01 / 3 is about 33.3367, which rounds to 33.34.
    EXPECT_DOUBLE_EQ(at('N', third), 33.34);
    EXPECT_DOUBLE_EQ(at('O', third), 33.34);
    // Payee 4 has a single contract row, so the subtotal is on the very next one.
    EXPECT_DOUBLE_EQ(at('O', third + 1), 33.34); // the payee's subtotal
}
