// Every definition shipped in resources/Filters imports the statement of its
// layout (tests/fixtures/import/shipped_*, whose golden records the import
// engine's tests check) into ventes with the expected lines and total; all
// together they fill every column the sales record binds.

#include "SalesImportTestSupport.h"

#include "importengine/run/SalesRecordDeclaration.h"
#include "salesimports/SalesImportBatch.h"

#include <QSettings>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;

namespace
{

// Cases are found by folder name, so a new shipped_ folder joins the test with no change here. The
// entries are bare names in name order; the caller adds the import/ prefix again to build each
// path.
QStringList shippedCases()
{
    return QDir(zelmo::test::fixturePath(QStringLiteral("import")))
        .entryList({QStringLiteral("shipped_*")}, QDir::Dirs, QDir::Name);
}

} // namespace

// One database serves the whole loop, so ventes gathers the rows of all cases. The column check at
// the end depends on this: a column may be filled by a single definition.
TEST(ShippedDefinitions, ImportTheirLayoutIntoVentes)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QStringList cases = shippedCases();
    // A wrong fixture path would give an empty list, and the loop would then pass without
    // importing anything. The minimum count turns that into a failure.
    ASSERT_GE(cases.size(), 6);
    QStringList definitions;
    for (const QString &name : cases) {
        const QDir dir(zelmo::test::fixturePath(QStringLiteral("import/") + name));
        // case.ini holds both the input (definition, files) and the expected result (lines,
        // amount). QSettings splits a comma-separated value into a list and reads a single name as
        // a list of one, so files needs no special case.
        QSettings ini(dir.filePath(QStringLiteral("case.ini")), QSettings::IniFormat);
        SalesImportBatchSettings s;
        s.iddistributeur = t.distributor;
        s.definitionFile = zelmo::test::resourcePath(ini.value(QStringLiteral("definition")).toString());
        s.saleDate = QDate(2024, 3, 31);
        for (const QString &f : ini.value(QStringLiteral("files")).toStringList())
            s.files << dir.filePath(f.trimmed());
        QStringList log;
        std::vector<CreatedSalesImport> created;
        // An import that throws is reported with its log and the loop goes on, so one run shows
        // the state of all definitions. Rows missing from a failed case can make the column check
        // below fail as well.
        try {
            created = RunSalesImportBatch(t.db.connection, s, &log);
        } catch (const std::exception &e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.what() << "\n" << log.join('\n').toStdString();
            continue;
        }
        // This has to stop the test, since the lines below read created[0], which does not exist
        // in an empty vector.
        ASSERT_EQ(created.size(), 1u) << name.toStdString();
        EXPECT_EQ(created[0].lines, ini.value(QStringLiteral("lines")).toInt()) << name.toStdString();
        // Amounts are doubles, so the total is compared within a tenth of a cent and not for
        // equality.
        EXPECT_NEAR(created[0].amount, ini.value(QStringLiteral("amount")).toDouble(), 0.001)
            << name.toStdString();
        // Definitions are listed by a name that fits the imports' subtype.
        const QString definition = definitionName(s.definitionFile);
        // The names of earlier cases are kept in definitions, so two cases that resolve to the
        // same name fail here. The query below then shows that the name reached the subtype column
        // whole, not cut.
        EXPECT_LE(definition.size(), 30) << definition.toStdString();
        EXPECT_FALSE(definitions.contains(definition));
        definitions << definition;
        EXPECT_EQ(
            t.text("SELECT subtype FROM imports WHERE idimport = " + QString::number(created[0].idimport)),
            definition);
    }

    // ISRC and UPC arrive upper-cased, without hyphens or blanks.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE isrc !~ '^[A-Z0-9]*$' OR upc !~ '^[A-Z0-9]*$'"), 0);
    // Fields with a null column are not stored in ventes and are skipped. The column name is
    // joined into the SQL text because an identifier cannot be a bound parameter.
    for (const importengine::SalesFieldSpec &f : importengine::salesFieldSpecs()) {
        if (!f.column)
            continue;
        const QString column = QString::fromLatin1(f.column);
        EXPECT_GT(t.number("SELECT COUNT(*) FROM ventes WHERE " + column + " IS NOT NULL"), 0)
            << "no shipped definition fills " << f.column;
    }
}

