#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include <utility>
#include <vector>

namespace zelmo::test
{

// Writes `bytes` to `name` in `dir` and returns its path.
inline QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Writes a zip archive of `entries` (name, bytes) to `name` in `dir`, deflated
// at the fastest level so that large generated parts stay quick to write.
inline QString writeTestZip(const QTemporaryDir &dir, const QString &name,
                            const std::vector<std::pair<QString, QByteArray>> &entries)
{
    const QString path = dir.filePath(name);
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return {};
    for (const auto &[entry, bytes] : entries) {
        zip_source_t *src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(z, entry.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    zip_close(z); // the buffers are read here, while `entries` still holds them
    return path;
}

// An xlsx of one sheet named `sheetName` whose part holds `sheetData` (the
// content of <sheetData>), with `sharedStrings` as its shared-string part
// when it is not empty.
inline QString writeTestXlsx(const QTemporaryDir &dir, const QString &name, const QString &sheetName,
                             const QByteArray &sheetData, const QByteArray &sharedStrings = {})
{
    std::vector<std::pair<QString, QByteArray>> entries = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
         "content-types\"/>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships\"><sheets><sheet name=\"" +
             sheetName.toUtf8() + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\"?><worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.isEmpty())
        entries.push_back({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    return writeTestZip(dir, name, entries);
}

} // namespace zelmo::test
