#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct zip;

namespace zelmo::readers
{

class SourceReadError;

// "la partie … manque" and "XML invalide dans la partie … : why": what a
// workbook reader says of a part it cannot use.
SourceReadError missingPart(const QString &name);
SourceReadError invalidXmlPart(const QString &name, const QString &why);

// A read-only zip archive (libzip) whose entries are inflated piece by piece.
class ZipArchive
{
public:
    // Throws SourceReadError when the file is not a readable zip archive;
    // the messages, in French, keep libzip's own text.
    explicit ZipArchive(const QString &path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool contains(const QString &name) const;
    // Hands the inflated entry to `sink` in pieces; false when there is no such
    // entry. Throws SourceReadError on a damaged entry.
    bool stream(const QString &name, const std::function<void(const char *, std::size_t)> &sink) const;
    // The whole entry (for the small parts of a workbook); empty when missing.
    QByteArray read(const QString &name) const;

private:
    zip *m_zip = nullptr;
};

} // namespace zelmo::readers
