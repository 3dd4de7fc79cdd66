#pragma once

namespace zelmo
{

// Whole seconds from `earlier` to `later` (date-times as days since
// 1899-12-30): the span rounded to whole milliseconds (ties to even), then cut
// toward zero to seconds. A later `earlier` gives a negative count. Throws
// std::overflow_error beyond the signed 32-bit range.
int SecondsBetweenTimes(double earlier, double later);

} // namespace zelmo
