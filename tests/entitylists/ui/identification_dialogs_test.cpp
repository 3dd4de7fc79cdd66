/*
 * Drives the release and title identification dialogs through their named buttons, then checks the
 * dialog result, the messages shown and the rows written. Fixture seeds a few releases and titles,
 * fills in the facts of the line to identify and loads the list; a test then focuses a release by
 * key and clicks. BOk registers the line's codes for that release, and BOkDocumenter also fills
 * the release's empty columns. The list has to be opened before a row can be focused.
 */
#include "appcore/services/CodeCaches.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/TFAskIdentifieSupport.h"
#include "entitylists/ui/TFAskIdentifieTitre.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

using namespace zelmo;
using entitylists::IdentifyDialog;
using entitylists::TFAskIdentifieSupport;
using entitylists::TFAskIdentifieTitre;

namespace
{

// Release 1 has nothing but a name, release 2 has a ref and an empty, non-null codeean, and
// release 3 already carries an EAN. The difference between '' and NULL matters to the tests below.
const char *kReleases = R"(
INSERT INTO supports (idsupport, nom, ref, codeean, interprete) VALUES
  (1, 'Album', NULL, NULL, NULL), (2, 'Single', 'OLD-REF', '', 'Duo'), (3, 'Compilation', NULL, '3760000000017', NULL);
INSERT INTO titres (idtitre, nom, isrc) VALUES (1, 'Premier', 'FRZ011200001'), (2, 'Second', NULL);
)";

// Members are built in the order declared and destroyed in reverse: `codes` needs `db`, and
// `dialog` needs both, so the order must not change.
struct Fixture {
    test::RecordingInteraction ui;
    test::CardDatabase db{QString::fromUtf8(kReleases)};
    CodeCaches codes{db.c(), db.helpers};
    TFAskIdentifieSupport dialog{db.c(), codes};

    Fixture(const QString &ean, const QString &type, const QString &code)
    {
        test::namedChild<QLineEdit>(&dialog, "ETitre")->setText(QStringLiteral("Titre ligne"));
        test::namedChild<QLineEdit>(&dialog, "EArtistes")->setText(QStringLiteral("Artiste ligne"));
        test::namedChild<QLineEdit>(&dialog, "EEAN")->setText(ean);
        test::namedChild<QLineEdit>(&dialog, "ECodeType")->setText(type);
        test::namedChild<QLineEdit>(&dialog, "ECode")->setText(code);
        // This value ends up in the provider column of the codes that are registered.
        dialog.Sig = QStringLiteral("BELIEVE");
        dialog.openList();
        dialog.show();
    }
    // Gives the release as one string, ref|codeean|nom|interprete, with '-' for NULL. An empty
    // string stays visible as nothing between two bars: release 2 starts as "OLD-REF||Single|Duo".
    QStringList release(qint64 id)
    {
        return db.column(
            QStringLiteral(
                "SELECT coalesce(ref,'-')||'|'||coalesce(codeean,'-')||'|'||coalesce(nom,'-')||'|'||"
                "coalesce(interprete,'-') FROM supports WHERE idsupport=:k"),
            {{QStringLiteral("k"), Variant(id)}});
    }
};

} // namespace

TEST(IdentificationDialogs, OkRegistersTheLineCodesForTheFocusedRelease)
{
    // Has to precede the fixture, whose members need the database as soon as they are built.
    ZELMO_REQUIRE_PG();
    Fixture f(QStringLiteral("3760000000017"), QStringLiteral("REF"), QStringLiteral("ABC-1"));
    ASSERT_TRUE(f.dialog.focusKey(1));
    test::namedChild<QPushButton>(&f.dialog, "BOk")->click();
    EXPECT_EQ(f.dialog.result(), IdentifyDialog::Ok);
    EXPECT_EQ(f.dialog.Resultat, 1);
    // The EAN is stored as type UPC and comes first, followed by the code with its own type.
    // Release 3 already has this EAN as its codeean, but the codes go to the focused release 1.
    EXPECT_EQ(
        f.db.column(QStringLiteral("SELECT codetype||':'||code||':'||provider FROM codes WHERE idsupport=1 "
                                   "ORDER BY idcode")),
        (QStringList{"UPC:3760000000017:BELIEVE", "REF:ABC-1:BELIEVE"}));
    // "Ok" documents nothing.
    EXPECT_EQ(f.release(1), QStringList{"-|-|Album|-"});
    EXPECT_TRUE(f.ui.messages.isEmpty());
}

