/*
 * Runs the title card against a real PostgreSQL database and checks what its saves, drops, closing
 * and captions leave in the tables and on screen. Each test builds a CardDatabase from a seed
 * script, opens a TFFicheTitre on a title's key or on -1 for a new one, changes its datasets and
 * drives its widgets by object name. The results are then read back with SQL, so they show what
 * was stored and not what the card still holds in memory. RecordingInteraction takes the user's
 * place: it collects messages and questions and hands out the answers queued in it, so these must
 * be set before the action that asks.
 */
#include "appcore/data/Dataset.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"
#include "appcore/translation/ResourceStrings.h"
#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"
#include "entitylists/TitleCardData.h"
#include "entitylists/ui/TFFicheTitre.h"
#include "tests/entitylists/ui/CardTestSupport.h"
#include "tests/support/NamedChild.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"

#include "appcore/ui/widgets/GridNavigator.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace zelmo;
using entitylists::TFFicheTitre;

namespace
{

// Looks the text up under the card's own resource group, so an expected message follows the
// resource in the current language. Names must be plain Latin-1.
QString fr(const char *name)
{
    return resourceString(QStringLiteral("FicheTitre"), QString::fromLatin1(name));
}

// Builds what a drag from a contract list would carry. Each row holds its values in the order of
// the columns, and key 1 gets the number "C-1". There is no ratio column on purpose: links made
// from these rows have no share of their own.
ui::DraggedRows contractRows(const QVector<qint64> &keys)
{
    ui::DraggedRows rows;
    rows.columns = QStringList{QStringLiteral("idcontrat"), QStringLiteral("numero")};
    for (qint64 k : keys)
        rows.rows.append({Variant(k), Variant(QStringLiteral("C-%1").arg(k))});
    return rows;
}

} // namespace

