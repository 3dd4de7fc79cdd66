/*
 * Inflates named entries of a zip archive through libzip and turns libzip's failures into
 * SourceReadError with French messages. The constructor opens the archive and the destructor
 * discards the handle. stream() does the reading and passes each inflated piece to a sink; read()
 * is a sink that appends the pieces to a byte array.
 */
#include "importengine/readers/ZipArchive.h"

#include "importengine/readers/TextSource.h"

#include <QFile>

#include <zip.h>

#include <vector>

namespace zelmo::readers
{

namespace
{

SourceReadError unreadablePart(const QString &name, const QString &why)
{
    return SourceReadError(QStringLiteral("la partie %1 est illisible (%2) : le classeur est endommagé")
                               .arg(name, why)
                               .toStdString());
}

} // namespace

SourceReadError missingPart(const QString &name)
{
    return SourceReadError(
        QStringLiteral("la partie %1 manque : le classeur est incomplet").arg(name).toStdString());
}

SourceReadError invalidXmlPart(const QString &name, const QString &why)
{
    return SourceReadError(
        QStringLiteral("XML invalide dans la partie %1 : %2").arg(name, why).toStdString());
}

ZipArchive::ZipArchive(const QString &path)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip) {
        // A failed zip_open leaves no archive to ask, only a code, so the text is built from that
        // code and copied before zip_error_fini releases it.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString message = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw SourceReadError(
            QStringLiteral("ce n'est pas une archive zip lisible (%1) : le classeur est endommagé")
                .arg(message)
                .toStdString());
    }
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::contains(const QString &name) const
{
    // Names are compared without regard to case: "xl/Workbook.xml" also finds "xl/workbook.xml".
    return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool ZipArchive::stream(const QString &name, const std::function<void(const char *, std::size_t)> &sink) const
{
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        throw unreadablePart(name, QString::fromUtf8(zip_strerror(m_zip)));
    // One buffer of 262,144 bytes serves every piece, so a sink must use or copy the data before
    // it returns.
    std::vector<char> buffer(1 << 18);
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            // The message belongs to the entry's handle, so it is copied before the handle is
            // closed.
            const QString message = QString::fromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            throw unreadablePart(name, message);
        }
        if (n == 0)
            break;
        // A sink may throw, for instance to stop reading; the entry is closed first, then the same
        // exception goes on to the caller.
        try {
            sink(buffer.data(), static_cast<std::size_t>(n));
        } catch (...) {
            zip_fclose(file);
            throw;
        }
    }
    zip_fclose(file);
    return true;
}

QByteArray ZipArchive::read(const QString &name) const
{
    QByteArray out;
    stream(name,
           [&out](const char *data, std::size_t size) { out.append(data, static_cast<qsizetype>(size)); });
    return out;
}

} // namespace zelmo::readers
