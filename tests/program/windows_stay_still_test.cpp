// Open windows stay still inside the main window, in both layouts: once two
// lists and a card are open and placed, nothing shows, resizes or focuses
// them again by itself, and what the user types lands where they type it.
#include "tests/program/ProgramWindowsFixture.h"

#include "appcore/ui/widgets/GridView.h"
#include "entitylists/ui/TfrmSmartList.h"

#include <QHeaderView>
#include <QTreeView>

using namespace program_test;

namespace
{

// Counts the Show, Resize and FocusIn events that reach a sub-window of the
// area or anything inside one.
class SubWindowEvents : public QObject
{
public:
    explicit SubWindowEvents(ui::MdiArea *area) : m_area(area) { qApp->installEventFilter(this); }
    ~SubWindowEvents() override { qApp->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::Show && t != QEvent::Resize && t != QEvent::FocusIn)
            return false;
        for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget()) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->mdiArea() == m_area) {
                seen << QStringLiteral("%1 %2 (%3)")
                            .arg(t == QEvent::Show     ? QStringLiteral("Show")
                                 : t == QEvent::Resize ? QStringLiteral("Resize")
                                                       : QStringLiteral("FocusIn"),
                                 QString::fromLatin1(watched->metaObject()->className()),
                                 sub->widget() ? sub->widget()->objectName() : QString());
                break;
            }
        }
        return false;
    }

private:
    ui::MdiArea *m_area;
};

class ProgramWindowsStill : public ProgramWindowsBase
{
protected:
    // "Contrats", then "Bénéficiaires", then the card of a contract: as a
    // user opens them one after the other.
    QWidget *openTwoListsAndACard()
    {
        main->activateWindow();
        for (const char *action : {"AListeContrats", "aListeBenef"}) {
            main->action(QString::fromLatin1(action))->trigger();
            QTest::qWait(100);
        }
        const Variant key =
            dm->PgConnection1().selectValue(QStringLiteral("SELECT min(idcontrat) FROM contrats"));
        EXPECT_FALSE(key.isEmptyOrNull());
        OpenCardForField(QStringLiteral("idcontrat"), key);
        QTest::qWait(100);
        QMdiSubWindow *card = area()->activeSubWindow();
        EXPECT_NE(card, nullptr);
        return card ? card->widget() : nullptr;
    }

    // Every list's column widths, list by list.
    QList<QList<int>> columnWidths() const
    {
        QList<QList<int>> out;
        for (QMdiSubWindow *sub : area()->subWindowList()) {
            for (auto *list : sub->findChildren<entitylists::TfrmSmartList *>()) {
                QList<int> widths;
                const QHeaderView *header = list->vList()->view()->header();
                for (int c = 0; c < header->count(); ++c)
                    widths << (header->isSectionHidden(c) ? -1 : header->sectionSize(c));
                out << widths;
            }
        }
        return out;
    }
};

TEST_P(ProgramWindowsStill, OpenWindowsAreLeftAlone)
{
    QWidget *card = openTwoListsAndACard();
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(area()->subWindowList().size(), 3);
    // The event loop runs a while, as when the user looks at the card.
    QTest::qWait(800);
    const QList<QList<int>> widths = columnWidths();
    ASSERT_EQ(widths.size(), 2);
    for (const QList<int> &list : widths)
        for (int w : list)
            EXPECT_TRUE(w < 0 || w > 30) << "a column shrank to " << w << " px";
    QWidget *focused = QApplication::focusWidget();
    {
        SubWindowEvents events(area());
        QTest::qWait(200);
        EXPECT_TRUE(events.seen.isEmpty())
            << events.seen.size()
            << " events, first: " << events.seen.mid(0, 6).join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_EQ(columnWidths(), widths);
}

// In a card opened after two lists, "hello" typed key by key into Notes,
// the event loop running between keys as under a user's fingers, is saved
// as typed and nothing lands in another field.
TEST_P(ProgramWindowsStill, NotesTypedAfterTwoListsAreSavedAsTyped)
{
    db::Connection &pg = dm->PgConnection1();
    const qint64 key = pg.selectValue(QStringLiteral("SELECT min(idcontrat) FROM contrats")).toInt64();
    pg.exec(QStringLiteral("UPDATE contrats SET notes = 'Note : ' WHERE idcontrat = %1").arg(key));
    const QString before =
        pg.selectValue(QStringLiteral("SELECT row_to_json(c)::text FROM (SELECT * FROM contrats "
                                      "WHERE idcontrat = %1) c")
                           .arg(key))
            .toString();
    QWidget *card = openTwoListsAndACard();
    ASSERT_NE(card, nullptr);
    QTest::qWait(300);
    auto *notes = card->findChild<QPlainTextEdit *>(QStringLiteral("MNotes"));
    ASSERT_NE(notes, nullptr);
    notes->setFocus(Qt::MouseFocusReason);
    notes->moveCursor(QTextCursor::End);
    for (QChar ch : QStringLiteral("hello")) {
        // The keys go wherever the focus is, as a keyboard's do.
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, ch.toLatin1());
        QTest::qWait(120);
    }
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("Note : hello"));
    QPushButton *valider = button(card, QStringLiteral("Valider"));
    ASSERT_NE(valider, nullptr);
    valider->click();
    settle();
    const QString after =
        pg.selectValue(QStringLiteral("SELECT row_to_json(c)::text FROM (SELECT * FROM contrats "
                                      "WHERE idcontrat = %1) c")
                           .arg(key))
            .toString();
    EXPECT_EQ(after,
              QString(before).replace(QStringLiteral("\"Note : \""), QStringLiteral("\"Note : hello\"")));
    EXPECT_TRUE(interaction.messages.isEmpty()) << interaction.messages.join(QLatin1Char('|')).toStdString();
}

// A card opened from a list gives the focus back to that list when it
// closes, not to the first window or tab.
TEST_P(ProgramWindowsStill, AClosedCardGivesBackItsList)
{
    main->activateWindow();
    for (const char *action : {"AListeContrats", "aListeBenef"}) {
        main->action(QString::fromLatin1(action))->trigger();
        settle();
    }
    QMdiSubWindow *contracts = area()->subWindowList().value(0);
    ASSERT_NE(contracts, nullptr);
    area()->setActiveSubWindow(contracts);
    settle();
    const Variant key =
        dm->PgConnection1().selectValue(QStringLiteral("SELECT min(idcontrat) FROM contrats"));
    for (const char *press : {"Annuler", "Valider"}) {
        SCOPED_TRACE(press);
        // From the payees' list this time, the last opened.
        QMdiSubWindow *from = area()->subWindowList().value(1);
        area()->setActiveSubWindow(from);
        settle();
        ASSERT_EQ(area()->activeSubWindow(), from);
        OpenCardForField(QStringLiteral("idcontrat"), key);
        settle();
        QMdiSubWindow *card = area()->activeSubWindow();
        ASSERT_NE(card, from);
        button(card->widget(), QString::fromLatin1(press))->click();
        settle();
        EXPECT_EQ(area()->subWindowList().size(), 2);
        EXPECT_EQ(area()->activeSubWindow(), from);
        if (area()->isTabbed()) {
            EXPECT_EQ(area()->tabBar()->currentIndex(), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ProgramWindowsStill, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Tabbed") : std::string("Windowed");
                         });

} // namespace
