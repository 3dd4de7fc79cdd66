#include "importengine/script/ScriptStackLimit.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zelmo::script
{

namespace
{

// What the deepest routine body (bounded nesting of statements and
// expressions, a host routine it calls) may still use below the last check.
constexpr std::size_t Margin = std::size_t(1) << 20;
// A thread with a very large stack still stops a runaway recursion early.
constexpr std::size_t MaxScriptStack = std::size_t(6) << 20;

struct ThreadStack {
    std::uintptr_t low = 0;
    std::size_t size = 0;
};

ThreadStack threadStack()
{
    thread_local const ThreadStack stack = [] {
        ThreadStack s;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                s.low = reinterpret_cast<std::uintptr_t>(addr);
                s.size = size;
            }
            pthread_attr_destroy(&attr);
        }
        return s;
    }();
    return stack;
}

} // namespace

const char *scriptStackLimit(const char *from)
{
    const auto here = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t budget = here > MaxScriptStack ? here - MaxScriptStack : 0;
    const ThreadStack s = threadStack();
    if (s.size == 0 || here < s.low || here > s.low + s.size)
        return reinterpret_cast<const char *>(budget);
    // A small thread keeps half of what it has left for the deepest body.
    const std::size_t margin = std::min(Margin, (here - s.low) / 2);
    return reinterpret_cast<const char *>(std::max(budget, s.low + margin));
}

} // namespace zelmo::script
