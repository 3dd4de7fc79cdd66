/*
 * Writes the rows of the releases and titles queries to a two-sheet workbook for review. Each
 * sheet is described by a table of columns giving a query field, a header and a kind, and one
 * routine turns that table and a row source into cells. Both sheets go through the same exporter,
 * so the sheet is named or added first, its columns are then declared, written and cleared, and
 * the file is saved once at the end.
 */
#include "salesimports/sppf/SppfExport.h"

#include "appcore/data/RowSource.h"
#include "appcore/export/QelExporter.h"

namespace zelmo::salesimports
{

namespace
{

// Column kinds of the review workbook: a number, a text, a yes/no flag, the
// error mark, a quantity (null as 0).
enum class Kind { Number, Text, YesNo, Error, Quantity };

// The field name is used twice: to find the value in the query and as the exporter's token for the
// column.
struct Column {
    const char *field;
    const char *header;
    Kind kind;
};

// Declares the columns, writes the header, then the rows. The field positions are looked up once,
// before the row loop, and kept in the order of the columns.
void writeSheet(TQelExporter &x, const RowSource *rows, std::initializer_list<Column> columns)
{
    // Returning before WriteHeader leaves the sheet without even its header line.
    if (!rows)
        return;
    for (const Column &c : columns) {
        const QString token = QString::fromLatin1(c.field);
        // Headers hold accents and are decoded as UTF-8; Latin-1 would turn "Qté" into "QtÃ©".
        // Field names are plain ASCII.
        const QString header = QString::fromUtf8(c.header);
        if (c.kind == Kind::Number || c.kind == Kind::Quantity)
            x.AddFloat(token, header);
        else
            x.AddString(token, header);
    }
    x.WriteHeader();
    std::vector<int> fields;
    for (const Column &c : columns)
        fields.push_back(rows->fieldIndex(QString::fromLatin1(c.field)));
    for (int r = 0; r < rows->rowCount(); ++r) {
        x.NewLine();
        int i = 0;
        for (const Column &c : columns) {
            // The counter i walks the positions in step with the columns, so it has to advance
            // exactly once per column.
            const int f = fields[size_t(i++)];
            // A field the query does not return is treated as null instead of being read at a
            // negative position.
            const Variant v = f < 0 ? Variant::null() : rows->value(r, f);
            const QString token = QString::fromLatin1(c.field);
            switch (c.kind) {
            case Kind::Number:
            case Kind::Text:
                x.SetValue(token, v);
                break;
            case Kind::YesNo:
                x.SetValue(token, v.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non"));
                break;
            case Kind::Error:
                x.SetValue(token, v.toBool() ? QStringLiteral("ERREUR") : QString());
                break;
            case Kind::Quantity:
                // The titles query gives null, not 0, for a half-year without digital units; the
                // cell then shows 0.
                x.SetValue(token, v.isEmptyOrNull() ? Variant(0) : v);
                break;
            }
        }
    }
    // The columns are dropped so that the next sheet can declare its own on the same exporter.
    x.ClearFields();
}

} // namespace

QString sppfExportFileName(const QString &folder, int year)
{
    // No separator is added: "out/" and 2024 give "out/Déclarations SPPF - 2024.xlsx", while "out"
    // would give "outDéclarations SPPF - 2024.xlsx".
    return folder + QStringLiteral("Déclarations SPPF - ") + QString::number(year) + QStringLiteral(".xlsx");
}

void exportSppfDeclaration(const QString &fileName, const RowSource *releases, const RowSource *titles)
{
    TQelExporter x;
    x.FWantExcel = true;
    x.FFileName = fileName;
    x.SetSheetName(QStringLiteral("Supports"));
    writeSheet(x, releases,
               {{"idsupport", "N°Interne", Kind::Number},
                {"codeean", "EAN/UPC", Kind::Text},
                {"nomsupp", "Nom", Kind::Text},
                {"interprete", "Interprète", Kind::Text},
                {"ref", "Réf", Kind::Text},
                {"nomprojet", "Projet", Kind::Text},
                {"declarsppf", "Déclarer?", Kind::YesNo},
                {"iserror", "Erreur", Kind::Error},
                {"qtedigsem1", "Qté dig. S1", Kind::Quantity},
                {"qtedigsem2", "Qté dig. S2", Kind::Quantity},
                {"qtephyssem1", "Qté phys. S1", Kind::Quantity},
                {"qtephyssem2", "Qté phys. S2", Kind::Quantity},
                {"uniquesppfid", "Id SPPF", Kind::Text},
                {"uniquesppfidgood", "Id SPPF good", Kind::Text}});
    x.AddSheet(QStringLiteral("Titres"));
    writeSheet(x, titles,
               {{"idtitre", "N°Interne", Kind::Number},
                {"isrc", "ISRC", Kind::Text},
                {"nom", "Nom", Kind::Text},
                {"interprete", "Interprète", Kind::Text},
                {"version", "Version", Kind::Text},
                {"declarsppf", "Déclarer?", Kind::YesNo},
                {"iserror", "Erreur", Kind::Error},
                {"qtedigsem1", "Qté dig. S1", Kind::Quantity},
                {"qtedigsem2", "Qté dig. S2", Kind::Quantity},
                {"uniquesppfid", "Id SPPF", Kind::Text}});
    x.SaveFile();
}

} // namespace zelmo::salesimports