// The ISRC code row follows the title's isrc column, in the title's save.
TEST(TitleCard, TheIsrcCodeRowFollowsTheTitle)
{
    ZELMO_REQUIRE_PG();
    // One save per case, each on a fresh database, so codes left by one case can't satisfy the
    // next.
    struct Case {
        const char *name;
        qint64 key;             // -1: a new title
        const char *extraCodes; // rows there before the save
        std::function<void(Dataset &)> change;
        QStringList expected; // "type:code" of the title's codes after the save
    };
    // Makes a one-field edit. The lambda copies the value but keeps only the pointer to the field
    // name, so pass string literals, which outlive the table of cases.
    auto set = [](const char *field, const Variant &v) {
        return [field, v](Dataset &ds) { ds.setFieldValue(QString::fromLatin1(field), v); };
    };
    // In the "ISRC changed" case the row FRZ011200001 gives way to FRZ011200002 while REF:X stays,
    // so only ISRC rows may be touched. In the last case the new value already has a row of its
    // own: the old row must go and no second FRZ011200009 may appear, which leaves one row out of
    // two.
    const Case cases[] = {
        {"new title with an ISRC",
         -1,
         "",
         [](Dataset &ds) {
             ds.setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Neuf")));
             ds.setFieldValue(QStringLiteral("isrc"), Variant(QStringLiteral("FRZ019900001")));
         },
         {"ISRC:FRZ019900001"}},
        {"new title without an ISRC", -1, "", set("nom", Variant(QStringLiteral("Neuf"))), {}},
        {"ISRC changed",
         1,
         "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC','FRZ011200001',1),('REF','X',1)",
         set("isrc", Variant(QStringLiteral("FRZ011200002"))),
         {"ISRC:FRZ011200002", "REF:X"}},
        {"ISRC cleared",
         1,
         "INSERT INTO codes (codetype, code, idtitre) VALUES ('ISRC','FRZ011200001',1)",
         set("isrc", Variant::null()),
         {}},
        {"other column only",
         1,
         "INSERT INTO codes (codetype, code, idtitre) VALUES ('REF','X',1)",
         set("nom", Variant(QStringLiteral("Premier bis"))),
         {"REF:X"}},
        {"equal code row already there",
         1,
         "INSERT INTO codes (codetype, code, idtitre) VALUES "
         "('ISRC','FRZ011200001',1),('ISRC','FRZ011200009',1)",
         set("isrc", Variant(QStringLiteral("FRZ011200009"))),
         {"ISRC:FRZ011200009"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingInteraction ui;
        // The extra codes are part of the seed script, so they exist before the card opens and
        // reads its data.
        test::CardDatabase db(QString::fromUtf8(test::kCatalogue) + QString::fromUtf8(c.extraCodes));
        auto card = test::openCard<TFFicheTitre>(db, c.key);
        if (c.key == -1)
            card->startNewRecord();
        // The edit comes after startNewRecord, so that for key -1 it lands in the new row.
        c.change(*card->data().qTitres);
        // This button saves and leaves the card open, which lets the checks below still read its
        // datasets.
        test::namedChild<QPushButton>(card, "BValiderSansFermer")->click();
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(QLatin1Char('|')).toStdString();
        // Read after the save, since a new title was opened with -1 and has no usable key before
        // it is stored.
        const qint64 key = card->data().qTitres->currentKey();
        // Sorting is on the joined text, so ISRC rows come before REF rows whatever order they
        // were inserted in.
        EXPECT_EQ(
            db.column(QStringLiteral("SELECT codetype||':'||code FROM codes WHERE idtitre=:k ORDER BY 1"),
                      {{QStringLiteral("k"), Variant(key)}}),
            c.expected);
        // A completed save must also end the edit, or closing the card would ask about changes
        // already stored.
        EXPECT_FALSE(card->data().qTitres->isEditing());
    }
}

// A code row the server refuses leaves the title as it was, and the card
// keeps the change pending.
TEST(TitleCard, ACodeTheServerRefusesLeavesTheTitleUnchanged)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // The trigger refuses one code value on insert into codes and leaves titres alone. The title's
    // own update is therefore valid, and it can only be undone if both writes share one
    // transaction.
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue) + QStringLiteral(R"(
CREATE FUNCTION refuse_code() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN IF NEW.code = 'FRZ000000000' THEN RAISE EXCEPTION 'code refusé'; END IF; RETURN NEW; END $$;
CREATE TRIGGER refuse_code BEFORE INSERT ON codes FOR EACH ROW EXECUTE FUNCTION refuse_code();
)"));
    auto card = test::openCard<TFFicheTitre>(db, 1);
    card->data().qTitres->setFieldValue(QStringLiteral("isrc"), Variant(QStringLiteral("FRZ000000000")));
    // A second changed column shows that the whole title row is rolled back, not just its ISRC.
    card->data().qTitres->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Changé")));
    test::namedChild<QPushButton>(card, "BValiderSansFermer")->click();
    // Stops here on any other count, because the next line indexes the first message.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("code refusé")));
    EXPECT_EQ(db.column(QStringLiteral("SELECT nom||':'||isrc FROM titres WHERE idtitre=1")),
              QStringList({"Premier:FRZ011200001"}));
    // The seed puts no codes in this database, so a single row here would be left over from the
    // refused save.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM codes")), 0);
    EXPECT_TRUE(card->data().qTitres->isEditing());

    // Closing asks; Yes fails again and the window stays open.
    ui.answers = {Answer::Yes};
    // The queued Yes makes closing try the same save, which hits the same trigger. The failure
    // must cancel the close, or the user's changes would be lost with the window.
    EXPECT_FALSE(card->close());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(ui.questions, QStringList({fr("Ask_SaveTitleData")}));
}

// An ISRC or UPC typed in part is refused before anything is written; an
// odd code read from the database does not stop other changes.
TEST(TitleCard, APartialCodeIsRefusedBeforeTheSave)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Title 2 gets its malformed UPC by plain SQL, which goes round the card's own check.
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue) +
                          QStringLiteral("UPDATE titres SET upc='12-34' WHERE idtitre=2;"));
    auto card = test::openCard<TFFicheTitre>(db, 1);
    // Five characters of the twelve an ISRC has.
    card->data().qTitres->setFieldValue(QStringLiteral("isrc"), Variant(QStringLiteral("FRZ01")));
    test::namedChild<QPushButton>(card, "BValiderSansFermer")->click();
    // Comparing the whole list also proves that no server error follows the card's own message.
    EXPECT_EQ(ui.messages, QStringList({"ISRC incorrect : « FRZ01 »"}));
    EXPECT_TRUE(card->data().qTitres->isEditing());
    EXPECT_EQ(db.column(QStringLiteral("SELECT isrc FROM titres WHERE idtitre=1")),
              QStringList({"FRZ011200001"}));

    ui.messages.clear();
    auto other = test::openCard<TFFicheTitre>(db, 2);
    // Only the label changes. The stored "12-34" is left untouched and must not block this save.
    other->data().qTitres->setFieldValue(QStringLiteral("label"), Variant(QStringLiteral("Qel")));
    test::namedChild<QPushButton>(other, "BValiderSansFermer")->click();
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(db.column(QStringLiteral("SELECT label FROM titres WHERE idtitre=2")), QStringList({"Qel"}));
}

