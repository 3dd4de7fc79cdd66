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
        QString caption;
    };
    QList<Column> declared;
    for (int c : grid.visibleColumns()) {
        const QString caption = grid.gridModel()->caption(c);
        switch (source->field(c).type) {
        case Variant::Type::Text:
            writer.AddString(caption, caption);
            break;
        case Variant::Type::Integer:
        case Variant::Type::Int64:
            writer.AddInteger(caption, caption);
            break;
        case Variant::Type::Boolean:
            writer.AddBoolean(caption, caption);
            break;
        // Amounts are numbers to whoever reads the workbook.
        case Variant::Type::Float:
        case Variant::Type::Currency:
            writer.AddFloat(caption, caption);
            break;
        case Variant::Type::Date:
        case Variant::Type::DateTime:
            writer.AddDate(caption, caption);
            break;
        default:
            userInteraction().showMessage(
                QStringLiteral("Unknown field type %1 ").arg(int(source->field(c).type)));
            continue;
        }
        declared.append({c, caption});
    }
    if (declared.isEmpty())
        return;
    writer.WriteHeader();
    for (int row : grid.visibleSourceRows()) {
        writer.NewLine();
        for (const Column &col : declared)
            writer.SetValue(col.caption, source->value(row, col.field));
    }
}

void ExportGridToExcel(const QString &fileName, const GridView &grid)
{
    TQelExporter writer;
    writer.FWantExcel = true;
    writer.FFileName = fileName;
    if (!fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive) &&
        !fileName.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        writer.FFileName += QStringLiteral(".xlsx");
    WriteGridToExporter(writer, grid);
    if (!writer.fields().empty())
        writer.SaveFile();
}

} // namespace zelmo::ui
