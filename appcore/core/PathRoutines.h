#pragma once

#include <QString>

namespace zelmo
{

// Path and file-name rules shared by Zelmo and Borvik.
//
// Folders are separated by '/' on this platform and there are no drive
// letters, so the routines that once knew "\" and "C:" know '/' alone: a
// colon is an ordinary character of a name. The routines keep their
// established names ("Backslash") so callers read the same everywhere.

// Removes one final '/' unless the text is a lone "/" (the root keeps its).
QString RemoveTrailingBackslash(const QString &path);

// An empty text gives "./"; a text not ending in '/' gets one appended.
QString AddTrailingBackslash(const QString &path);

// The folder part of a path: the text up to its last '/', without that
// separator unless it is the root ("/file" gives "/"); empty when the path
// holds no '/'.
QString ExtractDirPart(const QString &path);

// True when a '.' comes after the last '/' (the last path component has a dot).
bool HasFileExtension(const QString &path);

// The text after the last '.' anywhere in the path; empty when there is no dot
// or the dot is the last character.
QString ExtractExtensionNoDot(const QString &path);

// True when the path is a folder the user may enter (what "can be made the
// current folder" means), without changing the process's current folder.
bool DirectoryReachable(const QString &path);

// Replaces the nine reserved characters  " * / : < > ? \ |  and every control
// character (code below 32) by '_', then deletes "..." again and again until
// none is left (four dots in a row leave one, six leave none).
QString SanitizeFileName(const QString &name);

// Borvik's variant: the same, except that control characters are kept as they are.
QString SanitizeFileNameKeepControlChars(const QString &name);

// The system's temporary folder with its final '/'.
QString GetTempDirectory();

} // namespace zelmo