// Three contracts dropped, one already linked: two links, one message
// naming its number, one refresh of the grid.
TEST(TitleCard, DroppedContractsAreLinkedOnceEach)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue));
    auto card = test::openCard<TFFicheTitre>(db, 1);
    // Attached before the drop, so that it counts each reset the drop causes.
    QSignalSpy refreshes(card->data().qTitreContrats, &RowSource::sourceReset);
    // Contract 1 is already linked by the seed with a ratio of 40; 2 and 3 are new.
    card->dropContracts(contractRows({1, 2, 3}));
    EXPECT_EQ(ui.messages,
              QStringList({fr("Err_ContractIsAlreadyAttachedToThisTitle").replace("%s", "C-1")}));
    // The check above takes its text from the resources on both sides, so this literal pins the
    // French wording itself.
    EXPECT_EQ(ui.messages[0], QStringLiteral("Le contrat C-1 est déjà présent sur ce titre."));
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_EQ(card->data().qTitreContrats->rowCount(), 3);
    // Null joined to text gives Null in SQL, hence the coalesce to "-". The existing link keeps
    // its 40: dropping a contract again must not reset its ratio.
    EXPECT_EQ(db.column(QStringLiteral("SELECT idcontrat||':'||coalesce(ratio::text,'-') FROM titrecontrat "
                                       "WHERE idtitre=1 ORDER BY idcontrat")),
              QStringList({"1:40", "2:-", "3:-"}));

    // Rows of a grid without contracts link nothing.
    ui.messages.clear();
    // The key 2 is also a valid contract key, so the refusal has to come from the missing
    // idcontrat column and not from the value.
    ui::DraggedRows titles;
    titles.columns = {QStringLiteral("idtitre")};
    titles.rows = {{Variant(2)}};
    card->dropContracts(titles);
    EXPECT_EQ(ui.messages, QStringList({fr("Err_YouMustDragAContractHere")}));
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titrecontrat")), 3);

    // Deleting a link from the navigator asks nothing.
    card->data().qTitreContrats->setCurrentRow(card->data().qTitreContrats->rowOfKey(
        db.c()
            .selectValue(QStringLiteral("SELECT idtitrecontrat FROM titrecontrat WHERE idcontrat=3"))
            .toInt64()));
    // The navigator deletes the current row, which is why contract 3's link is first made current
    // by its key. The count then falls from 3 to 2.
    test::namedChild<ui::GridNavigator>(card, "navContrats")->click(ui::GridNavigator::Delete);
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titrecontrat WHERE idtitre=1")), 2);
}

// Contracts dragged from another title's card carry their ratio; from a
// list without ratios they get none (Null: the full share).
TEST(TitleCard, ADroppedContractCarriesItsRatioWhenTheSourceHasOne)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Title 1 now has two links, 40 from the seed and 12.5 from here, while title 2 has none.
    test::CardDatabase db(
        QString::fromUtf8(test::kCatalogue) +
        QStringLiteral("INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (1, 2, 12.5);"));
    auto source = test::openCard<TFFicheTitre>(db, 1);
    auto target = test::openCard<TFFicheTitre>(db, 2);
    test::namedChild<ui::GridView>(source, "tvContrats")->selectSourceRows({0, 1});
    const ui::DraggedRows dragged = test::namedChild<ui::GridView>(source, "tvContrats")->draggedRows();
    // Without this column the drop would still link both contracts, only without shares, so the
    // test stops here.
    ASSERT_TRUE(dragged.hasColumn(QStringLiteral("ratio")));
    target->dropContracts(dragged);
    EXPECT_EQ(db.column(QStringLiteral(
                  "SELECT idcontrat||':'||ratio FROM titrecontrat WHERE idtitre=2 ORDER BY 1")),
              QStringList({"1:40", "2:12.5"}));
    // The same target now receives rows without a ratio column; the link must store Null and not
    // borrow a share from the earlier drop.
    target->dropContracts(contractRows({3}));
    EXPECT_EQ(db.column(QStringLiteral("SELECT coalesce(ratio::text, 'null') FROM titrecontrat "
                                       "WHERE idtitre=2 AND idcontrat=3")),
              QStringList({"null"}));
    EXPECT_TRUE(ui.messages.isEmpty());
}

