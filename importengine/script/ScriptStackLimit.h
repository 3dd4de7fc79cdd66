#pragma once

namespace zelmo::script
{

// The lowest stack address a script run may reach on the calling thread: a
// safety margin above the end of the thread's real stack, and no more than a
// fixed amount below `from`. Routine calls and the nesting of expressions
// and statements all spend the same stack, so one bound on the address
// holds whatever their mix.
const char *scriptStackLimit(const char *from);

// The current stack position, for comparing with scriptStackLimit.
inline const char *currentStackPosition()
{
    return static_cast<const char *>(__builtin_frame_address(0));
}

} // namespace zelmo::script
