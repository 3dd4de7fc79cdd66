// The whole program's windows inside the main window, in both layouts: each
// window the ribbon opens, and each record card, closes its sub-window or
// tab with it when it closes itself, and the next one opens in sight.
#include "tests/program/ProgramWindowsFixture.h"

using namespace program_test;

namespace
{

class ProgramWindows : public ProgramWindowsBase
{
};

// Every action of the ribbon that opens a window: the window opens in sight
// and, when it closes itself, takes its frame or tab with it; the next
// window opens in sight too.
TEST_P(ProgramWindows, EveryRibbonWindowClosesWithItsFrame)
{
    // The main window's own actions that open a window.
    const QStringList ownWindows = {
        QStringLiteral("aTaskScheduler"), QStringLiteral("aConsoleSQL"), QStringLiteral("aCheckTitleRatios"),
        QStringLiteral("aCheckTotalSalesByRetailer"), QStringLiteral("bSQLEditor")};
    int opened = 0;
    for (const ui::MainActionSpec &entry : ui::mainActionSpecs()) {
        const QString name = QString::fromLatin1(entry.name);
        QAction *action = main->action(name);
        const bool opens = (entry.kind == ui::MainActionKind::Window && ui::mainActionHandler(name)) ||
                           ownWindows.contains(name);
        if (!opens || !action->isEnabled())
            continue;
        SCOPED_TRACE(entry.name);
        {
            ModalCloser closer;
            action->trigger();
            settle();
        }
        const QList<QMdiSubWindow *> subs = area()->subWindowList();
        for (QMdiSubWindow *sub : subs) {
            ++opened;
            ASSERT_NE(sub->widget(), nullptr);
            expectInSight(sub, name);
            // What the window's own "Fermer", "Valider" or "Annuler" does.
            ModalCloser closer;
            sub->widget()->close();
            settle();
        }
        expectNothingLeft(name);
    }
    // The lists, the imports, the wizards, the consoles and the tools.
    EXPECT_GE(opened, 27);
}

// The record cards, opened as the lists and the other windows open them:
// "Valider" and "Annuler" close the card's frame or tab.
TEST_P(ProgramWindows, EveryCardClosesWithItsFrame)
{
    for (const QString &column : cardKeyColumns()) {
        SCOPED_TRACE(column.toStdString());
        const Variant key = dm->PgConnection1().selectValue(
            QStringLiteral("SELECT min(%1) FROM %2")
                .arg(column, column == QLatin1String("idad")             ? QStringLiteral("artists")
                             : column == QLatin1String("idbeneficiaire") ? QStringLiteral("beneficiaires")
                             : column == QLatin1String("idvente")        ? QStringLiteral("ventes")
                             : column == QLatin1String("idprojet")       ? QStringLiteral("projets")
                             : column == QLatin1String("idtitre")        ? QStringLiteral("titres")
                             : column == QLatin1String("idsupport")      ? QStringLiteral("supports")
                                                                         : QStringLiteral("contrats")));
        for (const char *press : {"Valider", "Annuler"}) {
            SCOPED_TRACE(press);
            if (!key.isEmptyOrNull()) {
                OpenCardForField(column, key);
                QMdiSubWindow *sub = only(column);
                ASSERT_NE(sub, nullptr);
                expectInSight(sub, column);
                QPushButton *b = button(sub->widget(), QString::fromLatin1(press));
                ASSERT_NE(b, nullptr);
                b->click();
                expectNothingLeft(column + QLatin1Char(' ') + QLatin1String(press));
            }
            // A new record: "Annuler" drops it, "Valider" may refuse an
            // empty record (a message) and then the card stays open.
            ASSERT_TRUE(OpenNewCard(column));
            QMdiSubWindow *fresh = only(column);
            ASSERT_NE(fresh, nullptr);
            expectInSight(fresh, column);
            if (QLatin1String(press) == QLatin1String("Annuler")) {
                button(fresh->widget(), QStringLiteral("Annuler"))->click();
                expectNothingLeft(column + QStringLiteral(" new Annuler"));
            } else {
                area()->closeAllSubWindows();
                settle();
            }
        }
    }
}

// Configuration's "Valider" and "Annuler", and the backup window, which
// closes itself once the backup is over.
TEST_P(ProgramWindows, ConfigurationAndBackupCloseWithTheirFrame)
{
    for (const char *press : {"Valider", "Annuler"}) {
        SCOPED_TRACE(press);
        main->action(QStringLiteral("aConfiguration"))->trigger();
        QMdiSubWindow *sub = only(QStringLiteral("aConfiguration"));
        ASSERT_NE(sub, nullptr);
        expectInSight(sub, QStringLiteral("aConfiguration"));
        QPushButton *b = button(sub->widget(), QString::fromLatin1(press));
        ASSERT_NE(b, nullptr);
        b->click();
        expectNothingLeft(QStringLiteral("Configuration ") + QLatin1String(press));
    }

    main->action(QStringLiteral("aBackup"))->trigger();
    QMdiSubWindow *sub = only(QStringLiteral("aBackup"));
    ASSERT_NE(sub, nullptr);
    auto *go = sub->widget()->findChild<QPushButton *>(QStringLiteral("BGo"));
    ASSERT_NE(go, nullptr);
    {
        // The file dialog is left without a name: the backup ends at once.
        ModalCloser closer;
        go->click();
        settle();
    }
    expectNothingLeft(QStringLiteral("aBackup"));
    // The next window opens in sight.
    main->action(QStringLiteral("aImportVentes"))->trigger();
    sub = only(QStringLiteral("aImportVentes"));
    ASSERT_NE(sub, nullptr);
    expectInSight(sub, QStringLiteral("aImportVentes"));
}

// In a card opened inside the main window, "hello" typed into Notes from
// browse mode is saved as "hello", after what the record already held.
TEST_P(ProgramWindows, NotesTypedIntoACardAreSavedAsTyped)
{
    const struct {
        const char *column;
        const char *table;
    } cards[] = {
        {"idtitre", "titres"}, {"idad", "artists"}, {"idcontrat", "contrats"}, {"idprojet", "projets"}};
    for (const auto &c : cards) {
        SCOPED_TRACE(c.column);
        db::Connection &pg = dm->PgConnection1();
        const Variant key = pg.selectValue(
            QStringLiteral("SELECT min(%1) FROM %2").arg(QLatin1String(c.column), QLatin1String(c.table)));
        ASSERT_FALSE(key.isEmptyOrNull());
        pg.exec(QStringLiteral("UPDATE %2 SET notes = 'Note : ' WHERE %1 = %3")
                    .arg(QLatin1String(c.column), QLatin1String(c.table))
                    .arg(key.toInt64()));
        OpenCardForField(QLatin1String(c.column), key);
        QMdiSubWindow *sub = only(QLatin1String(c.column));
        ASSERT_NE(sub, nullptr);
        auto *notes = sub->widget()->findChild<QPlainTextEdit *>(QStringLiteral("MNotes"));
        ASSERT_NE(notes, nullptr);
        notes->setFocus();
        notes->moveCursor(QTextCursor::End);
        QTest::keyClicks(notes, QStringLiteral("hello"));
        if (!GetParam() && QLatin1String(c.column) == QLatin1String("idtitre")) {
            const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
            QDir().mkpath(shots);
            main->grab().save(shots + QStringLiteral("/title-card-notes.png"));
        }
        button(sub->widget(), QStringLiteral("Valider"))->click();
        expectNothingLeft(QLatin1String(c.column));
        EXPECT_EQ(pg.selectValue(QStringLiteral("SELECT notes FROM %2 WHERE %1 = %3")
                                     .arg(QLatin1String(c.column), QLatin1String(c.table))
                                     .arg(key.toInt64()))
                      .toString(),
                  QStringLiteral("Note : hello"));
    }
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramWindows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Tabbed") : std::string("Windowed");
                         });

} // namespace
