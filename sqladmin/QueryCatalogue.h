#pragma once

#include "appcore/core/UserInteraction.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zelmo::sqladmin
{

// One row of the query chooser: a named `query` element of a query file.
struct QueryCatalogueRow {
    QString name; // up to 80 characters
    QString desc;
    QString category; // up to 30 characters
    bool IsOfficial = false;
    QString filename; // folder and file name
};

// Where the catalogue's files are: the program's folder (read-only once
// installed) and the user's own folder, whose files override those of the
// same name.
struct QueryCatalogueFolders {
    QString program;
    QString user;
};

// The per-user folder "Requetes" of the program's data folder.
QString userQueriesFolder();

// Lists the query files (`*.<extension>`, folders skipped) of both folders.
// `IsOfficial` when the file name begins with `officialPrefix` (case
// counts); the English name when `inEnglish` and "name_en" is not blank. A
// file that cannot be read is reported ("Problème à la lecture de %s (%s)")
// and skipped.
std::vector<QueryCatalogueRow> LoadQueryCatalogue(const QueryCatalogueFolders &folders,
                                                  const QString &extension, const QString &officialPrefix,
                                                  bool inEnglish, UserInteraction &interaction);

// Where a query file named in "Nom du fichier" is written: a bare name, or a
// file of the program's folder (read-only once installed), in the user's
// folder, where it overrides the program's file; any other path as it stands.
QString queryFileTarget(const QString &fileName, const QueryCatalogueFolders &folders);

} // namespace zelmo::sqladmin
