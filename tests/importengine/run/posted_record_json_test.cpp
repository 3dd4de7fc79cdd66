#include "ImportRunHarness.h"
#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "tests/support/PgTestServer.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <thread>

namespace zelmo::importengine::test
{

// Texts go out as JSON strings that read back as the same text, whatever
// sits where: escapes and non-ASCII characters before, inside and after runs
// of plain ASCII of every length around the eight units written at once.
TEST(PostedRecordJson, TextsReadBackTheSame)
{
    QTemporaryDir dir;
    QFile def(dir.filePath(QStringLiteral("d.xml")));
    ASSERT_TRUE(def.open(QIODevice::WriteOnly));
    def.write(
        "<?xml version=\"1.0\"?><importdefinition><filter name=\"t\" type=\"csv\" delim=\"$59\"/><zones>"
        "<zone name=\"Z\" level=\"sales\" col=\"A\"><field name=\"title\" col=\"A\"/>"
        "<newrec><condition type=\"always\"/></newrec></zone></zones></importdefinition>");
    def.close();
    TImporter imp;
    int link = 0;
    TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
    imp.AddFieldDef(sales, QStringLiteral("title"), iftString, &link, 0);
    imp.LoadFilter(def.fileName());
    TImpZone *zone = imp.Zones.GetItem(0);
    PostedRecordJsonWriter writer;
    TImpZoneField *field = zone->fFields.GetItem(0);

    const QString specials[] = {
        QStringLiteral("\""), QStringLiteral("\\"),    QStringLiteral("\n"),    QStringLiteral("\r\t"),
        QString(QChar(1)),    QString(QChar(0x1F)),    QString(QChar(0x7F)),    QStringLiteral("é"),
        QStringLiteral("日"), QString::fromUcs4(U"🎵"), QStringLiteral("Ωmega"),
    };
    for (const QString &special : specials) {
        for (int before = 0; before <= 17; ++before) {
            for (int after : {0, 1, 7, 8, 9}) {
                const QString text =
                    QString(before, QLatin1Char('a')) + special + QString(after, QLatin1Char('z'));
                field->Value = Variant(text);
                const QByteArray json = writer.record(imp, *zone);
                QJsonParseError error{};
                const QJsonObject record = QJsonDocument::fromJson(json, &error).object();
                ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
                ASSERT_EQ(record.value(QStringLiteral("title")).toString(), text) << json.constData();
            }
        }
    }
    // A lone half of a surrogate pair goes out as U+FFFD.
    field->Value = Variant(QStringLiteral("abcdefgh") + QChar(0xD800) + QStringLiteral("ijklmnop"));
    const QJsonObject record = QJsonDocument::fromJson(writer.record(imp, *zone)).object();
    EXPECT_EQ(record.value(QStringLiteral("title")).toString(),
              QStringLiteral("abcdefgh") + QChar(0xFFFD) + QStringLiteral("ijklmnop"));
}

// JSON has no NaN or infinity: a value a script computed as one (Sqrt(-1))
// goes out as null, and the line stays valid JSON.
TEST(PostedRecordJson, ANonFiniteNumberIsNull)
{
    QTemporaryDir dir;
    QFile def(dir.filePath(QStringLiteral("d.xml")));
    ASSERT_TRUE(def.open(QIODevice::WriteOnly));
    def.write(
        "<?xml version=\"1.0\"?><importdefinition><filter name=\"t\" type=\"csv\" delim=\"$59\"/><zones>"
        "<zone name=\"Z\" level=\"sales\" col=\"A\"><field name=\"amount\" col=\"A\"/>"
        "<newrec><condition type=\"always\"/></newrec></zone></zones></importdefinition>");
    def.close();
    TImporter imp;
    int link = 0;
    TImpLevel *sales = imp.AddLevel(nullptr, QStringLiteral("sales"));
    imp.AddFieldDef(sales, QStringLiteral("amount"), iftFloat, &link, 0);
    imp.LoadFilter(def.fileName());
    TImpZone *zone = imp.Zones.GetItem(0);
    PostedRecordJsonWriter writer;
    for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        zone->fFields.GetItem(0)->Value = Variant(v);
        const QByteArray json = writer.record(imp, *zone);
        QJsonParseError error{};
        const QJsonObject record = QJsonDocument::fromJson(json, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
        EXPECT_TRUE(record.value(QStringLiteral("amount")).isNull()) << json.constData();
    }
}

// Each run writes its records with its own writer: two runs in one process,
// one after the other or side by side in two threads, post the same records
// as each run alone. The workbook's three sheets and the shipped definition's
// file change the records' head as they go.
TEST(PostedRecordJson, TwoRunsInOneProcessGiveTheSameRecords)
{
    const QDir sheets(zelmo::test::fixturePath(QStringLiteral("import/xlsx_sheet_switch")));
    const QDir csv(zelmo::test::fixturePath(QStringLiteral("import/shipped_digital_csv")));
    struct Run {
        QString definition;
        QStringList files;
    };
    const Run runs[] = {
        {sheets.filePath(QStringLiteral("definition.xml")),
         {sheets.filePath(QStringLiteral("statement.xlsx"))}},
        {zelmo::test::resourcePath(QStringLiteral("Filters/digital-statement-csv.zelmosalesfilter")),
         {csv.filePath(QStringLiteral("statement.csv"))}},
    };
    QStringList alone[2];
    for (int i = 0; i < 2; ++i) {
        ImportRunHarness h;
        ASSERT_EQ(h.run(runs[i].definition, runs[i].files), prsOk);
        alone[i] = h.records;
        ASSERT_FALSE(alone[i].isEmpty());
    }
    EXPECT_NE(alone[0].first().section(QLatin1Char(','), 0, 1),
              alone[0].last().section(QLatin1Char(','), 0, 1));

    for (int round = 0; round < 20; ++round) {
        ImportRunHarness first, second;
        impProcessResultStatus results[2] = {prsFatalError, prsFatalError};
        std::thread other([&] { results[1] = second.run(runs[1].definition, runs[1].files); });
        results[0] = first.run(runs[0].definition, runs[0].files);
        other.join();
        EXPECT_EQ(results[0], prsOk);
        EXPECT_EQ(results[1], prsOk);
        EXPECT_EQ(first.records, alone[0]) << "round " << round;
        EXPECT_EQ(second.records, alone[1]) << "round " << round;
    }
}

} // namespace zelmo::importengine::test