// A link without a share (Null or 0) is paid 100 %: the grid shows it so,
// marked as the default share, and the footer counts it so.
TEST(TitleCard, LinksWithoutAShareShowAndTotalTheFullShareTheyArePaid)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // Null and 0 are the two stored forms of "no share", one on each link.
    test::CardDatabase db(
        QString::fromUtf8(test::kCatalogue) +
        QStringLiteral(
            "INSERT INTO titrecontrat (idtitre, idcontrat, ratio) VALUES (2, 2, NULL), (2, 3, 0);"));
    auto card = test::openCard<TFFicheTitre>(db, 2);
    auto *grid = test::namedChild<ui::GridView>(card, "tvContrats");
    test::expectDefaultSharesShownAsPaid(*grid, 2);
    // A share of its own shows as it is.
    db.c().exec(QStringLiteral("UPDATE titrecontrat SET ratio = 25 WHERE idtitre = 2 AND idcontrat = 3"));
    // The update went straight through the connection, so the dataset has to read the rows again
    // before the footer can change.
    card->data().qTitreContrats->refresh();
    // 100 for contract 2, whose Null counts as the full share, plus 25 for contract 3. The total
    // may exceed 100.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("ratio")).toDouble(), 125.0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

// A new title not yet saved: tabs and drops are refused with their messages.
TEST(TitleCard, AnUnsavedNewTitleRefusesTabsAndDrops)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue));
    auto card = test::openCard<TFFicheTitre>(db, -1);
    card->startNewRecord();
    // The name is still empty, so the caption ends in its separating space.
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Titre "));
    EXPECT_FALSE(test::namedChild<ui::GridView>(card, "tvContrats")->isEnabled());
    // The card puts the current tab back to the general one, and the sales dataset is never
    // opened, as there is no title key to query by.
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheTitre::TabVentes);
    EXPECT_EQ(test::namedChild<QTabWidget>(card, "lgOnglets")->currentIndex(), TFFicheTitre::TabGeneral);
    EXPECT_FALSE(card->data().qVentes->isOpen());
    card->dropContracts(contractRows({2}));
    // The general drop entry point must recognise contract rows by itself and refuse them with the
    // same message as dropContracts.
    card->dropRows(contractRows({2}));
    EXPECT_EQ(ui.messages, QStringList({fr("Err_MustSaveFirst"), fr("Err_SaveTitleBeforeAttachingAContract"),
                                        fr("Err_SaveTitleBeforeAttachingAContract")}));
    // The one row is the seed's own link.
    EXPECT_EQ(db.count(QStringLiteral("SELECT count(*) FROM titrecontrat")), 1);

    // Once saved: the grid takes drops, the tabs open their data, the
    // releases drop links once and names what is already there.
    ui.messages.clear();
    test::namedChild<QLineEdit>(card, "ENom")->setText(QStringLiteral("Nouveau"));
    card->data().qTitres->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Nouveau")));
    test::namedChild<QPushButton>(card, "BValiderSansFermer")->click();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Titre Nouveau"));
    EXPECT_TRUE(test::namedChild<ui::GridView>(card, "tvContrats")->isEnabled());
    test::namedChild<QTabWidget>(card, "lgOnglets")->setCurrentIndex(TFFicheTitre::TabSupports);
    // A tab's dataset opens when the tab is first shown, which is possible now that the title has
    // a key.
    EXPECT_TRUE(card->data().qTitreSupport->isOpen());
    ui::DraggedRows releases;
    releases.columns = {QStringLiteral("idsupport")};
    // Release 1 appears twice in one drop: the first row links it, the second is reported by its
    // name "Album", and release 2 still gets linked. Two links result from three rows.
    releases.rows = {{Variant(1)}, {Variant(1)}, {Variant(2)}};
    card->dropReleases(releases);
    EXPECT_EQ(ui.messages, QStringList({"Le support Album est déjà lié à ce titre."}));
    EXPECT_EQ(card->data().qTitreSupport->rowCount(), 2);
}

