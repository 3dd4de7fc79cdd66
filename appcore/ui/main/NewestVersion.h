#pragma once

#include <QString>

#include <functional>

namespace zelmo
{

// Fetches the first line of the update folder's "latest" file (the update
// check of the administration tools registers it); empty on failure.
using LatestVersionFetcher = std::function<QString()>;
void registerLatestVersionFetcher(LatestVersionFetcher fetcher);

// The newest version: the first TAB-separated field of that line when
// `checkAutoUpdate` and a fetcher is there, else `appVersion`.
QString newestVersion(bool checkAutoUpdate, const QString &appVersion);

} // namespace zelmo
