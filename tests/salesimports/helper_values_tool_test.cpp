// Values that go through a definition's helpers, imported by the command
// line under the C locale and then under a French one: each statement
// stores exactly the values its file holds, or is refused (exit 1, each
// error with its file and line, `ventes` and `imports` as they were).

#include "SalesImportToolSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace zelmo::salesimports::test;

namespace
{

// Numbers a helper makes, one helper per column.
const QByteArray kHelperNumbersDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Nombres par les aides" type="csv" engine="fileread.utf8" delim="$59" maxheader="5"/>
  <lookups>
    <lookup name="Montants" valuetype="float">
      <entry key="a" value="999.5"/>
      <entry key="b" value="1000"/>
      <entry key="c" value="1500,25"/>
      <entry key="d" value="1234567.5"/>
    </lookup>
    <lookup name="Quantites" valuetype="integer">
      <entry key="a" value="999"/>
      <entry key="b" value="1000"/>
      <entry key="c" value="1500"/>
      <entry key="d" value="1234567"/>
    </lookup>
  </lookups>
  <zones>
    <zone name="Ventes" level="sales" col="A" ghregex="^ISRC$">
      <field name="isrc" col="A"/>
      <field name="currency" col="0" forcedvalue="EUR"/>
      <field name="amount" col="B" ghregex="^Montant$" saveif="^\d+(\.\d+)?$"/>
      <field name="uprice" col="C" ghregex="^Calc$"><helper type="eval" when="afterread"/></field>
      <field name="drm" col="D" ghregex="^Dim$">
        <helper type="regexeval" when="afterread" find="^([\d.]+) EUR$" replace="$1"/>
      </field>
      <field name="ratepaid" col="E" ghregex="^Cle$"><helper type="lookup" when="afterread" lookup="Montants"/></field>
      <field name="units" col="E" ghregex="^Cle$"><helper type="lookup" when="afterread" lookup="Quantites"/></field>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";

// Amounts looked up in the statement's own rate lines by a numeric key.
const QByteArray kTableLookupDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Montants par table" type="csv" engine="fileread.utf8" delim="$59" maxheader="5"/>
  <zones>
    <zone name="Taux" level="none" type="table" col="A" isactivecol="A" isactiveregex="^TAUX$">
      <field name="cle" type="str" col="B"/>
      <field name="valeur" type="str" col="C"/>
      <newrec><condition type="always"/></newrec>
    </zone>
    <zone name="Ventes" level="sales" col="A" ghregex="^ISRC$" isactivecol="A" isactiveregex="!^TAUX$">
      <field name="isrc" col="A"/>
      <field name="currency" col="0" forcedvalue="EUR"/>
      <field name="units" col="B" ghregex="^Qte$"/>
      <field name="amount" col="C" ghregex="^Cle$">
        <helper type="tablelookup" when="afterread" table="Taux" key="cle" value="valeur"/>
      </field>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";

// Codes, quantities and dates read through a helper (so as text).
const QByteArray kTrimmedDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Valeurs nettoyees" type="csv" engine="fileread.utf8" delim="$59" maxheader="5"/>
  <zones>
    <zone name="Ventes" level="sales" col="A" ghregex="^EAN$">
      <field name="upc" col="A"><helper type="trim" when="afterread"/></field>
      <field name="tors" col="0" forcedvalue="S"/>
      <field name="currency" col="0" forcedvalue="EUR"/>
      <field name="units" col="B" ghregex="^Qte$"><helper type="trim" when="afterread"/></field>
      <field name="amount" col="C" ghregex="^Montant$"/>
      <field name="saledate" col="D" ghregex="^Date$"><helper type="trim" when="afterread"/></field>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";

// Sales whose ISRC must look like one: the total row is dropped.
const QByteArray kAcceptIfDefinition = R"(<?xml version="1.0" encoding="UTF-8"?>
<importdefinition>
  <filter name="Ventes et total" type="csv" engine="fileread.utf8" delim="$59" maxheader="5"/>
  <zones>
    <zone name="Ventes" level="sales" col="A" ghregex="^ISRC$">
      <field name="isrc" col="A" acceptif="^[A-Z]{2}[A-Z0-9]{3}\d{7}$"/>
      <field name="currency" col="0" forcedvalue="EUR"/>
      <field name="units" col="B" ghregex="^Qte$"/>
      <field name="amount" col="C" ghregex="^Montant$"/>
      <field name="saledate" col="D" ghregex="^Date$"/>
      <newrec><condition type="always"/></newrec>
    </zone>
  </zones>
</importdefinition>
)";

