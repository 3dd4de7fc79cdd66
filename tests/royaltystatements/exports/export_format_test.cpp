// Listing and reading ".fed" export formats.
#include "royaltystatements/exports/ExportFormat.h"

#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::royaltystatements;

namespace
{

// Replaces the file if it exists, so a loop can reuse one name. The file is closed on return,
// which puts the bytes on disk before the code under test reads them.
void write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Wraps a body in the XML declaration and root element. Files that must lack the declaration or
// use another encoding are written out in full instead.
QByteArray fed(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>" + body + "</root>\n";
}

} // namespace

// Files 3, 4 and 6 are passed over because they have no XML declaration, no format name or another
// extension. File 5 is cut short and has to be reported.
TEST(ExportFormats, ListedByNameCaseInsensitivelySkippingWhatIsNoFormat)
{
    QTemporaryDir dir;
    test::RecordingInteraction interaction;
    write(dir, QStringLiteral("1.fed"), fed(R"(<format name=" b "/>)"));
    write(dir, QStringLiteral("2.fed"), fed(R"(<format name="A"/>)"));
    write(dir, QStringLiteral("3.fed"), "<root><format name=\"no declaration\"/></root>");
    write(dir, QStringLiteral("4.fed"), fed(R"(<format type="xls"/>)"));
    write(dir, QStringLiteral("5.fed"), "<?xml version=\"1.0\"?>\n<root><format name=\"broken\">");
    write(dir, QStringLiteral("6.xml"), fed(R"(<format name="other extension"/>)"));
    // A Windows-1252 file, as older formats were saved.
    write(dir, QStringLiteral("7.fed"),
          "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<root><format name=\"R\xE9sum\xE9\"/></root>");

    const QList<ExportFormatItem> items = LoadExportFormats(dir.path(), interaction);
    ASSERT_EQ(items.size(), 3);
    // The order ignores case: sorted by character code, "b" would come after "Résumé". The name of
    // the first file also loses the spaces around it.
    EXPECT_EQ(items[0].name, QStringLiteral("A"));
    EXPECT_EQ(items[0].file, QStringLiteral("2.fed"));
    EXPECT_EQ(items[1].name, QStringLiteral("b"));
    EXPECT_EQ(items[2].name, QStringLiteral("Résumé"));
    // The one message is about the broken file; those that are merely no format are skipped in
    // silence. What follows the bracket is left unchecked.
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].startsWith(QStringLiteral("Problème à la lecture de 5.fed (")))
        << interaction.messages[0].toStdString();
}

