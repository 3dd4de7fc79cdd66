/*
 * Creates the unopened QSaveFile and passes its ownership to the caller.
 */
#include "appcore/core/SaveFileOpener.h"

namespace zelmo
{

std::unique_ptr<QSaveFile> openSaveFile(const QString &path)
{
    return std::make_unique<QSaveFile>(path);
}

} // namespace zelmo
