/*
 * Reads a file into a buffer sized once from the size reported at the start, and treats an early
 * end as an error rather than returning less.
 */
#include "importengine/readers/WholeFileRead.h"

#include "importengine/readers/TextSource.h"

#include <algorithm>

namespace zelmo::readers
{

QByteArray readWholeFile(QIODevice &file, const QString &name)
{
    // 1 << 22 = 4194304 bytes, so 10000000 bytes take at least three reads.
    constexpr qint64 Piece = qint64(1) << 22;
    const qint64 expected = file.size();
    QByteArray bytes;
    if (expected > 0)
        bytes.resize(expected);
    qint64 done = 0;
    while (done < expected) {
        const qint64 n = file.read(bytes.data() + done, std::min(Piece, expected - done));
        if (n < 0)
            throw SourceReadError(QStringLiteral("Lecture impossible du fichier « %1 » : %2")
                                      .arg(name, file.errorString())
                                      .toStdString());
        // Nothing read though bytes are still expected: without the throw the loop would never
        // end.
        if (n == 0)
            throw SourceReadError(
                QStringLiteral("%1 : le fichier a été raccourci pendant sa lecture").arg(name).toStdString());
        done += n;
    }
    // A file that grew while being read is read to its new end.
    if (!file.atEnd())
        bytes += file.readAll();
    return bytes;
}

} // namespace zelmo::readers
