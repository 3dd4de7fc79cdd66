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

QStringList shippedCases()
{
    return QDir(zelmo::test::fixturePath(QStringLiteral("import")))
        .entryList({QStringLiteral("shipped_*")}, QDir::Dirs, QDir::Name);
}

} // namespace

TEST(ShippedDefinitions, ImportTheirLayoutIntoVentes)
{
    ZELMO_REQUIRE_PG();
    SalesImportFixture t;
    const QStringList cases = shippedCases();
    ASSERT_GE(cases.size(), 6);
    QStringList definitions;
    for (const QString &name : cases) {
        const QDir dir(zelmo::test::fixturePath(QStringLiteral("import/") + name));
        QSettings ini(dir.filePath(QStringLiteral("case.ini")), QSettings::IniFormat);
        SalesImportBatchSettings s;
        s.iddistributeur = t.distributor;
        s.definitionFile = zelmo::test::resourcePath(ini.value(QStringLiteral("definition")).toString());
        s.saleDate = QDate(2024, 3, 31);
        for (const QString &f : ini.value(QStringLiteral("files")).toStringList())
            s.files << dir.filePath(f.trimmed());
        QStringList log;
        std::vector<CreatedSalesImport> created;
        try {
            created = RunSalesImportBatch(t.db.connection, s, &log);
        } catch (const std::exception &e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.what() << "\n" << log.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(created.size(), 1u) << name.toStdString();
        EXPECT_EQ(created[0].lines, ini.value(QStringLiteral("lines")).toInt()) << name.toStdString();
        EXPECT_NEAR(created[0].amount, ini.value(QStringLiteral("amount")).toDouble(), 0.001)
            << name.toStdString();
        // Definitions are listed by a name that fits the imports' subtype.
        const QString definition = definitionName(s.definitionFile);
        EXPECT_LE(definition.size(), 30) << definition.toStdString();
        EXPECT_FALSE(definitions.contains(definition));
        definitions << definition;
        EXPECT_EQ(
            t.text("SELECT subtype FROM imports WHERE idimport = " + QString::number(created[0].idimport)),
            definition);
    }

    // ISRC and UPC arrive upper-cased, without hyphens or blanks.
    EXPECT_EQ(t.number("SELECT COUNT(*) FROM ventes WHERE isrc !~ '^[A-Z0-9]*$' OR upc !~ '^[A-Z0-9]*$'"), 0);
    for (const importengine::SalesFieldSpec &f : importengine::salesFieldSpecs()) {
        if (!f.column)
            continue;
        const QString column = QString::fromLatin1(f.column);
        EXPECT_GT(t.number("SELECT COUNT(*) FROM ventes WHERE " + column + " IS NOT NULL"), 0)
            << "no shipped definition fills " << f.column;
    }
}
