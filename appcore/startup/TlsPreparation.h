#pragma once

#include <QString>

namespace zelmo
{

struct StartupValues;
class UserInteraction;
namespace db
{
struct ConnectionSettings;
}

// Prepares a TLS connection with a client certificate when `SslPrefix` is
// set: "rootca.crt" and <prefix>.crt from the working folder, <prefix>.key,
// the key's pass phrase asked until it opens the key (or the person gives
// up). A missing file is reported with its path, clears `SslPrefix` and
// leaves a plain connection. On success the settings verify the server
// against the shipped CA (verify-ca) and present the client certificate.
// Throws a std::runtime_error when the CA certificate cannot be read.
void prepareTls(StartupValues &values, db::ConnectionSettings &settings, UserInteraction &interaction);

} // namespace zelmo
