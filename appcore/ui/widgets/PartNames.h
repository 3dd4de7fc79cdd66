#pragma once

#include <initializer_list>
#include <utility>

class QObject;

namespace zelmo::ui
{

// Windows keep their parts private; tests and style sheets find a part by
// its object name. Gives each part listed the name beside it, unless it
// already has one (names given where a part is built stay).
void nameParts(std::initializer_list<std::pair<QObject *, const char *>> parts);

} // namespace zelmo::ui
