#pragma once

class QDateTimeEdit;

namespace zelmo::ui
{

// A date editor that may stand empty shows its minimum as a blank (its
// special value text). Its calendar would open on that minimum (January
// 1900 and the like); this makes an empty editor's calendar open on today's
// month instead, without choosing a date. Call it once the calendar popup
// is enabled.
void openCalendarOnTodayWhenEmpty(QDateTimeEdit *edit);

} // namespace zelmo::ui
