#pragma once

#include <QApplication>

namespace zelmo::ui
{

// The hourglass for as long as it lives: data read while the user waits,
// with the cursor given back even when the reading throws.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace zelmo::ui
