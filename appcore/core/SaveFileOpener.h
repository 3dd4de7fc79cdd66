#pragma once

#include <QSaveFile>

#include <functional>
#include <memory>

namespace zelmo
{

// Where a writer that makes a whole file puts its bytes: a QSaveFile on the
// target, not yet open, which replaces the target only when committed. A
// failed write makes the commit refuse, so the earlier file stays as it was.
// Writers take the opener as a seam: tests hand them a file that fails part way.
using SaveFileOpener = std::function<std::unique_ptr<QSaveFile>(const QString &path)>;

// The program's opener: a plain QSaveFile on `path`.
std::unique_ptr<QSaveFile> openSaveFile(const QString &path);

} // namespace zelmo
