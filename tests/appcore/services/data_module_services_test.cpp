/*
 * Starts a whole TDM against a scratch database and looks at what its services hold afterwards.
 * StartedProgram prepares a program folder, installs the services and runs DMCreate, all in its
 * constructor, so each test begins with start-up finished. One test keeps the shipped translations
 * file and the other replaces it with an empty one.
 */
#include "appcore/services/CodeCaches.h"
#include "appcore/services/DataModuleServices.h"
#include "appcore/services/FilterList.h"
#include "appcore/services/Translations.h"
#include "appcore/startup/TDM.h"
#include "tests/appcore/startup/StartupTestSupport.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::ProgramFolder;
using zelmo::test::RecordingInteraction;
using zelmo::test::ScratchDatabase;

namespace
{

const QString kFormatError = QStringLiteral("Le fichier translations.csv n'est pas au format attendu.");

struct StartedProgram {
    RecordingInteraction interaction;
    ProgramFolder folder;
    ScratchDatabase database{test::schemaTemplate()};
    StartupValues values;
    // Declared last and so destroyed first, while the interaction, folder and database it was
    // started with still exist.
    std::unique_ptr<TDM> dm;

    // A null pointer leaves the shipped translations.csv that ProgramFolder copied, while a
    // pointer to an empty array overwrites it with an empty file.
    explicit StartedProgram(const QByteArray *translations = nullptr)
    {
        test::prepareTestEnvironment();
        if (translations)
            folder.write(QStringLiteral("translations.csv"), *translations);
        // QFile does not create missing folders, so Filters has to exist before the definition is
        // opened for writing.
        QDir().mkpath(folder.filePath(QStringLiteral("Filters")));
        QFile filter(folder.filePath(QStringLiteral("Filters/demo.zelmosalesfilter")));
        filter.open(QIODevice::WriteOnly);
        filter.write(R"(<filters><filter name="Démo" type="CSV"/></filters>)");
        filter.close();
        values = test::startupValuesFor(folder);
        dm = std::make_unique<TDM>(values, interaction);
        // The services go in before DMCreate: the tests never import or refresh anything
        // themselves and expect the results of start-up alone.
        installDataModuleServices(*dm);
        dm->DMCreate(test::argumentsFor(database.name()));
    }
    int translationRows()
    {
        return dm->PgConnection1().selectValue(QStringLiteral("SELECT count(*) FROM translations")).toInt();
    }
};

} // namespace

TEST(DataModuleServicesTest, StartUpListsDefinitionsAndMergesTheShippedTranslations)
{
    ZELMO_REQUIRE_PG();
    StartedProgram p;
    ASSERT_TRUE(p.dm->isConnected());
    EXPECT_FALSE(p.interaction.messages.contains(kFormatError));
    EXPECT_GT(p.translationRows(), 0);
    // The in-memory qTranslations table must hold as many rows as the database does once the
    // import is over.
    EXPECT_EQ(p.dm->globalTables().lookup(QStringLiteral("qTranslations")).rowCount(), p.translationRows());
    auto *translations = p.dm->service<Translations>();
    ASSERT_NE(translations, nullptr);
    EXPECT_EQ(translations->TranslateToken(QStringLiteral("en"), QStringLiteral("Statement"),
                                           QStringLiteral("Balance")),
              QStringLiteral("Balance"));
    auto *filters = p.dm->service<FilterList>();
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->rowCount(), 1);
    EXPECT_EQ(filters->vtFiltres()[0].Name, QStringLiteral("Démo"));
}

TEST(DataModuleServicesTest, AnEmptyTranslationsFileIsAFormatErrorAndTheCodeCachesStillWork)
{
    ZELMO_REQUIRE_PG();
    const QByteArray empty;
    StartedProgram p(&empty);
    ASSERT_TRUE(p.dm->isConnected());
    // Exactly one message is expected, so reporting the same bad file twice in one start-up would
    // fail here.
    EXPECT_EQ(p.interaction.messages.count(kFormatError), 1)
        << p.interaction.messages.join('\n').toStdString();
    EXPECT_EQ(p.translationRows(), 0);
    auto *codes = p.dm->service<CodeCaches>();
    ASSERT_NE(codes, nullptr);
    EXPECT_GT(
        codes->AddCodesForTitre(1, 0, QStringLiteral("SIG"), QString(), QString(), QStringLiteral("ISRC:X")),
        0);
    EXPECT_EQ(p.dm->service<FilterList>()->rowCount(), 1);
}
