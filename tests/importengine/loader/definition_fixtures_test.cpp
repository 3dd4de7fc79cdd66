/*
 * Loads four definition files, each into an importer that already carries the sales record, and
 * checks what the loader left in it. loadFixture builds the importer and its record, loads one
 * file and keeps an error as text, so the tests look at that text before they read anything else.
 * The first test compares the same few settings across the four files; the second goes into the
 * details of each file: options, lookups, zones, fields and sub-zones.
 */
#include "tests/importengine/loader/SalesRecordDeclaration.h"
#include "tests/support/PgTestServer.h"

#include <gtest/gtest.h>

using namespace zelmo;
using namespace zelmo::importengine;
using namespace zelmo::importengine::test;

namespace
{

// The order of the members matters: record is built from *importer, so importer must be declared,
// and thus constructed, before it. On destruction the order is reversed and record goes first.
struct Loaded {
    std::unique_ptr<TImporter> importer = std::make_unique<TImporter>();
    SalesRecordDeclaration record{*importer};
    QString error;
};

// Never reports a failed load by throwing: the text of any std::exception goes into error, and the
// half-loaded importer is returned with it. An empty error is the only sign of success, so callers
// must check it first. The name is relative to the definitions folder of the fixtures.
std::unique_ptr<Loaded> loadFixture(const char *name)
{
    auto l = std::make_unique<Loaded>();
    try {
        l->importer->LoadFilter(
            zelmo::test::fixturePath(QStringLiteral("definitions/") + QString::fromUtf8(name)));
    } catch (const std::exception &e) {
        l->error = QString::fromUtf8(e.what());
    }
    return l;
}

} // namespace

// The four definitions the engine's run is tested with: one per kind of
// source. Each must load whole under the sales record.
TEST(DefinitionFixtures, EachSourceKindLoads)
{
    struct Case {
        const char *file;
        impFileType fileType;
        impEngine engine;
        const char *encoding;
        int maxHeader;
        int zones;
    } cases[] = {
        {"delimited_cp1252.xml", ftCSV, eeStreamReader, "CP1252", 5, 1},
        {"workbook_headers_line5.xml", ftExcel, eeAuto, "UTF8", 10, 2},
        {"workbook_sheet_switch.xml", ftExcel, eeXlsRW, "UTF8", 15, 3},
        {"fixed_width.xml", ftFix, eeFileRead, "ANSI", 3, 2},
    };
    for (const Case &c : cases) {
        const auto l = loadFixture(c.file);
        // The settings of an importer whose load failed mean nothing, so the test stops here and
        // shows the loader's text with the file name.
        ASSERT_TRUE(l->error.isEmpty()) << c.file << ": " << l->error.toStdString();
        const TImporter &imp = *l->importer;
        EXPECT_EQ(imp.FileType, c.fileType) << c.file;
        EXPECT_EQ(imp.Engine, c.engine) << c.file;
        EXPECT_EQ(imp.Encoding, QString::fromUtf8(c.encoding)) << c.file;
        EXPECT_EQ(imp.MaxHeader, c.maxHeader) << c.file;
        EXPECT_EQ(imp.Zones.Count(), c.zones) << c.file;
        for (const TImpZone *z : imp.Zones)
            EXPECT_FALSE(z->fNewrecConditions.isEmpty()) << c.file << " " << z->fname.toStdString();
        // The flag is read from the level that the record declared before the load, which shows
        // that the file's zones were tied to that level and not to another.
        EXPECT_TRUE(l->record.sales->AtLeastOneZoneForThisLevel) << c.file;
    }
}

