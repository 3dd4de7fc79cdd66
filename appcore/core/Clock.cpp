#include "appcore/core/Clock.h"

namespace zelmo
{

const Clock &systemClock()
{
    // Never set: a fixed time belongs to the test's own clock.
    static Clock clock;
    return clock;
}

} // namespace zelmo