TEST(IdentificationDialogs, OkAndDocumentFillsOnlyEmptyColumns)
{
    ZELMO_REQUIRE_PG();
    struct Case {
        const char *name;
        qint64 release;
        const char *type;
        const char *code;
        const char *expected;
    };
    // In the second case 'OLD-REF' and 'Duo' are kept, while the codeean '' counts as empty and
    // receives the line's EAN. The third differs from the first only in its code, and the ref
    // stays NULL because only a REF code may fill it.
    const Case cases[] = {
        {"empty columns filled, REF code as ref", 1, "REF", "ABC-1",
         "ABC-1|3760000000099|Album|Artiste ligne"},
        {"a set ref stays, an empty codeean is filled", 2, "REF", "ABC-1",
         "OLD-REF|3760000000099|Single|Duo"},
        {"another code type never touches ref", 1, "ISRC", "FRZ011200001",
         "-|3760000000099|Album|Artiste ligne"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the seed rows: the first and third both need release 1 with
        // its columns still empty.
        Fixture f(QStringLiteral("3760000000099"), QString::fromLatin1(c.type), QString::fromLatin1(c.code));
        ASSERT_TRUE(f.dialog.focusKey(c.release));
        test::namedChild<QPushButton>(&f.dialog, "BOkDocumenter")->click();
        EXPECT_EQ(f.dialog.result(), IdentifyDialog::Ok);
        EXPECT_EQ(f.dialog.Resultat, c.release);
        EXPECT_EQ(f.release(c.release), QStringList{QString::fromLatin1(c.expected)});
        // Once documented, nothing is left to write.
        EXPECT_FALSE(entitylists::documentRelease(f.db.c(), c.release, f.dialog.lineFacts()));
    }
}

// A failing registration is shown and keeps the dialog open, without a result.
TEST(IdentificationDialogs, AFailedRegistrationKeepsTheDialogOpen)
{
    ZELMO_REQUIRE_PG();
    Fixture f(QStringLiteral("3760000000017"), QString(), QString());
    // The trigger makes the server refuse every insert into codes, so the failure arises inside
    // the registration itself.
    f.db.c().execScript(QStringLiteral(R"(
CREATE FUNCTION refuse_code() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'code refusé'; END $$;
CREATE TRIGGER refuse BEFORE INSERT ON codes FOR EACH ROW EXECUTE FUNCTION refuse_code();)"));
    ASSERT_TRUE(f.dialog.focusKey(2));
    for (QPushButton *b : {test::namedChild<QPushButton>(&f.dialog, "BOk"),
                           test::namedChild<QPushButton>(&f.dialog, "BOkDocumenter")}) {
        b->click();
        EXPECT_TRUE(f.dialog.isVisible());
        // Still -1, so a caller cannot take the focused release for an identified one.
        EXPECT_EQ(f.dialog.Resultat, -1);
    }
    ASSERT_EQ(f.ui.messages.size(), 2);
    EXPECT_TRUE(f.ui.messages[0].contains(QStringLiteral("code refusé")));
    // The second click would have filled the empty codeean, but when the registration fails the
    // release is left as it was.
    EXPECT_EQ(f.release(2), QStringList{"OLD-REF||Single|Duo"});
}

TEST(IdentificationDialogs, EachButtonGivesItsResult)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(kReleases));
    CodeCaches codes(db.c(), db.helpers);
    // Sends the key straight to the dialog, so the outcome does not depend on which window has the
    // focus.
    auto escape = [](QDialog &d) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &key);
    };
    struct Case {
        const char *name;
        // Takes the common base class, so one entry drives both the release and the title dialog.
        std::function<void(IdentifyDialog &)> press;
        int result;
    };
    const Case cases[] = {
        {"create", [](IdentifyDialog &d) { test::namedChild<QPushButton>(&d, "BCreate")->click(); },
         IdentifyDialog::Yes},
        {"skip", [](IdentifyDialog &d) { test::namedChild<QPushButton>(&d, "BSkip")->click(); },
         IdentifyDialog::Ignore},
        {"cancel", [](IdentifyDialog &d) { test::namedChild<QPushButton>(&d, "BCancel")->click(); },
         IdentifyDialog::Abort},
        {"escape", [&](IdentifyDialog &d) { escape(d); }, IdentifyDialog::Abort},
        {"ok", [](IdentifyDialog &d) { test::namedChild<QPushButton>(&d, "BOk")->click(); },
         IdentifyDialog::Ok},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFAskIdentifieSupport release(db.c(), codes);
        TFAskIdentifieTitre title(db.c());
        for (IdentifyDialog *d :
             {static_cast<IdentifyDialog *>(&release), static_cast<IdentifyDialog *>(&title)}) {
            d->openList();
            // Key 1 exists among both the seeded releases and the seeded titles. The "ok" case
            // needs a focused row.
            d->focusKey(1);
            // None of the expected results is -5, so the check proves that the button set the
            // result and that it was not left over from construction.
            d->setResult(-5);
            d->show();
            c.press(*d);
            EXPECT_EQ(d->result(), c.result) << d->objectName().toStdString();
            EXPECT_FALSE(d->isVisible());
        }
    }
    // The title dialog writes nothing.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM codes WHERE idtitre IS NOT NULL")), 0);
}

