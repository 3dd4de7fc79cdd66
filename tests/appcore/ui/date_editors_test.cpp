#include "appcore/core/QtDialogTexts.h"
#include "appcore/ui/widgets/DateEdit.h"
#include "appcore/ui/widgets/EmptyDateCalendar.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/TypedDates.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Opens the editor's calendar the way a user does: a click on its arrow.
QCalendarWidget *openCalendar(QDateEdit &edit)
{
    QStyleOptionComboBox option;
    option.initFrom(&edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow =
        edit.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &edit);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, arrow.center());
    return edit.calendarWidget();
}

struct LocaleReset {
    ~LocaleReset() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

// With the interface in French (the stored language, or none yet), the
// calendars name months and days in French; in English, in English.
TEST(DateEditors, CalendarsSpeakTheInterfaceLanguage)
{
    LocaleReset reset;
    const struct {
        const char *language;
        const char *month;   // January as the calendar's month button shows it
        const char *weekDay; // Monday's short name in its header
    } cases[] = {{"fr", "janvier", "lun."}, {"", "janvier", "lun."}, {"en", "January", "Mon"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        setInterfaceLocale(QString::fromLatin1(c.language));
        QCalendarWidget calendar;
        calendar.setCurrentPage(2025, 1);
        auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QString::fromUtf8(c.month));
        EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat), QString::fromUtf8(c.weekDay));
        QDateEdit edit;
        EXPECT_EQ(edit.locale().monthName(1), QString::fromUtf8(c.month));
    }
}

// An empty date editor (its minimum shown as a blank) opens its calendar on
// today's month, with no date chosen; one holding a date opens on that date.
TEST(DateEditors, AnEmptyEditorsCalendarOpensOnTodaysMonth)
{
    QDateEdit edit;
    edit.setCalendarPopup(true);
    edit.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edit.setMinimumDate(QDate(1900, 1, 1));
    edit.setSpecialValueText(QStringLiteral(" "));
    edit.setDate(edit.minimumDate());
    ui::openCalendarOnTodayWhenEmpty(&edit);
    edit.resize(160, 28);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));

    QCalendarWidget *calendar = openCalendar(edit);
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    EXPECT_EQ(edit.date(), edit.minimumDate());
    EXPECT_EQ(edit.text(), QStringLiteral(" "));
    calendar->window()->close();

    edit.setDate(QDate(2024, 3, 15));
    calendar = openCalendar(edit);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), 2024);
    EXPECT_EQ(calendar->monthShown(), 3);
    calendar->window()->close();
}

// Dates typed into the program's date editor, empty-able or filled, by a
// click and the keys: with or without the slashes, over an empty or a filled
// editor; a text that is no date stays as typed, refused, and the editor
// keeps no other date for it.
TEST(DateEditors, TypedDatesAreTakenAndWrongOnesRefused)
{
    test::RecordingInteraction interaction;
    const QDate filled(2024, 3, 18);
    const struct {
        bool emptyAllowed;
        bool startFilled;
        const char *typed;
        QDate expected; // invalid: refused
    } cases[] = {
        {true, false, "31/03/2024", QDate(2024, 3, 31)},
        {true, false, "31032024", QDate(2024, 3, 31)},
        {true, false, "1/3/2024", QDate(2024, 3, 1)},
        {true, true, "31/03/2024", QDate(2024, 3, 31)},
        {true, true, "31032024", QDate(2024, 3, 31)},
        {true, false, "31/13/2024", QDate()},
        {true, true, "30022024", QDate()},
        {false, true, "31/03/2024", QDate(2024, 3, 31)},
        {false, true, "31032024", QDate(2024, 3, 31)},
        {false, true, "31/13/2024", QDate()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.emptyAllowed ? " empty-able" : " filled") +
                     (c.startFilled ? " over a date" : " over nothing"));
        QWidget window;
        auto *edit = new ui::DateEdit(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        if (c.emptyAllowed)
            edit->setEmptyAllowed();
        if (c.startFilled)
            edit->setDate(filled);
        edit->resize(160, 28);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QDate before = edit->date();
        test::typeIntoDate(edit, QString::fromLatin1(c.typed));
        EXPECT_FALSE(edit->hasFocus());
        interaction.messages.clear();
        if (c.expected.isValid()) {
            EXPECT_TRUE(edit->hasDateText());
            EXPECT_EQ(edit->date(), c.expected);
            EXPECT_EQ(edit->text(), c.expected.toString(QStringLiteral("dd/MM/yyyy")));
            EXPECT_TRUE(ui::checkTypedDate(edit));
            EXPECT_TRUE(interaction.messages.isEmpty());
        } else {
            // Kept as typed, not turned into an empty or another date.
            EXPECT_FALSE(edit->hasDateText());
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
            EXPECT_FALSE(edit->isEmpty());
            EXPECT_EQ(edit->date(), before);
            EXPECT_FALSE(ui::checkTypedDate(edit));
            ASSERT_EQ(interaction.messages.size(), 1);
            EXPECT_TRUE(interaction.messages.first().contains(QString::fromLatin1(c.typed)));
            EXPECT_TRUE(edit->hasFocus());
        }
    }
}

// A text that is no date stays as typed when the editor gets the focus back
// (as the refusal gives it).
TEST(DateEditors, AWrongDateStaysAsTypedWhenRefocused)
{
    test::RecordingInteraction interaction;
    QWidget window;
    auto *edit = new ui::DateEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    edit->setEmptyAllowed();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    test::typeIntoDate(edit, QStringLiteral("31/13/2024"));
    EXPECT_FALSE(ui::checkTypedDate(edit));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("31/13/2024"));
    other->setFocus(Qt::TabFocusReason);
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), QStringLiteral("31/13/2024"));
    EXPECT_FALSE(edit->hasDateText());
}
