#pragma once

#include <QString>
#include <QStringList>

// What the files of the query catalogue window share about its controls.
namespace zelmo::sqladmin::editorparts
{

// The rows of the information grid, in this order.
inline const QStringList &infoRows()
{
    static const QStringList rows = {QStringLiteral("Nom du fichier"), QStringLiteral("Nom"),
                                     QStringLiteral("Nom EN"),         QStringLiteral("Description"),
                                     QStringLiteral("Description EN"), QStringLiteral("Category"),
                                     QStringLiteral("Category EN")};
    return rows;
}
enum Info { FileName, Name, NameEn, Desc, DescEn, Category, CategoryEn };

// The columns of the query chooser's list.
enum ChooserColumn { CName, CDesc, CCategory, COfficial, CFile };

} // namespace zelmo::sqladmin::editorparts
