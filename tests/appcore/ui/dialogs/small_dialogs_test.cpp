/*
 * Tests the small dialogs by reading their widgets directly and, where a dialog is modal, by
 * acting on it while the call that opened it is blocked. For those, whenShown is called first: it
 * starts a timer, the blocking call then runs the event loop in which that timer fires, and the
 * action closes the dialog so that the call returns. Dialogs tested without being shown are plain
 * locals. The rest covers the texts and values the dialogs accept or produce: amounts, message
 * markup and glyph positions.
 */
#include "appcore/ui/dialogs/TDMGlyphs.h"
#include "appcore/ui/dialogs/TFAskAmount.h"
#include "appcore/ui/dialogs/TFAskDate.h"
#include "appcore/ui/dialogs/TFAskPassword.h"
#include "appcore/ui/dialogs/TFInfo.h"
#include "appcore/ui/dialogs/TFQelShowMessage.h"
#include "tests/support/QStringPrinter.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zelmo
{
namespace
{

// Acts on the modal dialog of type T as soon as it is shown.
template <class T> void whenShown(std::function<void(T *)> act)
{
    // Has to be called before the blocking call, since nothing after that call runs until the
    // dialog closes. The timer has no parent and frees itself once it has found its dialog.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The visibility check skips a dialog of the same type that is built but not yet
            // shown, such as the local one in the AskDate test before its exec().
            if (auto *d = dynamic_cast<T *>(w); d && d->isVisible()) {
                // Stopped before the action runs, so that events handled inside the action cannot
                // fire it a second time; deleteLater, because the timer's own signal is still
                // being delivered.
                timer->stop();
                timer->deleteLater();
                act(d);
                return;
            }
        }
    });
    timer->start();
}

// The result is the typed text after Ok and an empty string after Cancel, the close box or
// reject().
TEST(AskPassword, OkGivesTheTextEveryOtherWayOutGivesNothing)
{
    whenShown<TFAskPassword>([](TFAskPassword *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Déchiffrer votre clé privée"));
        EXPECT_EQ(d->liPassword->text(), QStringLiteral("Entrez le mot de passe"));
        EXPECT_EQ(d->EPassword->echoMode(), QLineEdit::Password);
        d->EPassword->setText(QStringLiteral("s3cret"));
        d->bOk->click();
    });
    EXPECT_EQ(
        AskPassword(QStringLiteral("Déchiffrer votre clé privée"), QStringLiteral("Entrez le mot de passe")),
        QStringLiteral("s3cret"));

    const std::function<void(TFAskPassword *)> exits[] = {
        [](TFAskPassword *d) { d->bCancel->click(); }, [](TFAskPassword *d) { d->close(); }, // the close box
        [](TFAskPassword *d) { d->reject(); },                                               // Escape
    };
    for (const auto &exit : exits) {
        whenShown<TFAskPassword>([exit](TFAskPassword *d) {
            // Some text is typed before leaving, so that an empty result comes from the way out
            // and not from an empty field.
            d->EPassword->setText(QStringLiteral("typed"));
            exit(d);
        });
        EXPECT_EQ(AskPassword(QStringLiteral("c"), QStringLiteral("p")), QString());
    }
}

TEST(AskPassword, DefaultsAndButtons)
{
    TFAskPassword d;
    EXPECT_EQ(d.liPassword->text(), QStringLiteral("Mot de passe"));
    EXPECT_EQ(d.bOk->text(), QStringLiteral("Ok"));
    EXPECT_EQ(d.bCancel->text(), QStringLiteral("Annuler"));
    // The default button is the one Enter presses in a dialog.
    EXPECT_TRUE(d.bOk->isDefault());
}

TEST(TFInfo, ProgressLinesAndLabels)
{
    TFInfo info;
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(info.size(), QSize(612, 428));
    EXPECT_TRUE(info.m->toPlainText().isEmpty());
    EXPECT_TRUE(info.LastInfo.isEmpty());
    for (int i = 1; i <= 50; ++i)
        info.NewInfo(QStringLiteral("ligne %1").arg(i));
    // An empty text document already counts one block, so 50 lines give 50 blocks only if the
    // first line fills that block; an extra line break at either end would give 51.
    EXPECT_EQ(info.m->document()->blockCount(), 50);
    EXPECT_EQ(info.LastInfo, QStringLiteral("ligne 50"));
    EXPECT_EQ(info.Label1->text(), QStringLiteral("ligne 50"));
    // The window is never shown here, so isVisible() would be false whatever the bar's state;
    // isVisibleTo tells whether the bar would show along with its window.
    EXPECT_FALSE(info.pb->isVisibleTo(&info));

    // Called through the base type, to check that the interface's calls reach this window's
    // labels.
    StartupProgress &progress = info;
    progress.setVersionText(QStringLiteral("Version 7.035z"));
    progress.setDbName(QStringLiteral("zelmo"));
    EXPECT_EQ(info.LVersion->text(), QStringLiteral("Version 7.035z"));
    EXPECT_EQ(info.LDbName->text(), QStringLiteral("zelmo"));

    info.SetProgress(42);
    EXPECT_EQ(info.pb->value(), 42);
}

