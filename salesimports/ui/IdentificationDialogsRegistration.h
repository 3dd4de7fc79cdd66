#pragma once

namespace zelmo
{
class CodeCaches;
class TDM;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::salesimports
{

// Registers TFAskIdentifieSupport and TFAskIdentifieTitre as the matching
// window's identification dialogs, which enables its manual buttons.
void registerIdentificationDialogs(TDM &dm);
// The same over a connection and code caches that outlive the registration.
void registerIdentificationDialogs(db::Connection &connection, CodeCaches &codes);

} // namespace zelmo::salesimports
