#pragma once

#include <QString>

namespace zelmo
{

struct StartupValues;
namespace db
{
class Connection;
}

// "Zelmo*64 - Version <full version> [ <DATABASE> @ <server> ] ".
QString mainWindowCaption(const StartupValues &values);

// The server's version number as the live connection reports it ("15.4",
// without a packager's suffix); empty when not connected.
QString serverVersionText(const db::Connection &connection);

// Whether the live connection runs over TLS (not whether TLS was asked for).
bool connectionUsesTls(const db::Connection &connection);

} // namespace zelmo