TEST(TFInfo, Logo)
{
    TFInfo info;
    info.LoadLogoResource(QStringLiteral("LOGO"));
    EXPECT_FALSE(info.ILogo->pixmap().isNull());
    TFInfo other;
    // An unknown resource name throws and leaves the logo empty.
    EXPECT_THROW(other.LoadLogoResource(QStringLiteral("NOT_A_PICTURE")), std::runtime_error);
    EXPECT_TRUE(other.ILogo->pixmap().isNull());
}

TEST(TFInfo, RestoreProgressWindow)
{
    TFInfo splash;
    auto restore = splash.openRestoreProgress(QStringLiteral("Import de la base vierge"));
    // The progress window is not returned, only a handle to it, so it is looked for among the
    // top-level windows as the visible TFInfo that is not the splash.
    TFInfo *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *i = dynamic_cast<TFInfo *>(w); i && i != &splash && i->isVisible())
            window = i;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m->toPlainText(), QStringLiteral("Import de la base vierge"));
    EXPECT_TRUE(window->pb->isVisible());
    // With a maximum of 100 the number given to setProgress is a percentage.
    EXPECT_EQ(window->pb->maximum(), 100);
    restore->setProgress(60);
    EXPECT_EQ(window->pb->value(), 60);
}

// Raw amounts count ten-thousandths: "12,34" is 123400 and "0,0001" is 1, the smallest step. Comma
// and point both separate decimals, spaces and the euro sign are skipped, and an empty text gives
// no amount, which differs from zero.
TEST(AskAmount, ReadsAmountsExactly)
{
    TFAskAmount d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Amount input"));
    EXPECT_EQ(d.bValidate->text(), QStringLiteral("Validate"));
    const struct {
        const char *text;
        std::optional<Money> value;
    } cases[] = {
        {"12,34", Money::fromRaw(123400)},
        {"-3.5", Money::fromRaw(-35000)},
        {"1 234,56 €", Money::fromRaw(12345600)},
        {"0,0001", Money::fromRaw(1)},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        d.EMontant->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(d.amount(), c.value) << c.text;
    }
    // The text that setAmount writes has to be readable by amount(): -123.45 goes in and comes
    // back unchanged.
    d.setAmount(Money::fromRaw(-1234500));
    EXPECT_EQ(d.amount(), Money::fromRaw(-1234500));
}

TEST(AskDate, CaptionAndEditor)
{
    TFAskDate d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Date input"));
    EXPECT_TRUE(d.EDate->calendarPopup());
    d.l1->setText(QStringLiteral("Date de vente"));
    d.EDate->setDate(QDate(2023, 5, 3));
    whenShown<TFAskDate>([](TFAskDate *dlg) { dlg->bValidate->click(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    // The dialog is a local, so its editor can still be read after exec() has returned.
    EXPECT_EQ(d.EDate->date(), QDate(2023, 5, 3));
}

TEST(FormattedMessage, MarkupBecomesRichTextAndNothingElseDoes)
{
    // Plain text is escaped while the known tags become HTML, so "a < b" shows its sign instead of
    // opening a tag, and a line feed becomes <br>.
    const struct {
        const char *markup;
        const char *html;
    } cases[] = {
        {"[B]Nouvelle version[/B] disponible", "<B>Nouvelle version</B> disponible"},
        {"[COLOR=RED]Attention[/COLOR]", "<span style=\"color:RED\">Attention</span>"},
        {"[URL=https://example.org/dl]ici[/URL]", "<a href=\"https://example.org/dl\">ici</a>"},
        {"a < b & c", "a &lt; b &amp; c"},
        {"ligne 1\nligne 2", "ligne 1<br>ligne 2"},
        // Quotes and brackets in an address stay escaped inside the attribute.
        {"[URL=\"><script>]x[/URL]", "<a href=\"&quot;&gt;&lt;script&gt;\">x</a>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formattedLabelToHtml(QString::fromUtf8(c.markup)), QString::fromUtf8(c.html)) << c.markup;

    whenShown<TFQelShowMessage>([](TFQelShowMessage *d) {
        EXPECT_TRUE(d->Label1->text().contains(QStringLiteral("<B>x</B>")));
        EXPECT_EQ(d->BOk->text(), QStringLiteral("Ok"));
        d->BOk->click();
    });
    ShowFormattedMessage(QStringLiteral("[B]x[/B]"));
}

} // namespace
} // namespace zelmo

namespace zelmo
{
namespace
{

TEST(TDMGlyphs, FixedPositionsHoldPictures)
{
    TDMGlyphs glyphs;
    for (int index : {int(TDMGlyphs::Ok), int(TDMGlyphs::Cancel), int(TDMGlyphs::Password)}) {
        EXPECT_FALSE(glyphs.general(index).pixmap(16, 16).isNull()) << index;
        EXPECT_FALSE(glyphs.large(index).pixmap(24, 24).isNull()) << index;
    }
    // Count and -1 both lie outside the list of pictures and give a null icon instead of failing.
    EXPECT_TRUE(glyphs.general(TDMGlyphs::Count).isNull());
    EXPECT_TRUE(glyphs.general(-1).isNull());
    EXPECT_FALSE(glyph(TDMGlyphs::Ok).isNull()); // without the program's instance too
}

} // namespace
} // namespace zelmo
