/*
 * Checks the interface texts in French, which are built in, and in English, which are read from
 * lang/en.tsv. The registered texts supply both the French defaults and the list of keys that the
 * English file has to cover. LanguageManager and LanguageController are shared by the whole
 * process, so the tests that look texts up run in LanguageFixture, which puts the data folder and
 * the language back before and after each of them. The two plain tests only read the key list and
 * the data file.
 */
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"
#include "appcore/translation/RegisteredTexts.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/translation/TranslatedTexts.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SchemaSetup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// setDataFolder takes a folder, so it is derived from the path of the English file inside it.
QString englishFolder()
{
    return QFileInfo(test::resourcePath(QStringLiteral("lang/en.tsv"))).absolutePath();
}

// Every test starts and ends in French with the shipped language data.
struct LanguageFixture : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        // The folder is put back as well as the language: a test may have pointed the manager at a
        // temporary folder that is already deleted when TearDown runs.
        LanguageManager::instance().setDataFolder(englishFolder());
        LanguageController::instance().setLanguage(QStringLiteral("fr"));
    }
};

// Guards the table of texts as a whole: its size, its spread over the units, its unique keys and
// its order. Adding or removing a text means changing the totals and the unit's count together.
TEST(RegisteredTexts, FourHundredTwentyFiveKeysWithTheirCountPerUnit)
{
    const QVector<RegisteredText> &texts = registeredTexts();
    EXPECT_EQ(texts.size(), 425);
    QMap<QString, int> perUnit;
    QSet<QString> keys;
    for (const RegisteredText &t : texts) {
        ++perUnit[t.unit];
        EXPECT_FALSE(t.french.isEmpty()) << t.key().toStdString();
        // Keys go in as lower case, so two that differ only in case would collapse into one and
        // leave fewer than 425.
        keys.insert(t.key().toLower());
    }
    EXPECT_EQ(keys.size(), 425) << "keys are unique without regard to case";
    // These counts add up to 425, the total checked above.
    const QMap<QString, int> expected = {{"qelUpgradeApp", 6},
                                         {"Decomptes", 5},
                                         {"FicheContrat", 15},
                                         {"FicheProjet", 2},
                                         {"FicheTitre", 8},
                                         {"frameSmartList", 6},
                                         {"GlobalResourceStrings", 14},
                                         {"ImportTitresBelieve", 1},
                                         {"ImportVentes", 14},
                                         {"ListeTitres", 2},
                                         {"ListTemplatesEditor", 2},
                                         {"Main", 4},
                                         {"MatchSales", 6},
                                         {"Restore", 6},
                                         {"slh_ad", 16},
                                         {"slh_beneficiaires", 46},
                                         {"slh_contrats", 64},
                                         {"slh_projets", 26},
                                         {"slh_supports", 50},
                                         {"slh_titres", 36},
                                         {"slh_ventes", 96}};
    EXPECT_EQ(perUnit, expected);
    // Each key must come strictly after the one before it, without regard to case, so an entry
    // added out of place fails here.
    for (qsizetype i = 1; i < texts.size(); ++i)
        EXPECT_LT(texts[i - 1].key().compare(texts[i].key(), Qt::CaseInsensitive), 0);
}

TEST_F(LanguageFixture, FrenchDefaultsAreTheBuiltInTexts)
{
    // The key for FicheProjet is written in lower case on purpose: lookup does not depend on the
    // case of the key. The line breaks expected in the constraint report are real CR LF pairs.
    const std::pair<const char *, const char *> cases[] = {
        {"@FicheContrat.Ask_SaveChangesToThisContract",
         "Voulez-vous enregistrer les modifications apportées à ce contrat ?"},
        {"@ficheprojet.ask_unlinktitlefromproject", "Voulez-vous vraiment détacher ce titre du projet ?"},
        {"@Main.Msg_ReportConstraintValidation",
         "%d contrainte(s) à valider\r\n%d validée(s)\r\n%d non validée(s)"},
        {"@slh_ad.nbbeneficiaires_short", "NbBenef"},
        {"@slh_contrats.nbtitres_long", "Nombre de titres auxquels le contrat est lié"},
        {"@slh_ventes.montant_long", "Montant net reçu"},
        {"@slh_ventes.montant_short", "Montant net"},
        {"@slh_ventes.idvente_long", "idVente"},
        {"@slh_titres.nbsupports_short", "nbsupports"},
        {"@slh_projets.nom_short", "nom"},
        {"@GlobalResourceStrings.nomsociete_short", "Société"},
    };
    for (const auto &[key, french] : cases)
        EXPECT_EQ(resourceString(QString::fromUtf8(key)), QString::fromUtf8(french)) << key;
    // This form takes the unit and the name apart, without the @ and the dot.
    EXPECT_EQ(resourceString(QStringLiteral("Restore"), QStringLiteral("Msg_AlertTitle")),
              QStringLiteral("Restauration"));
    // Keys without a registered text: the captions of these fields come from the shared keys.
    EXPECT_FALSE(findResourceString(QStringLiteral("@slh_ventes.nomprojet_short")).has_value());
    EXPECT_EQ(resourceString(QStringLiteral("@slh_ad.nom_long")), QStringLiteral("Nom de l'artiste"));
    EXPECT_EQ(resourceString(QStringLiteral("@slh_ventes.titleisrc_short")), QStringLiteral("ISRC (t)"));
    // An unknown key comes back as itself, so a missing text shows its key and not a blank.
    EXPECT_EQ(resourceString(QStringLiteral("@Nulle.Part")), QStringLiteral("@Nulle.Part"));
}

