#include "appcore/core/TimeSpans.h"

#include "appcore/core/DateTimeValue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace zelmo
{

namespace
{

// Days on one straight line: before 1899-12-30 the whole part counts back
// while the fraction still counts forward from midnight (-1.25 is 06:00 on
// the day before), so the two parts are put back in order first.
double linearDays(double days)
{
    const double whole = std::trunc(days);
    return whole + std::fabs(days - whole);
}

} // namespace

int SecondsBetweenTimes(double earlier, double later)
{
    const double spanMs =
        std::nearbyint((linearDays(later) - linearDays(earlier)) * datetime::MillisecondsPerDay);
    if (!std::isfinite(spanMs) || std::fabs(spanMs) >= 9.2e18)
        throw std::overflow_error("SecondsBetweenTimes: integer overflow");
    const std::int64_t seconds = static_cast<std::int64_t>(spanMs) / 1000;
    if (seconds > std::numeric_limits<int>::max() || seconds < std::numeric_limits<int>::min())
        throw std::overflow_error("SecondsBetweenTimes: integer overflow");
    return static_cast<int>(seconds);
}

} // namespace zelmo
