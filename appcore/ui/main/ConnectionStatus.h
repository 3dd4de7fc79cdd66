#pragma once

#include <QString>

namespace zelmo
{

struct StartupValues;

// "Zelmo*64 - Version <full version> [ <DATABASE> @ <server> ] ".
QString mainWindowCaption(const StartupValues &values);

} // namespace zelmo