TEST(EnglishData, EveryRegisteredKeyHasAnEnglishText)
{
    bool ok = false;
    // The file is read straight into a hash whose keys are in lower case, and the current language
    // plays no part. value() returns an empty string for an absent key, so a missing line and an
    // empty text both fail below.
    const QHash<QString, QString> english =
        LanguageManager::readDataFile(test::resourcePath(QStringLiteral("lang/en.tsv")), &ok);
    ASSERT_TRUE(ok);
    for (const RegisteredText &t : registeredTexts())
        EXPECT_FALSE(english.value(t.key().toLower()).isEmpty()) << t.key().toStdString();
}

TEST_F(LanguageFixture, EnglishAndBackRestoresEveryFrenchText)
{
    ASSERT_TRUE(LanguageController::instance().setLanguage(QStringLiteral("en")));
    EXPECT_EQ(LanguageController::instance().language(), QStringLiteral("en"));
    EXPECT_EQ(resourceString(QStringLiteral("@Decomptes.Msg_CalculationComplete")),
              QStringLiteral("Calculation complete"));
    EXPECT_EQ(resourceString(QStringLiteral("@Main.Msg_ReportConstraintValidation")),
              QStringLiteral("%d constraint(s) to validate\r\n%d validated\r\n%d not validated"));
    int changed = 0;
    // Each comparison adds 0 or 1. A text may be the same in both languages, so the test asks for
    // more than 350 changes out of 425 and not for all of them.
    for (const RegisteredText &t : registeredTexts())
        changed += resourceString(t.key()) != t.french;
    EXPECT_GT(changed, 350);

    // The code is given in upper case: were it refused, the texts would still be English and the
    // loop below would fail.
    LanguageController::instance().setLanguage(QStringLiteral("FR"));
    for (const RegisteredText &t : registeredTexts())
        EXPECT_EQ(resourceString(t.key()), t.french) << t.key().toStdString();
}

TEST_F(LanguageFixture, WithoutEnglishDataEveryTextStaysFrench)
{
    QTemporaryDir empty;
    LanguageManager::instance().setDataFolder(empty.path());
    // A language without a data file is reported as false, and the built-in texts must still
    // answer.
    EXPECT_FALSE(LanguageController::instance().setLanguage(QStringLiteral("en")));
    for (const RegisteredText &t : registeredTexts())
        EXPECT_EQ(resourceString(t.key()), t.french) << t.key().toStdString();
}

TEST_F(LanguageFixture, DefaultsTurnEscapedBreaksIntoRealOnes)
{
    // The default holds a backslash and a letter, not real breaks. Its seven characters become
    // six: the \n pair turns into CR LF and the \t pair into one tab.
    EXPECT_EQ(LanguageManager::instance().lookup(QStringLiteral("@X.Y"), QStringLiteral("a\\nb\\tc")),
              QStringLiteral("a\r\nb\tc"));
}

TEST_F(LanguageFixture, WindowTextsFollowTheLanguage)
{
    // Declared outside the block so that it outlives the binding, whose setter writes to it by
    // reference.
    QString caption;
    {
        TranslatedTexts texts;
        // bind() calls the setter at once with the current text and again at each change of
        // language.
        texts.bind(QStringLiteral("@TfrmQueryBot.bTester"), QStringLiteral("Tester"),
                   [&](const QString &t) { caption = t; });
        EXPECT_EQ(caption, QStringLiteral("Tester"));
        LanguageController::instance().setLanguage(QStringLiteral("en"));
        EXPECT_EQ(caption, QStringLiteral("Test"));
        LanguageController::instance().setLanguage(QStringLiteral("fr"));
        EXPECT_EQ(caption, QStringLiteral("Tester"));
    }
    // A setter still registered at this point would turn the caption into "Test".
    LanguageController::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(caption, QStringLiteral("Tester")) << "a destroyed binding is left alone";
}

TEST_F(LanguageFixture, QtsOwnDialogButtonsAreFrenchInFrench)
{
    ASSERT_TRUE(QFileInfo::exists(qtTranslationFile(QStringLiteral("fr"))))
        << "Qt's French translations (qt6-translations-l10n)";
    // translate() returns the source text when no installed translator knows it, so "Annuler"
    // proves that Qt's French file is loaded, and "Cancel" further down that it no longer answers
    // in English.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
    LanguageController::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
