/*
 * Finds the newest version through one replaceable fetcher, which runs on the caller's thread
 * whenever the check is wanted, so a slow fetch delays the caller.
 */
#include "appcore/ui/main/NewestVersion.h"

#include "appcore/core/FieldExtraction.h"

namespace zelmo
{

namespace
{

LatestVersionFetcher &fetcher()
{
    static LatestVersionFetcher f;
    return f;
}

} // namespace

void registerLatestVersionFetcher(LatestVersionFetcher f)
{
    fetcher() = std::move(f);
}

QString newestVersion(bool checkAutoUpdate, const QString &appVersion)
{
    if (!checkAutoUpdate || !fetcher())
        return appVersion;
    return ExtractEscapedField(fetcher()(), 1, QLatin1Char('\t'));
}

} // namespace zelmo
