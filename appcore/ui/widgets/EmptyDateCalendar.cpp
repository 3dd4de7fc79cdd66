/*
 * Watches a date editor's popup calendar and, when it is shown while the editor stands at its
 * blank minimum, turns it to the current month. The filter object belongs to the editor and needs
 * no further handling by the caller.
 */
#include "appcore/ui/widgets/EmptyDateCalendar.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QPointer>

namespace zelmo::ui
{

namespace
{

class TodayWhenEmpty : public QObject
{
public:
    TodayWhenEmpty(QDateTimeEdit *edit, QCalendarWidget *calendar)
        : QObject(edit), m_edit(edit), m_calendar(calendar)
    {
        calendar->installEventFilter(this);
    }

protected:
    // The editor hands its date to the calendar before showing it: the page
    // is turned after that.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Without a special value text the minimum is an ordinary date, so the calendar stays on
        // it.
        if (watched == m_calendar && event->type() == QEvent::Show && m_edit &&
            !m_edit->specialValueText().isEmpty() && m_edit->dateTime() <= m_edit->minimumDateTime()) {
            const QDate today = QDate::currentDate();
            m_calendar->setCurrentPage(today.year(), today.month());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QDateTimeEdit> m_edit;
    QPointer<QCalendarWidget> m_calendar;
};

} // namespace

void openCalendarOnTodayWhenEmpty(QDateTimeEdit *edit)
{
    if (QCalendarWidget *calendar = edit->calendarWidget())
        new TodayWhenEmpty(edit, calendar);
}

} // namespace zelmo::ui
