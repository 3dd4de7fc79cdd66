// Every folder under tests/fixtures/catalogue/ is one import case: the file
// named in case.ini ("file", "format", optionally "update", "separate",
// "reimport") is imported into a fresh database and the rows created, then
// what the run showed, are compared with expected.txt. A case marked
// "reimport" is imported a second time: the rows must stay the same but for
// one more `imports` row, and nothing is counted as new.
// ZELMO_UPDATE_GOLDEN=1 rewrites expected.txt.

#include "salesimports/catalogue/CatalogueFeedback.h"
#include "tests/salesimports/catalogue/CatalogueTestSupport.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

QStringList caseNames()
{
    return QDir(test::fixturePath(QStringLiteral("catalogue"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

class CatalogueCase : public ::testing::TestWithParam<QString>
{
};

QStringList withoutImports(const QStringList &dump)
{
    QStringList kept;
    for (const QString &line : dump) {
        if (!line.startsWith(QLatin1String("imports|")))
            kept << line;
    }
    return kept;
}

} // namespace

TEST_P(CatalogueCase, CreatesTheExpectedRows)
{
    ZELMO_REQUIRE_PG();
    const QString folder = test::fixturePath(QStringLiteral("catalogue/") + GetParam());
    QSettings ini(folder + QStringLiteral("/case.ini"), QSettings::IniFormat);
    const QString format = ini.value(QStringLiteral("format")).toString();
    const QString path = folder + QLatin1Char('/') + ini.value(QStringLiteral("file")).toString();
    const bool update = ini.value(QStringLiteral("update"), false).toBool();
    const bool separate = ini.value(QStringLiteral("separate"), false).toBool();

    test::SchemaConnection db;
    salesimports::CatalogueFeedback feedback;
    QStringList actual;
    {
        test::RecordingInteraction interaction;
        feedback.setInteraction(interaction);
        EXPECT_TRUE(test::runImportCase(db.connection, format, path, update, feedback, separate));
        actual = test::catalogueDump(db.connection);
        actual << QStringLiteral("--- shown") << test::shown(interaction);
    }

    const QString expectedPath = folder + QStringLiteral("/expected.txt");
    if (qEnvironmentVariableIsSet("ZELMO_UPDATE_GOLDEN")) {
        QFile out(expectedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    QFile in(expectedPath);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << expectedPath.toStdString();
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(actual.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    if (!ini.value(QStringLiteral("reimport"), false).toBool())
        return;
    const QStringList first = test::catalogueDump(db.connection);
    test::RecordingInteraction again;
    EXPECT_TRUE(test::runImportCase(db.connection, format, path, update, feedback, separate));
    const QStringList second = test::catalogueDump(db.connection);
    EXPECT_EQ(withoutImports(second), withoutImports(first));
    // The payees import records no `imports` row and counts nothing: the
    // unchanged rows are what shows that it created nothing.
    const bool payees = format == QLatin1String("Beneficiaires");
    EXPECT_EQ(second.size(), first.size() + (format == QLatin1String("Sppf") || payees ? 0 : 1));
    const QString notice = test::shown(again).join(QLatin1Char('\n'));
    const bool nothingNew = payees ? notice.contains(QStringLiteral("Import terminé"))
                            : format == QLatin1String("Sppf")
                                ? notice.contains(QStringLiteral("Import terminé, 0 nouveau(x) titre(s)"))
                                : notice.contains(QStringLiteral("titres : 0 nouveau(x)")) &&
                                      notice.contains(QStringLiteral("supports : 0 nouveau(x)"));
    EXPECT_TRUE(nothingNew) << notice.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<QString> &info) {
                             return info.param.toStdString();
                         });