// Closing: Cancel to the title's question still asks about the contracts and
// the codes, and the window stays open; No to all closes without saving.
TEST(TitleCard, ClosingAsksPerDatasetAndCancelKeepsTheWindow)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    // The code row gives qCodes something to edit, so that all three datasets have a change
    // pending.
    test::CardDatabase db(
        QString::fromUtf8(test::kCatalogue) +
        QStringLiteral("INSERT INTO codes (codetype, code, idtitre) VALUES ('REF','X',1);"));
    auto card = test::openCard<TFFicheTitre>(db, 1);
    card->data().qTitres->setFieldValue(QStringLiteral("nom"), Variant(QStringLiteral("Autre")));
    card->data().qTitreContrats->setFieldValue(QStringLiteral("ratio"), Variant(55.0));
    card->data().qCodes->setFieldValue(QStringLiteral("code"), Variant(QStringLiteral("Y")));
    // Answers are used in the order of the questions: Cancel for the title, No for the contracts,
    // Yes for the codes.
    ui.answers = {Answer::Cancel, Answer::No, Answer::Yes};
    EXPECT_FALSE(card->close());
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(ui.questions, QStringList({fr("Ask_SaveTitleData"), fr("Ask_SaveContractData"),
                                         QStringLiteral("Enregistrer les modifications ?")}));
    // The Yes is honoured even though an earlier Cancel keeps the window open.
    EXPECT_EQ(db.column(QStringLiteral("SELECT code FROM codes")), QStringList({"Y"}));
    EXPECT_TRUE(card->data().qTitres->isEditing());

    // "Annuler" drops the title and contract changes; nothing left to ask.
    ui.questions.clear();
    test::namedChild<QPushButton>(card, "BAnnuler")->click();
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_EQ(db.column(QStringLiteral("SELECT nom FROM titres WHERE idtitre=1")), QStringList({"Premier"}));
    // The edited 55 never reached the table.
    EXPECT_EQ(db.column(QStringLiteral("SELECT ratio::text FROM titrecontrat WHERE idtitre=1")),
              QStringList({"40"}));
}

// The card's captions follow the interface language.
TEST(TitleCard, CaptionsFollowTheLanguage)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction ui;
    test::CardDatabase db(QString::fromUtf8(test::kCatalogue));
    // The setting takes a folder, so it is derived from the path of the English file.
    LanguageManager::instance().setDataFolder(
        QFileInfo(test::resourcePath(QStringLiteral("lang/en.tsv"))).absolutePath());
    auto card = test::openCard<TFFicheTitre>(db, 1);
    EXPECT_EQ(test::namedChild<QPushButton>(card, "BValider")->text(), QStringLiteral("Valider"));
    // The card is already open here, so its captions have to change in place.
    ASSERT_TRUE(LanguageController::instance().setLanguage(QStringLiteral("en")));
    EXPECT_EQ(test::namedChild<QPushButton>(card, "BValider")->text(), QStringLiteral("OK"));
    EXPECT_EQ(test::namedChild<QTabWidget>(card, "lgOnglets")->tabText(TFFicheTitre::TabGeneral),
              QStringLiteral("General"));
    EXPECT_EQ(test::namedChild<QGroupBox>(card, "GContrats")->title(), QStringLiteral("Linked contracts"));
    // Switching back checks the return path and also resets the language, which is held by a
    // shared instance and would otherwise carry over to later tests in this process.
    LanguageController::instance().setLanguage(QStringLiteral("fr"));
    EXPECT_EQ(test::namedChild<QPushButton>(card, "BValider")->text(), QStringLiteral("Valider"));
    EXPECT_EQ(test::namedChild<QGroupBox>(card, "GContrats")->title(), QStringLiteral("Contrats associés"));
    // This label shows the title's key, not a caption, so neither language change may overwrite
    // it.
    EXPECT_EQ(test::namedChild<QLabel>(card, "LIdTitre")->text(), QStringLiteral("1"));
}