// One statement to import and its expected outcome. Either stored or errors is filled, and a
// non-empty errors list is what makes the test expect a refusal. cases() fills the members by
// position, so their order here must match the order there.
struct Case {
    const char *name;
    QByteArray definition;
    QString file;    // in the fixture's folder
    QByteArray text; // the file's bytes; empty: a workbook written from `sheet`
    std::vector<std::vector<Cell>> sheet;
    // A column the definition does not fill is NULL and shows as nothing between two bars, as in
    // 1|1999|||||2024-06-30.
    QStringList stored; // qte|montant|ppd|drm|ratepaid|upc|datevente of each line; empty when refused
    QStringList errors; // stderr, one a line, after "<file>: "
};

// The numbers lie on both sides of 1000 and some have fractions, so a thousands separator or a
// decimal comma taken from the locale would show in the stored text. In row c of the first case,
// 1500,25 is stored as 1500.25, 1000*1.5+0.25 is computed to the same value, the regex strips "
// EUR", and key c gives 1500.25 from the float lookup but 1500 from the integer one. The date
// 2024-06-30 comes from the command line, as that definition reads none.
std::vector<Case> cases()
{
    return {
        {"eval, regexeval, float and integer lookups, saveif",
         kHelperNumbersDefinition,
         "numbers.csv",
         "ISRC;Montant;Calc;Dim;Cle\n"
         "FRAAA2400101;999.5;999.5;999.5 EUR;a\n"
         "FRAAA2400102;1000;1000;1000 EUR;b\n"
         "FRAAA2400103;1500,25;1000*1.5+0.25;1500.25 EUR;c\n"
         "FRAAA2400104;1234567.5;1234567.5;1234567.5 EUR;d\n",
         {},
         {"999|999.5|999.5|999.5|999.5||2024-06-30", "1000|1000|1000|1000|1000||2024-06-30",
          "1500|1500.25|1500.25|1500.25|1500.25||2024-06-30",
          "1234567|1234567.5|1234567.5|1234567.5|1234567.5||2024-06-30"},
         {}},
        {"tablelookup on a numeric key",
         kTableLookupDefinition,
         "table.csv",
         "ISRC;Qte;Cle\n"
         "TAUX;999.5;1999\n"
         "TAUX;1000;2000\n"
         "TAUX;1500.25;3000.5\n"
         "TAUX;1234567.5;2469135\n"
         "FRAAA2400201;1;999.5\n"
         "FRAAA2400202;1;1000\n"
         "FRAAA2400203;1;1500,25\n"
         "FRAAA2400204;1;1234567.5\n",
         {},
         {"1|1999|||||2024-06-30", "1|2000|||||2024-06-30", "1|3000.5|||||2024-06-30",
          "1|2469135|||||2024-06-30"},
         {}},
        {"round quantities and an EAN from a workbook through trim",
         kTrimmedDefinition,
         "round.xlsx",
         {},
         {{"EAN", "Qte", "Montant", "Date"},
          {3760120000000.0, 100000.0, 1.5, "2024-01-15"},
          {3760120000000.0, 1000000.0, 2.0, "2024-01-16"}},
         {"100000|1.5||||3760120000000|2024-01-15", "1000000|2||||3760120000000|2024-01-16"},
         {}},
        {"unreadable and impossible dates behind a helper",
         kTrimmedDefinition,
         "dates.csv",
         "EAN;Qte;Montant;Date\n"
         "3760120000001;1;1;5/1/2024\n"
         "3760120000002;1;1;15/01/24\n"
         "3760120000003;1;1;15 janv. 2024\n"
         "3760120000004;1;1;20231303\n"
         "3760120000005;1;1;2024-01-15\n",
         {},
         {},
         {"Ligne 2, champ saledate : \"5/1/2024\" n'est pas une valeur valide",
          "Ligne 3, champ saledate : \"15/01/24\" n'est pas une valeur valide",
          "Ligne 4, champ saledate : \"15 janv. 2024\" n'est pas une valeur valide",
          "Ligne 5, champ saledate : '20231303' n'est pas une date correcte"}},
        {"a total row dropped by acceptif",
         kAcceptIfDefinition,
         "total.csv",
         "ISRC;Qte;Montant;Date\n"
         "FRAAA2400301;1;10;2024-01-15\n"
         "FRAAA2400302;2;20;2024-01-16\n"
         ";3;30;Total\n",
         {},
         {"1|10|||||2024-01-15", "2|20|||||2024-01-16"},
         {}},
    };
}

} // namespace

