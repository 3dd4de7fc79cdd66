/*
 * Applies text rules to paths and file names, with '/' as the sole separator. Most routines work
 * on the string alone and never touch the disk; DirectoryReachable is the one that queries the
 * file system. Both file-name cleaners run the same helper and differ in a single flag for control
 * characters.
 */
#include "appcore/core/PathRoutines.h"

#include <QDir>
#include <QFileInfo>

namespace zelmo
{

namespace
{

constexpr QChar Separator = QLatin1Char('/');

bool isReservedInFileName(QChar c)
{
    switch (c.unicode()) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}

QString sanitize(const QString &name, bool replaceControlChars)
{
    QString out = name;
    for (QChar &c : out) {
        if (isReservedInFileName(c) || (replaceControlChars && c.unicode() < 32))
            c = QLatin1Char('_');
    }
    // Runs after the replacements, which add no dots. A name made of three dots comes out empty,
    // so callers must be ready for an empty result.
    const QString threeDots = QStringLiteral("...");
    while (out.contains(threeDots))
        out.remove(threeDots);
    return out;
}

} // namespace

QString RemoveTrailingBackslash(const QString &path)
{
    if (path.size() > 1 && path.endsWith(Separator))
        return path.left(path.size() - 1);
    return path;
}

QString AddTrailingBackslash(const QString &path)
{
    // Appending '/' to an empty text would name the root instead of the current folder.
    if (path.isEmpty())
        return QStringLiteral("./");
    if (path.endsWith(Separator))
        return path;
    return path + Separator;
}

QString ExtractDirPart(const QString &path)
{
    const qsizetype pos = path.lastIndexOf(Separator);
    if (pos < 0)
        return QString();
    // The separator is kept in the cut so that "/file" yields "/" and not an empty text; "/a/b"
    // passes "/a/" and yields "/a".
    return RemoveTrailingBackslash(path.left(pos + 1));
}

bool HasFileExtension(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path.at(i) == QLatin1Char('.'))
            return true;
        if (path.at(i) == Separator)
            return false;
    }
    return false;
}

QString ExtractExtensionNoDot(const QString &path)
{
    // Unlike HasFileExtension, this search does not stop at '/': "a.d/file" gives "d/file".
    const qsizetype pos = path.lastIndexOf(QLatin1Char('.'));
    if (pos < 0)
        return QString();
    return path.mid(pos + 1);
}

bool DirectoryReachable(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // On a folder, the execute permission is the right to enter it.
    return info.isDir() && info.isExecutable();
}

QString SanitizeFileName(const QString &name)
{
    return sanitize(name, true);
}

QString SanitizeFileNameKeepControlChars(const QString &name)
{
    return sanitize(name, false);
}

QString GetTempDirectory()
{
    return AddTrailingBackslash(QDir::tempPath());
}

} // namespace zelmo
