/*
 * Copies what a grid shows into a table writer, and for the Excel export also saves the file.
 * WriteGridToExporter() first declares one writer column per visible grid column, then writes the
 * header, then the rows, filling cells by token. Values come straight from the row source, not
 * from the displayed text.
 */
#include "appcore/ui/widgets/ExportGridToExcel.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/export/QelExporter.h"
#include "appcore/ui/widgets/GridView.h"

namespace zelmo::ui
{

void WriteGridToExporter(TQelExporter &writer, const GridView &grid)
{
    RowSource *source = grid.source();
    if (!source)
        return;
    struct Column {
        int field;
        QString token;
    };
    QList<Column> declared;
    for (int c : grid.visibleColumns()) {
        const QString caption = grid.gridModel()->caption(c);
        // Writer columns are keyed by position: two columns may share a caption.
        const QString token = QStringLiteral("c%1").arg(declared.size());
        switch (source->field(c).type) {
        case Variant::Type::Text:
            writer.AddString(token, caption);
            break;
        case Variant::Type::Integer:
        case Variant::Type::Int64:
            writer.AddInteger(token, caption);
            break;
        case Variant::Type::Boolean:
            writer.AddBoolean(token, caption);
            break;
        // Amounts are numbers to whoever reads the workbook.
        case Variant::Type::Float:
        case Variant::Type::Currency:
            writer.AddFloat(token, caption);
            break;
        case Variant::Type::Date:
        case Variant::Type::DateTime:
            writer.AddDate(token, caption);
            break;
        default:
            userInteraction().showMessage(
                QStringLiteral("Unknown field type %1 ").arg(int(source->field(c).type)));
            // A skipped column uses up no token: if the second of three is skipped, the others are
            // c0 and c1.
            continue;
        }
        declared.append({c, token});
    }
    if (declared.isEmpty())
        return;
    writer.WriteHeader();
    // Row numbers here are the source's own, which is what source->value() takes.
    for (int row : grid.visibleSourceRows()) {
        writer.NewLine();
        for (const Column &col : declared)
            writer.SetValue(col.token, source->value(row, col.field));
    }
}

void ExportGridToExcel(const QString &fileName, const GridView &grid)
{
    TQelExporter writer;
    writer.FWantExcel = true;
    writer.FFileName = fileName;
    // "stock.XLS" keeps its name, while "stock.csv" becomes "stock.csv.xlsx".
    if (!fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
        !fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        writer.FFileName += QStringLiteral(".xlsx");
    WriteGridToExporter(writer, grid);
    // A grid without a source or without exportable columns declares no fields, so no file is
    // saved.
    if (!writer.fields().empty())
        writer.SaveFile();
}

} // namespace zelmo::ui
