#include "importengine/model/TImporter.h"
#include "importengine/run/PostedRecordJson.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>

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
                const QByteArray json = PostedRecordJson(imp, *zone);
                QJsonParseError error{};
                const QJsonObject record = QJsonDocument::fromJson(json, &error).object();
                ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
                ASSERT_EQ(record.value(QStringLiteral("title")).toString(), text) << json.constData();
            }
        }
    }
    // A lone half of a surrogate pair goes out as U+FFFD.
    field->Value = Variant(QStringLiteral("abcdefgh") + QChar(0xD800) + QStringLiteral("ijklmnop"));
    const QJsonObject record = QJsonDocument::fromJson(PostedRecordJson(imp, *zone)).object();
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
    for (const double v : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        zone->fFields.GetItem(0)->Value = Variant(v);
        const QByteArray json = PostedRecordJson(imp, *zone);
        QJsonParseError error{};
        const QJsonObject record = QJsonDocument::fromJson(json, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.constData();
        EXPECT_TRUE(record.value(QStringLiteral("amount")).isNull()) << json.constData();
    }
}

} // namespace zelmo::importengine::test
