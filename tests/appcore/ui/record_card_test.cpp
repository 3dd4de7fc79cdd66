/*
 * Checks what a RecordCard asks when it closes with unsaved changes, and how it keeps its window
 * placement. A test sets the flags of a FakePart, closes the card and reads back what was saved or
 * discarded, because the part's callbacks work directly on those fields. RecordingInteraction
 * hands out the queued answers in order and records questions and messages, so no dialog has to be
 * operated. The placement test goes through a settings file in a temporary folder instead.
 */
#include "appcore/ui/widgets/RecordCard.h"
#include "tests/support/RecordingInteraction.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelmo;
using namespace zelmo::ui;

namespace
{

struct FakePart {
    bool modified = false;
    int saved = 0;
    int discarded = 0;
    bool failSave = false;

    // The callbacks capture this, so the part must stay at its address for as long as the card may
    // call them. The tests declare their parts before the Card, which is therefore destroyed
    // first.
    RecordCard::ClosePart part(const QString &question)
    {
        return {question,
                [this] { return modified; },
                [this] {
                    // Throws before the counter and the flag change, so a refused save leaves the
                    // part modified and saved at its old value.
                    if (failSave)
                        throw std::runtime_error("le serveur refuse");
                    ++saved;
                    modified = false;
                },
                [this] {
                    ++discarded;
                    modified = false;
                },
                {},
                true};
    }
};

// Closing a shown card without deleting it, so the test can look at it.
struct Card {
    Card() : card(new RecordCard(QStringLiteral("FFicheContrat"), 12))
    {
        // If closing deleted the widget, the checks after close() and the delete in the destructor
        // would use a dangling pointer.
        card->setAttribute(Qt::WA_DeleteOnClose, false);
        card->show();
    }
    ~Card() { delete card; }
    RecordCard *card;
};

} // namespace

TEST(RecordCard, AsksOnlyWhenSomethingWasModifiedAndCancelKeepsItOpen)
{
    test::RecordingInteraction ui;
    FakePart contract, provisions;
    Card c;
    c.card->addClosePart(
        contract.part(QStringLiteral("Voulez-vous enregistrer les modifications apportées à ce contrat ?")));
    c.card->addClosePart(provisions.part(
        QStringLiteral("Voulez-vous enregistrer les modifications apportées aux provisions ?")));
    EXPECT_FALSE(c.card->isNewRecord());

    // Nothing modified: no question, the window closes.
    EXPECT_TRUE(c.card->close());
    EXPECT_TRUE(ui.questions.isEmpty());

    // Both modified: Cancel to the first, Yes to the second; both asked, the
    // provisions saved, the window kept open and nothing discarded.
    c.card->show();
    contract.modified = provisions.modified = true;
    ui.answers = {Answer::Cancel, Answer::Yes};
    EXPECT_FALSE(c.card->close());
    EXPECT_TRUE(c.card->isVisible());
    ASSERT_EQ(ui.questions.size(), 2);
    EXPECT_TRUE(ui.questions[0].contains(QStringLiteral("ce contrat")));
    EXPECT_EQ(provisions.saved, 1);
    EXPECT_EQ(contract.discarded, 0);
    EXPECT_TRUE(contract.modified);

    // No: the changes are dropped and the window closes.
    ui.questions.clear();
    // One answer is enough: saving cleared the flag of the provisions, so the contract is the one
    // part left to ask about.
    ui.answers = {Answer::No};
    EXPECT_TRUE(c.card->close());
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_EQ(contract.discarded, 1);
}

TEST(RecordCard, OneQuestionForAllAndAFailedSaveKeepsItOpen)
{
    test::RecordingInteraction ui;
    FakePart a, b;
    Card c;
    c.card->addClosePart(a.part(QString()));
    c.card->addClosePart(b.part(QString()));
    c.card->setCloseQuestions(RecordCard::CloseQuestions::OneForAll,
                              QStringLiteral("Enregistrer le support ?"));
    a.modified = b.modified = true;
    b.failSave = true;
    // The single Yes covers both parts. The first is saved, then the second throws; its text ends
    // up in messages, the card stays open and a.saved remains 1.
    ui.answers = {Answer::Yes};
    EXPECT_FALSE(c.card->close());
    EXPECT_EQ(ui.questions, QStringList({QStringLiteral("Enregistrer le support ?")}));
    EXPECT_EQ(ui.messages, QStringList({QStringLiteral("le serveur refuse")}));
    EXPECT_EQ(a.saved, 1);
    EXPECT_TRUE(c.card->isVisible());
}

TEST(RecordCard, PlacementIsStoredUnderTheFormName)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("user.ini")), QSettings::IniFormat);
    {
        // The inner block destroys this card before the next one is made, so the geometry read
        // back below can come from the settings alone. The key -1 marks a new record, while 7 and
        // 12 stand for existing ones.
        RecordCard card(QStringLiteral("FFicheTitre"), -1);
        EXPECT_TRUE(card.isNewRecord());
        card.setGeometry(40, 50, 600, 400);
        card.savePlacement(settings);
    }
    EXPECT_TRUE(settings.childGroups().contains(QStringLiteral("FFicheTitre")));
    RecordCard again(QStringLiteral("FFicheTitre"), 7);
    ASSERT_TRUE(again.restorePlacement(settings));
    EXPECT_EQ(again.geometry(), QRect(40, 50, 600, 400));
    RecordCard other(QStringLiteral("FFicheSupport"), 7);
    // Nothing was stored under this form name, so restoring reports false.
    EXPECT_FALSE(other.restorePlacement(settings));
}