namespace
{

// The function returns void because gtest's ASSERT macros need it. A failed open leaves only this
// helper, and the calling test goes on. QFile's destructor flushes and closes, so the file is
// complete on return.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes each 16-bit unit with its low byte first, after the mark FF FE that announces this order:
// "I" (U+0049) becomes 49 00 and a tab 09 00. Characters beyond 16 bits are already two units in a
// QString and need no extra step.
QByteArray utf16WithBom(const QString &text)
{
    QByteArray out("\xff\xfe", 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

} // namespace

// Every shipped definition leaves the total and subtotal lines of its
// layout out of the sales: each statement stores its one sale only.
TEST(ShippedDefinitions, TotalLinesAreNoSales)
{
    // Each statement has one sale of 3.60 and three total lines that repeat its figures. If one of
    // them were taken for a sale, the import would report 2 lines and 7.20; with all three, 4
    // lines and 14.40.
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    // The last label starts with a blank, so the total lines must be recognised in spite of
    // leading blanks.
    const QString tab =
        QStringLiteral("ISRC\tTrack\tArtist\tAlbum\tAlbum "
                       "artist\tUPC\tCountry\tQuantity\tRevenue\tCurrency\tPeriod\tCustomer\t"
                       "Sync\tAd supported\r\n"
                       "FRQEL2400001\tT\tA\tAl\tA\t3700000000011\tFR\t1\t3.60\tEUR\t2024-01\tC\tN\tN\r\n"
                       "Subtotal\t\t\t\t\t\t\t1\t3.60\t\t\t\t\t\r\n"
                       "Total\t\t\t\t\t\t\t1\t3.60\t\t\t\t\t\r\n"
                       " Grand Total\t\t\t\t\t\t\t1\t3.60\t\t\t\t\t\r\n");
    writeBytes(t.path("tab.txt"), utf16WithBom(tab));
    // Here the amounts have a decimal comma, and the last label is quoted and written with a small
    // t, unlike the "Grand Total" of the tab-separated file.
    writeBytes(t.path("digital.csv"),
               "Reporting Date;Sale Month;Store;Artist;Title;ISRC;UPC;Quantity;Team Percentage;Song/Album;"
               "Country of Sale;Songwriter Royalties Withheld;Earnings (EUR)\n"
               "2024-06-05;2024-05;Spotify;Komarvi;Shadow;FRT212450521;096799548892;4;100;Song;CA;0;3,60\n"
               "Subtotal;;;;;;;4;;;;;3,60\n"
               "Total;;;;;;;4;;;;;3,60\n"
               "\"Grand total\";;;;;;;4;;;;;3,60\n");
    writeWorkbook(t.path("channels.xlsx"),
                  {{"Streaming",
                    {{"ISRC", "UPC", "Title", "Artist", "Country", "Quantity", "Amount"},
                     {"FRQEL2400002", "3700000000028", "Aube", "Ines", "BE", 500.0, 3.6},
                     {"Subtotal", "", "", "", "", 500.0, 3.6},
                     {"Total", "", "", "", "", 500.0, 3.6},
                     {"Grand Total", "", "", "", "", 500.0, 3.6}}}});
    // The column names stand on the third row, below a title and an empty row, so the header has
    // to be searched for.
    writeWorkbook(t.path("metadata.xlsx"),
                  {{"Royalties",
                    {{"Sales report"},
                     {},
                     {"Sales Period", "Territory", "Product Code", "Catalog Number", "Track Id", "ISRC",
                      "Track Title", "Artist", "Units", "Unit Price", "Net Revenue", "Currency"},
                     {"2024-01-31", "DE", "3700000000011", "QEL001", "T-1", "FRQEL2400003", "See", "K", 10.0,
                      0.36, 3.6, "EUR"},
                     {"Subtotal", "", "", "", "", "", "", "", 10.0, "", 3.6, ""},
                     {"Total", "", "", "", "", "", "", "", 10.0, "", 3.6, ""},
                     {"Grand total", "", "", "", "", "", "", "", 10.0, "", 3.6, ""}}}});
    const struct {
        const char *definition;
        const char *file;
    } cases[] = {
        {"Filters/tab-utf16le.zelmosalesfilter", "tab.txt"},
        {"Filters/digital-statement-csv.zelmosalesfilter", "digital.csv"},
        {"Filters/xlsx-sheet-per-channel.zelmosalesfilter", "channels.xlsx"},
        {"Filters/xlsx-metadata-header.zelmosalesfilter", "metadata.xlsx"},
    };
    for (const auto &c : cases) {
        // Adds the definition's path to any failure in this round, since the checks below do not
        // name it.
        SCOPED_TRACE(c.definition);
        SalesImportBatchSettings s;
        s.iddistributeur = t.distributor;
        s.definitionFile = zelmo::test::resourcePath(QString::fromLatin1(c.definition));
        s.saleDate = QDate(2024, 3, 31);
        s.files << t.path(QString::fromLatin1(c.file));
        QStringList log;
        try {
            const std::vector<CreatedSalesImport> created = RunSalesImportBatch(t.db.connection, s, &log);
            ASSERT_EQ(created.size(), 1u);
            // Lines counts stored sales, not units: the four files sell 1, 4, 500 and 10 units,
            // yet each must give 1.
            EXPECT_EQ(created[0].lines, 1);
            EXPECT_NEAR(created[0].amount, 3.6, 0.001);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what() << "\n" << log.join('\n').toStdString();
        }
    }
}
