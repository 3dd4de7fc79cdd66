/*
 * Drives manual matching from the sales window through the real identification dialogs, for
 * releases and then for titles. The click on the manual match button does not return until the run
 * is over, so a repeating timer started beforehand finds each modal dialog, records what it shows
 * and answers it. What was recorded is checked after the click returns, followed by the codes, the
 * sales lines and the closing toast. The dialogs are registered for the whole process, so each
 * test ends by clearing them.
 */
#include "../MatchingTestSupport.h"

#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "entitylists/ui/TFAskIdentifieSupport.h"
#include "entitylists/ui/TFAskIdentifieTitre.h"
#include "salesimports/ui/IdentificationDialogsRegistration.h"
#include "salesimports/ui/MatchIdentification.h"
#include "salesimports/ui/TFMatchSales.h"
#include "tests/support/NamedChild.h"
#include "tests/support/RecordingInteraction.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using namespace zelmo;
using namespace zelmo::salesimports;
using namespace zelmo::salesimports::test;
using zelmo::test::namedChild;

namespace
{

// A manual release match answered through the real dialog: the first group
// is confirmed with "Ok" on the row the dialog focused, the second closed by
// its window box. The group's codes are registered once, under the
// distributor's signature and the import, and its lines carry the first one.
TEST(IdentificationDialogs, ManualReleaseMatchThroughTheRealDialog)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    QTemporaryDir settingsDir;
    // Redirecting both formats before a window exists keeps the dialogs from reading or changing
    // the settings of whoever runs the tests.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    zelmo::test::RecordingInteraction interaction;
    QueryHelpers helpers{t.db.connection, interaction};
    CodeCaches caches{t.db.connection, helpers};

    // Three releases make the focus check count: a dialog that merely rested on the first row
    // would show "Alpha".
    t.release("Alpha");
    t.release("Zebra");
    const int zebraAlbum = t.release("Zebra Album");
    // Two lines with the same fields form one group, so they are asked about once.
    const Fields group1{{"releasetitle", "Zebra Album"},
                        {"releaseartists", "Zed"},
                        {"upc", "0123"},
                        {"rcode1type", "CATNO"},
                        {"rcode1", "Z-1"}};
    const int line1 = t.line("S", group1);
    const int line2 = t.line("S", group1);
    const int other = t.line("S", {{"releasetitle", "Zz Inconnu"}});

    registerIdentificationDialogs(t.db.connection, caches);
    struct Seen {
        QString number, title, codeType;
        qint64 focused = -1;
    };
    std::vector<Seen> seen;
    // The timer can fire again while an answered dialog is still up, and this pointer keeps it
    // from being answered twice. Being a QPointer, it turns null when the dialog is destroyed, so
    // a new dialog at the same address is not taken for the old one.
    QPointer<QWidget> handled;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // The cast gives null for other modal windows and for none, and the timer then simply
        // waits for its next turn.
        auto *dialog = qobject_cast<entitylists::TFAskIdentifieSupport *>(QApplication::activeModalWidget());
        if (!dialog || dialog == handled)
            return;
        handled = dialog;
        // The fields are read before the answer, since a click on "Ok" ends the dialog.
        seen.push_back({zelmo::test::namedChild<QLineEdit>(dialog, "ENumLigne")->text(),
                        zelmo::test::namedChild<QLineEdit>(dialog, "ETitre")->text(),
                        zelmo::test::namedChild<QLineEdit>(dialog, "ECodeType")->text(),
                        dialog->focusedKey()});
        if (seen.size() == 1)
            zelmo::test::namedChild<QPushButton>(dialog, "BOk")->click();
        else
            dialog->close();
    });
    answer.start();

    auto window = std::make_unique<TFMatchSales>(t.db.connection, caches, t.import);
    window->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(namedChild<QPushButton>(window, "BReleasesManualMatch")->isEnabled());
    // The run, with its dialogs and their event loops, takes place inside this click.
    namedChild<QPushButton>(window, "BReleasesManualMatch")->click();
    answer.stop();

    // Three lines make two groups, hence two dialogs and the "/ 2" in their numbers.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].number, "1 / 2");
    EXPECT_EQ(seen[0].title, "Zebra Album");
    // The group has a UPC as well, but the dialog shows the type of its first "rcode" field.
    EXPECT_EQ(seen[0].codeType, "CATNO");
    // "Zebra" is reached first, "Zebra " moves on to "Zebra Album".
    EXPECT_EQ(seen[0].focused, zebraAlbum);
    EXPECT_EQ(seen[1].number, "2 / 2");

    // Each code appears once although two lines carry it. Sorting by idcode shows the order of
    // registration, with the UPC first.
    EXPECT_EQ(
        t.text("SELECT string_agg(concat_ws(':', codetype, code, provider, idimport), ',' ORDER BY idcode) "
               "FROM codes"),
        QStringLiteral("UPC:0123:DIS:%1,CATNO:Z-1:DIS:%1").arg(t.import));
    const int upcCode = t.number("SELECT idcode FROM codes WHERE codetype='UPC'");
    for (int line : {line1, line2}) {
        EXPECT_EQ(t.number("SELECT idsupport FROM ventes WHERE idvente=:v", {{"v", line}}), zebraAlbum);
        EXPECT_EQ(t.number("SELECT idcode FROM ventes WHERE idvente=:v", {{"v", line}}), upcCode);
    }
    // The close box ends the run like "Annuler": nothing for that group.
    EXPECT_TRUE(t.value("SELECT idsupport FROM ventes WHERE idvente=:v", {{"v", other}}).isNull());
    ASSERT_FALSE(interaction.toasts.empty());
    // The group was linked to a release that already existed, so none counts as created.
    EXPECT_EQ(interaction.toasts.back().text, "0 support(s) créé(s)");

    // Empty handlers replace those built on this test's connection and caches, which end with the
    // test.
    registerIdentifySupportDialog({});
    registerIdentifyTitreDialog({});
}

