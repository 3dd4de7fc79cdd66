/*
 * Builds the list of queries the user can choose from and decides where an edited query file is
 * saved. Files from the program's and the user's folders are first merged by name, then each
 * remaining file is parsed and adds one row per named query. A file that fails is reported and the
 * others are still listed. The save rule mirrors the merge: a program file is redirected to the
 * user's folder under the same name, where the next listing prefers it.
 */
#include "sqladmin/QueryCatalogue.h"

#include "appcore/core/PathRoutines.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/core/XmlEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <pugixml.hpp>

#include <stdexcept>

namespace zelmo::sqladmin
{

namespace
{

QString attribute(const pugi::xml_node &node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value()).trimmed();
}

// Throws on a file that cannot be opened or parsed, before its first row is added, so a refused
// file leaves no partial rows behind.
void listFile(const QFileInfo &info, const QString &officialPrefix, bool inEnglish,
              std::vector<QueryCatalogueRow> &rows)
{
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!parsed)
        throw std::runtime_error(invalidXmlMessage(parsed.description(), parsed.offset).toStdString());
    const pugi::xml_node root = doc.document_element();
    if (!root)
        throw std::runtime_error("Document XML sans élément racine");
    for (const pugi::xml_node query : root.children("query")) {
        // Skips elements without a "name" attribute; one that is present but blank still gives a
        // row.
        if (!query.attribute("name"))
            continue;
        QueryCatalogueRow row;
        row.IsOfficial = info.fileName().startsWith(officialPrefix, Qt::CaseSensitive);
        row.filename = AddTrailingBackslash(info.path()) + info.fileName();
        const QString english = attribute(query, "name_en");
        // The cut to 80 characters comes after the choice of language, so it applies to either
        // name.
        row.name = (inEnglish && !english.isEmpty() ? english : attribute(query, "name")).left(80);
        row.desc = attribute(query, "desc");
        row.category = attribute(query, "category").left(30);
        rows.push_back(row);
    }
}

} // namespace

QString userQueriesFolder()
{
    return AddTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)) +
           QStringLiteral("Requetes");
}

std::vector<QueryCatalogueRow> LoadQueryCatalogue(const QueryCatalogueFolders &folders,
                                                  const QString &extension, const QString &officialPrefix,
                                                  bool inEnglish, UserInteraction &interaction)
{
    // By file name: a user's file replaces the program's file of that name.
    QMap<QString, QFileInfo> files;
    // The order matters: insert() replaces an existing key, so the user's folder must come second
    // to win.
    for (const QString &folder : {folders.program, folders.user}) {
        // QDir takes an empty path as the current directory, whose files would otherwise be
        // listed.
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        const QFileInfoList entries =
            dir.entryInfoList({QStringLiteral("*.") + extension}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo &info : entries)
            files.insert(info.fileName(), info);
    }
    std::vector<QueryCatalogueRow> rows;
    // QMap iterates in key order, so rows are sorted by file name, then by position in the file.
    for (const QFileInfo &info : files) {
        try {
            listFile(info, officialPrefix, inEnglish, rows);
        } catch (const std::exception &e) {
            interaction.showMessage(QStringLiteral("Problème à la lecture de %1 (%2)")
                                        .arg(info.fileName(), QString::fromUtf8(e.what())),
                                    MessageKind::Error);
        }
    }
    return rows;
}

QString queryFileTarget(const QString &fileName, const QueryCatalogueFolders &folders)
{
    const QFileInfo info(fileName);
    // Canonical paths are compared, so a link or a ".." in the path still leads to the program's
    // folder.
    const bool inProgram =
        !folders.program.isEmpty() && fileName.contains(QLatin1Char('/')) &&
        QFileInfo(info.path()).canonicalFilePath() == QFileInfo(folders.program).canonicalFilePath();
    if (fileName.contains(QLatin1Char('/')) && !inProgram)
        return fileName;
    // With the program's folder "/opt/q", both "a.xml" and "/opt/q/a.xml" end up as "a.xml" in the
    // user's folder.
    return AddTrailingBackslash(folders.user) + info.fileName();
}

} // namespace zelmo::sqladmin