// The filter buttons and the filter row's wildcard.
TEST(IdentificationDialogs, TheListsFilter)
{
    ZELMO_REQUIRE_PG();
    Fixture f(QStringLiteral("3760000000017"), QString(), QString());
    EXPECT_EQ(f.dialog.grid()->visibleRowCount(), 3);
    test::namedChild<QPushButton>(&f.dialog, "cxButton1")->click();
    // Only release 3 has the EAN that was typed into the line.
    ASSERT_EQ(f.dialog.grid()->visibleRowCount(), 1);
    // Filters add up: with the EAN filter still on, 'Compilation' would be the only candidate and
    // the name filter would leave nothing.
    f.dialog.grid()->clearFilters();
    // The star stands for any run of characters and case is ignored, so s*GLE finds 'Single'.
    f.dialog.grid()->setFilterText(QStringLiteral("nom"), QStringLiteral("s*GLE"));
    EXPECT_EQ(f.dialog.grid()->visibleRowCount(), 1);

    TFAskIdentifieTitre title(f.db.c());
    // Only the ISRC of the line is given. It belongs to title 1, the single row left after the
    // click on BISRC.
    title.showLine(QStringLiteral("1/1"), {.isrc = QStringLiteral("FRZ011200001")}, false);
    title.openList();
    test::namedChild<QPushButton>(title, "BISRC")->click();
    EXPECT_EQ(title.grid()->visibleRowCount(), 1);
}

// The dialogs come back where the user left them.
TEST(IdentificationDialogs, PlacementIsKeptPerUser)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db;
    {
        // The inner block destroys the first dialog before the second is created, so the size can
        // only come back from what was stored.
        TFAskIdentifieTitre first(db.c());
        first.show();
        first.setGeometry(QRect(40, 50, 810, 610));
        first.done(IdentifyDialog::Abort);
    }
    TFAskIdentifieTitre second(db.c());
    second.show();
    EXPECT_EQ(second.geometry().size(), QSize(810, 610));
}