// The title dialog: "Voir sur Soundcloud" only for a Soundcloud code, the
// focus found by the first 9 characters of the title only ("Chanson d"
// rests on the first such title), "Ok" links the group to it.
TEST(IdentificationDialogs, ManualTitleMatchThroughTheRealDialog)
{
    ZELMO_REQUIRE_PG();
    MatchingFixture t;
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    zelmo::test::RecordingInteraction interaction;
    QueryHelpers helpers{t.db.connection, interaction};
    CodeCaches caches{t.db.connection, helpers};

    // Both titles begin with "Chanson d", so the focus cannot tell them apart. It rests on
    // "automne" although the line's own title says "hiver".
    const int chanson = t.title("Chanson d'automne");
    t.title("Chanson d'hiver");
    const int line =
        t.line("T", {{"title", "Chanson d'hiver (remix)"}, {"tcode1type", "SCLOUDID"}, {"tcode1", "42"}});
    const int plain = t.line("T", {{"title", "Zz"}});

    registerIdentificationDialogs(t.db.connection, caches);
    std::vector<std::pair<QString, bool>> soundcloud;
    // Starts at a value that is no title's key, so a dialog that never opened cannot pass the
    // check below.
    qint64 focused = -2;
    QPointer<QWidget> handled;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<entitylists::TFAskIdentifieTitre *>(QApplication::activeModalWidget());
        if (!dialog || dialog == handled)
            return;
        handled = dialog;
        // Stays false both when the action is hidden and when the field has no such action at all.
        bool shown = false;
        for (QAction *a : zelmo::test::namedChild<QLineEdit>(dialog, "Ecode")->actions())
            if (a->toolTip() == "Voir sur Soundcloud")
                shown = a->isVisible();
        soundcloud.push_back({zelmo::test::namedChild<QLabel>(dialog, "LNumLigne")->text(), shown});
        if (soundcloud.size() == 1) {
            focused = dialog->focusedKey();
            zelmo::test::namedChild<QPushButton>(dialog, "BOk")->click();
        } else {
            // Skipping leaves the second group unmatched, which the check on its line confirms at
            // the end.
            zelmo::test::namedChild<QPushButton>(dialog, "BSkip")->click();
        }
    });
    answer.start();

    auto window = std::make_unique<TFMatchSales>(t.db.connection, caches, t.import);
    window->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(namedChild<QPushButton>(window, "BTitlesManualMatch")->isEnabled());
    namedChild<QPushButton>(window, "BTitlesManualMatch")->click();
    answer.stop();

    ASSERT_EQ(soundcloud.size(), 2u);
    EXPECT_EQ(soundcloud[0], std::pair(QStringLiteral("1 / 2"), true));
    EXPECT_EQ(soundcloud[1], std::pair(QStringLiteral("2 / 2"), false));
    EXPECT_EQ(focused, chanson);
    // The line takes the focused title, as "Ok" accepts the row the dialog rests on.
    EXPECT_EQ(t.number("SELECT idtitre FROM ventes WHERE idvente=:v", {{"v", line}}), chanson);
    // The code is learned for that title under the distributor's signature, and the skipped group
    // adds none.
    EXPECT_EQ(t.text("SELECT string_agg(concat_ws(':', codetype, code, provider), ',') FROM codes"),
              "SCLOUDID:42:DIS");
    EXPECT_TRUE(t.value("SELECT idtitre FROM ventes WHERE idvente=:v", {{"v", plain}}).isNull());
    EXPECT_EQ(interaction.toasts.back().text, "0 titre(s) créé(s)");

    registerIdentifySupportDialog({});
    registerIdentifyTitreDialog({});
}

} // namespace