// Runs every case once per locale through the command line tool. The cases of one locale share a
// database, so sales rows pile up from case to case: a refusal is checked against a snapshot taken
// just before the run, and a success by reading only the rows of its own import.
TEST(SalesImportTool, StoresHelperValuesExactlyUnderEveryLocale)
{
    ZELMO_REQUIRE_PG();
    for (const QString &locale : {QStringLiteral("C.UTF-8"), QStringLiteral("fr_FR.UTF-8")}) {
        // Created inside the locale loop, so the second locale starts without the rows the first
        // one stored.
        SalesImportFixture t;
        const QString id = QString::number(t.distributor);
        int n = 0;
        for (const Case &c : cases()) {
            // Adds the locale and case name to any failure below, since the same checks run for
            // each combination.
            SCOPED_TRACE(locale.toStdString() + ": " + c.name);
            // The counter gives each case its own definition file, definition1 to definition5, in
            // the shared folder.
            const QString definition = t.path(QStringLiteral("definition%1.zelmosalesfilter").arg(++n));
            writeText(definition, c.definition);
            const QString file = t.path(c.file);
            // An empty text means the case is given as cells, so they are written to a workbook
            // with a single sheet. A case must fill one or the other.
            if (c.text.isEmpty())
                writeWorkbook(file, {{"Ventes", c.sheet}});
            else
                writeText(file, c.text);
            // Must be taken after the earlier cases and right before the run, because their rows
            // are already in the tables.
            const QString before = salesTables(t);
            // The --date value becomes the sale date of lines whose definition has no date field;
            // lines with a date of their own keep it. Only the locale is changed from the default
            // run options.
            const ToolRun run = runTool(
                t, {"--distributor", id, "--definition", definition, "--date", "2024-06-30", file}, {.locale = locale});
            if (!c.errors.isEmpty()) {
                QStringList expected;
                for (const QString &e : c.errors)
                    expected << file + QStringLiteral(": ") + e;
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.out.isEmpty());
                // The whole of stderr is compared, so a missing, extra or reordered error fails
                // the test, as does a file path that is not in front of each line.
                EXPECT_EQ(run.err.split(QLatin1Char('\n')), expected);
                EXPECT_EQ(salesTables(t), before);
                // A refused run prints nothing on standard output, so there is no import id to
                // read and the checks below do not apply.
                continue;
            }
            // These two assertions end the test on failure, because the next step reads the first
            // output line and would fail without it.
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            ASSERT_EQ(run.out.size(), 1);
            // A missing idimport would give 0 here; the query would then be expected to find no
            // rows and the comparison would fail.
            const int import =
                QJsonDocument::fromJson(run.out[0].toUtf8()).object().value("idimport").toInt();
            // The server itself turns the values into text, so the locale of the test process
            // plays no part. Ordering by idvente puts the lines in the order they were inserted,
            // which the expected lists follow. Only %1 is replaced by arg(); the %s marks are left
            // for the SQL format function, which prints NULL as an empty string.
            const QString stored = t.text(
                QStringLiteral("SELECT string_agg(format('%s|%s|%s|%s|%s|%s|%s', qte, montant, ppd, drm, "
                               "ratepaid, upc, datevente), E'\\n' ORDER BY idvente) FROM ventes "
                               "WHERE idimport = %1")
                    .arg(import));
            // Splitting into lines and comparing complete lists checks the number of sales as well
            // as their values, so a total row that slipped through would be noticed.
            EXPECT_EQ(stored.split(QLatin1Char('\n')), c.stored);
        }
    }
}
