#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace zelmo::readers
{

// Every byte of an open file, read in pieces. Throws SourceReadError when
// the file ends before the size it had when opened (it was cut or replaced
// while being read) or a read fails; `name` names the file in the message.
QByteArray readWholeFile(QIODevice &file, const QString &name);

} // namespace zelmo::readers
