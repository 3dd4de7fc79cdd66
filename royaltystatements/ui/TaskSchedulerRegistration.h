#pragma once

namespace zelmo::royaltystatements
{

// Lets the main window's "Task scheduler" action open a new TFTaskScheduler.
void registerTaskScheduler();

} // namespace zelmo::royaltystatements
