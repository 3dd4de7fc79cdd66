#pragma once

#include <QDateTime>

namespace zelmo
{

// The moment a service stamps into what it writes (a statement run, an
// import batch). The program reads the wall clock; a test sets a fixed time
// so that what it asserts does not depend on when it runs.
class Clock
{
public:
    QDateTime now() const { return m_fixed.isValid() ? m_fixed : QDateTime::currentDateTime(); }
    // An invalid `moment` goes back to the wall clock.
    void setFixed(const QDateTime &moment) { m_fixed = moment; }

private:
    QDateTime m_fixed;
};

// The wall clock, for a service that is handed no other.
const Clock &systemClock();

} // namespace zelmo
