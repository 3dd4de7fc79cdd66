/*
 * Drives the request window without a user. The tests fill the edits, call the handlers directly,
 * then read the widgets, the recorded questions and messages, and the files left in a temporary
 * folder. RecordingInteraction is created before the window and is not passed to it, yet it
 * receives what the window asks and says. A name must pass through EFullNameExit before it gives a
 * file name; tests that skip this step fill EFileName themselves.
 */
#include "csrtool/ui/BorvikWindow.h"
#include "tests/support/RecordingInteraction.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zelmo::Answer;
using zelmo::borvik::BorvikSettings;
using zelmo::borvik::BorvikWindow;

// QLineEdit::setText does not count as the end of an edit, so the exit handler is called by hand.
// It folds É to E and ç to c in the name itself, and the file name is that result without its
// blank.
TEST(BorvikWindow, FullNameIsFoldedAndGivesTheFileName)
{
    BorvikWindow w{BorvikSettings()};
    EXPECT_EQ(w.windowTitle(), "Borvik 1.0");
    EXPECT_TRUE(w.ESociete->text().isEmpty());
    EXPECT_FALSE(w.EDest->text().isEmpty());
    w.EFullName->setText(QStringLiteral("Élodie Françoise"));
    w.EFullNameExit();
    EXPECT_EQ(w.EFullName->text(), "Elodie Francoise");
    EXPECT_EQ(w.EFileName->text(), "ElodieFrancoise");
}

// Each test process has a home of its own, without a Desktop folder until
// the test makes one.
TEST(BorvikWindow, TheDestinationIsTheDesktopWhenThereIsOneAndTheHomeFolderOtherwise)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir(desktop).removeRecursively();
    EXPECT_EQ(BorvikWindow{BorvikSettings()}.EDest->text(), QDir::homePath());
    ASSERT_TRUE(QDir().mkpath(desktop));
    EXPECT_EQ(BorvikWindow{BorvikSettings()}.EDest->text(), desktop);
    // Takes the Desktop folder away again, so that a later test in the same process starts without
    // one.
    QDir(desktop).removeRecursively();
}

// A passphrase of blanks counts as none: the three blanks lead to the question. After Cancel the
// field is empty, and no key or request has been written.
TEST(BorvikWindow, EmptyPassphraseAsksAndCancelChangesNothing)
{
    zelmo::test::RecordingInteraction rec;
    rec.defaultAnswer = Answer::Cancel;
    QTemporaryDir dir;
    BorvikWindow w{BorvikSettings()};
    w.EDest->setText(dir.path());
    w.EFileName->setText(QStringLiteral("Test"));
    w.EMotDePasse->setText(QStringLiteral("   "));
    w.bGenerer2Click();
    ASSERT_EQ(rec.questions.size(), 1);
    EXPECT_TRUE(rec.questions[0].startsWith(QStringLiteral("Vous n'avez pas indiqué de mot de passe")));
    EXPECT_TRUE(w.EMotDePasse->text().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(BorvikWindow, GenerateLeavesKeyAndRequestAndSaysWhereTheyAre)
{
    zelmo::test::RecordingInteraction rec;
    QTemporaryDir dir;
    BorvikSettings settings;
    settings.supportAddress = QStringLiteral("certs@example.org");
    BorvikWindow w{settings};
    QString opened;
    // Stands in for the opening of the folder, so the test can see which path the window hands
    // over.
    w.setFolderOpener([&opened](const QString &f) { opened = f; });
    w.show();
    // The blank in the folder name shows that the path reaches openssl and the message whole. The
    // window adds the closing slash, as the check on the opened folder shows.
    w.EDest->setText(dir.path() + QStringLiteral("/with blank"));
    QDir().mkpath(w.EDest->text());
    w.ESociete->setText(QStringLiteral("Label"));
    w.EFullName->setText(QStringLiteral("Jean Dupont"));
    w.EFullNameExit();
    w.EEmail->setText(QStringLiteral("jean@example.fr"));
    w.EMotDePasse->setText(QStringLiteral(" phrase "));
    w.bGenerer2Click();

    ASSERT_EQ(rec.messages.size(), 1);
    const QString csr = dir.path() + QStringLiteral("/with blank/JeanDupont.csr");
    // The text is compared character for character, with its CRLF breaks and the address taken
    // from the settings.
    EXPECT_EQ(rec.messages[0],
              QStringLiteral("Votre demande de certificat est prête\r\nElle se trouve dane le fichier \"") +
                  csr +
                  QStringLiteral("\"\r\nMerci de nous envoyer ce fichier (et seulement celui-là) "
                                 "à\r\ncerts@example.org"));
    EXPECT_EQ(opened, dir.path() + QStringLiteral("/with blank/"));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/with blank")).entryList(QDir::Files),
              QStringList({"JeanDupont.csr", "JeanDupont.key"}));
    // Success hides the window, and the button is usable again afterwards.
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.BGenerer->isEnabled());
}

TEST(BorvikWindow, FailedStepShowsTheErrorAndNoSuccess)
{
    zelmo::test::RecordingInteraction rec;
    QTemporaryDir dir;
    BorvikWindow w{BorvikSettings()};
    // No program has this name, so the very first start fails. The window then stays open with the
    // error as its one message, and the folder stays empty.
    w.setOpensslProgram(QStringLiteral("openssl-not-here"));
    w.show();
    w.EDest->setText(dir.path());
    w.EFileName->setText(QStringLiteral("X"));
    w.EMotDePasse->setText(QStringLiteral("p"));
    w.bGenerer2Click();
    ASSERT_EQ(rec.messages.size(), 1);
    EXPECT_EQ(rec.messages[0], "Error starting openssl-not-here");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