TEST(DefinitionFixtures, WhatTheRunWillRelyOn)
{
    // csv has to stay in scope to the end of the checks on it: the zones and fields found below
    // are plain pointers to what its importer holds.
    const auto csv = loadFixture("delimited_cp1252.xml");
    ASSERT_TRUE(csv->error.isEmpty()) << csv->error.toStdString();
    EXPECT_EQ(csv->importer->csvDelim, QLatin1Char(';'));
    EXPECT_EQ(csv->importer->strsep, QLatin1Char('"'));
    EXPECT_EQ(csv->importer->Transformers.Count(), 2);
    EXPECT_EQ(csv->importer->Options.findByName(QStringLiteral("devise"))->value.toString(),
              QStringLiteral("EUR"));
    EXPECT_EQ(csv->importer->LookupTables.FindByName(QStringLiteral("Pays"))
                  ->GetValue(QStringLiteral("états-unis"))
                  .toString(),
              QStringLiteral("US"));
    ASSERT_NE(csv->importer->OnBOFProg, nullptr);
    // Access by index relies on the order of the zones in the file; the other files mostly look
    // zones up by name.
    const TImpZone *ventes = csv->importer->Zones.GetItem(0);
    EXPECT_EQ(ventes->FindFieldByName(QStringLiteral("isrc"))->fOriginalStart, -1);
    EXPECT_EQ(ventes->FindFieldByName(QStringLiteral("isrc"))->KeyType, ktPrimary);
    EXPECT_NE(ventes->OnPostProg, nullptr);

    const auto xlsx = loadFixture("workbook_headers_line5.xml");
    ASSERT_TRUE(xlsx->error.isEmpty()) << xlsx->error.toStdString();
    const TImpZone *entete = xlsx->importer->Zones.FindZoneByName(QStringLiteral("Entete"));
    EXPECT_EQ(entete->fZoneType, ztNone);
    EXPECT_TRUE(entete->FindFieldByName(QStringLiteral("str1"))->FillBeforeHeadersFound);
    const TImpZone *videos = xlsx->importer->Zones.FindZoneByName(QStringLiteral("Videos"));
    EXPECT_EQ(videos->FindFieldByName(QStringLiteral("currency"))->fOriginalStart, -2);
    EXPECT_EQ(videos->FindFieldByName(QStringLiteral("source"))->forcedvalue.toString(),
              QStringLiteral("Plateforme vidéo"));
    EXPECT_FALSE(videos->FindFieldByName(QStringLiteral("saledate"))->defaultvalue.isNull());

    const auto sheets = loadFixture("workbook_sheet_switch.xml");
    ASSERT_TRUE(sheets->error.isEmpty()) << sheets->error.toStdString();
    EXPECT_EQ(sheets->importer->Zones.GetItem(0)->fZoneType, ztSheetSwitch);
    const TImpZone *detail = sheets->importer->Zones.FindZoneByName(QStringLiteral("Territoires"));
    EXPECT_TRUE(detail->fIsClone);
    EXPECT_EQ(detail->fghregex, QStringLiteral("^Pays$"));
    // For a clone, the counts cover all the zone holds after the load, whether taken from its
    // source or declared in the clone itself.
    EXPECT_EQ(detail->fFields.Count(), 9);
    EXPECT_EQ(detail->FindFieldByName(QStringLiteral("amount"))->fOriginalStart, 9);
    EXPECT_EQ(detail->FindFieldByName(QStringLiteral("str4"))->fHelpers.Count(), 2);
    EXPECT_EQ(detail->fNewrecConditions.Count(), 2);
    EXPECT_TRUE(sheets->importer->FirstMatchingZoneOnly);

    const auto fix = loadFixture("fixed_width.xml");
    ASSERT_TRUE(fix->error.isEmpty()) << fix->error.toStdString();
    const TImpZone *phys = fix->importer->Zones.FindZoneByName(QStringLiteral("Physique"));
    const TImpZone *num = fix->importer->Zones.FindZoneByName(QStringLiteral("Numerique"));
    // Compares addresses, not names: the zone must point at the very sub-zone object in the
    // importer's list. The two zones are checked against different sub-zones, so a mix-up between
    // them would show.
    EXPECT_EQ(phys->fSubZone, fix->importer->SubZones.FindsubZoneByName(QStringLiteral("physique")));
    EXPECT_EQ(num->fSubZone, fix->importer->SubZones.FindsubZoneByName(QStringLiteral("numerique")));
    const TImpZoneField *title = phys->FindFieldByName(QStringLiteral("title"));
    // Start 26 and length 40 make title cover positions 26 to 65 of the line.
    EXPECT_EQ(title->fOriginalStart, 26);
    EXPECT_EQ(title->fLength, 40);
    EXPECT_EQ(phys->FindFieldByName(QStringLiteral("amount"))->fLength, 12);
    EXPECT_FALSE(phys->FindFieldByName(QStringLiteral("isstream"))->forcedvalue.toBool());
    EXPECT_TRUE(num->FindFieldByName(QStringLiteral("isstream"))->forcedvalue.toBool());
}
