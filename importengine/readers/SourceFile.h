#pragma once

#include <QString>

class QFile;

namespace zelmo::readers
{

// Throws SourceReadError, naming the file, when `path` is a pipe, a device,
// a socket or a folder: opening a pipe waits for a writer and reading a
// device never ends, so a statement must be an ordinary file. A path that
// does not exist is left to the open that follows, which says so.
void refuseUnlessOrdinaryFile(const QString &path);

// Opens `file` (named) for reading after refuseUnlessOrdinaryFile; throws
// SourceReadError "Impossible d'ouvrir le fichier « … » : …" with the
// system's own text when it cannot be opened.
QFile &openForReading(QFile &file);

} // namespace zelmo::readers