TEST(ExportFormats, ReadsTheFieldsAndTheDelimiter)
{
    QTemporaryDir dir;
    test::RecordingInteraction interaction;
    write(dir, QStringLiteral("f.fed"),
          fed(R"(<format name="F" type="xlsx" summary="1"/><summary tabname="Sum %nombenef%"/>
                 <statement filename="%nombenef%" tabname="%nomcontrat%">
                   <field name="TAUX" pos="3" header="Taux très long pour un en-tête de colonne" header_en="Rate"
                          format="0.00%" dototal="1" width="12"/>
                   <field name="qte" pos="x"/><field name="unknown" pos="4"/><field pos="5"/>
                 </statement>)"));
    ExportFormat format;
    ASSERT_TRUE(ParseExportFormat(dir.path(), QStringLiteral("f.fed"), format, interaction));
    // A position that is no number, an unknown field and a field without a name are all tolerated
    // without a message.
    EXPECT_TRUE(interaction.messages.isEmpty());
    // Written as "xlsx" in the file, but read back as "xls".
    EXPECT_EQ(format.type, QStringLiteral("xls"));
    EXPECT_TRUE(format.summary);
    EXPECT_EQ(format.summaryTabName, QStringLiteral("Sum %nombenef%"));
    EXPECT_EQ(format.statementTabName, QStringLiteral("%nomcontrat%"));
    // The file says TAUX; the slot is found under its lower-case name.
    const ExportFieldSlot *taux = format.slot(QStringLiteral("taux"));
    EXPECT_EQ(taux->column, 3);
    EXPECT_EQ(taux->type, 'f');
    // Headers are cut after 30 characters, which drops " de colonne".
    EXPECT_EQ(taux->header, QStringLiteral("Taux très long pour un en-tête"));
    EXPECT_EQ(taux->headerEn, QStringLiteral("Rate"));
    EXPECT_TRUE(taux->percent);
    EXPECT_TRUE(taux->total);
    EXPECT_EQ(taux->width, 12);
    // pos="x" gives column 0 and no complaint, unlike a missing pos, which the next test expects
    // to be reported.
    EXPECT_EQ(format.slot(QStringLiteral("qte"))->column, 0);

    // A word names the tab, "$" with digits gives a character code (59 is ";"), and otherwise the
    // first character counts, so "$x9" gives "$". An empty delim falls back to ";".
    const struct {
        const char *delim;
        QChar expected;
    } delimiters[] = {{"tab", QLatin1Char('\t')},
                      {"$59", QLatin1Char(';')},
                      {"$x9", QLatin1Char('$')},
                      {"|x", QLatin1Char('|')},
                      {"", QLatin1Char(';')}};
    for (const auto &d : delimiters) {
        write(dir, QStringLiteral("c.fed"),
              fed(QByteArray(R"(<format type="csv" delim=")") + d.delim + R"("/><statement filename="x"/>)"));
        ASSERT_TRUE(ParseExportFormat(dir.path(), QStringLiteral("c.fed"), format, interaction)) << d.delim;
        EXPECT_EQ(format.delimiter, d.expected) << d.delim;
        // `format` still held "%nomcontrat%" from the earlier file, so this also shows that
        // parsing replaces old values with the default.
        EXPECT_EQ(format.statementTabName, QStringLiteral("Statement"));
    }
}

TEST(ExportFormats, EachMissingPartIsReportedWithItsOwnText)
{
    // One gap per case. An xls summary may have a tab name or a file name, whereas a csv summary
    // needs the file name even if a tab name is given.
    const struct {
        const char *body;
        const char *message;
    } cases[] = {
        {R"(<format type="csv"/><statement filename="x"/>)", R"(Il manque <format type"csv" delim="...")"},
        {R"(<format type="xls" summary="1"/><statement filename="x"/>)", "Il manque <summary ...>"},
        {R"(<format type="xls" summary="1"/><summary/><statement filename="x"/>)",
         R"(Il manque <summary tabname="..."> ou <summary filename="...">)"},
        {R"(<format type="csv" delim=";" summary="2"/><summary tabname="t"/><statement filename="x"/>)",
         R"(Il manque <summary filename="...">)"},
        {R"(<format type="xls"/>)", "Il manque <statement ...>"},
        {R"(<format type="xls"/><statement tabname="t"/>)", R"(Il manque <statement filename="...">)"},
        {R"(<format type="xls"/><statement filename="x"><field name="NomTitre"/></statement>)",
         R"(Il manque <field name="nomtitre" pos="...">)"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        test::RecordingInteraction interaction;
        write(dir, QStringLiteral("m.fed"), fed(c.body));
        ExportFormat format;
        EXPECT_FALSE(ParseExportFormat(dir.path(), QStringLiteral("m.fed"), format, interaction)) << c.body;
        // Compares the whole list, so a second message caused by the same gap would fail the case.
        EXPECT_EQ(interaction.messages, QStringList{QString::fromUtf8(c.message)}) << c.body;
    }
    // The reading goes on after a gap: both gaps are reported.
    test::RecordingInteraction interaction;
    write(
        dir, QStringLiteral("m.fed"),
        fed(R"(<format type="csv"/><statement><field name="qte"/><field name="taux" pos="2"/></statement>)"));
    ExportFormat format;
    EXPECT_FALSE(ParseExportFormat(dir.path(), QStringLiteral("m.fed"), format, interaction));
    // Three messages: no delim, no statement filename and no pos for qte. The field after them is
    // still read, hence column 2 for taux.
    EXPECT_EQ(interaction.messages.size(), 3);
    EXPECT_EQ(format.slot(QStringLiteral("taux"))->column, 2);
}

// The formats that ship beside the program are listed and read in full.
TEST(ExportFormats, ShippedFormatsAreComplete)
{
    test::RecordingInteraction interaction;
    const QString resources = QStringLiteral(ZELMO_SOURCE_DIR_DEFAULT "/resources");
    const QList<ExportFormatItem> items = LoadExportFormats(resources, interaction);
    // The count is fixed, so adding or removing a format in the resources folder means changing it
    // here.
    ASSERT_EQ(items.size(), 2);
    for (const ExportFormatItem &item : items) {
        ExportFormat format;
        EXPECT_TRUE(ParseExportFormat(resources, item.file, format, interaction)) << item.file.toStdString();
    }
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('\n')).toStdString();
}
