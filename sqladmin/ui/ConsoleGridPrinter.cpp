/*
 * Prints a result grid on A4 pages or shows it in a preview. previewResultGrid prepares the
 * printer with setupConsolePage and calls printResultGrid whenever the preview asks for its pages.
 * Printing first gathers the lines from the grid's model, with the footer last, then computes one
 * scale for all columns and draws line by line, starting a new page when the next line would not
 * fit. The margins are applied by the drawing code, so the printer must be set to the full page
 * beforehand.
 */
#include "sqladmin/ui/ConsoleGridPrinter.h"

#include "appcore/ui/widgets/GridModel.h"
#include "appcore/ui/widgets/GridView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTreeView>

namespace zelmo::sqladmin
{

namespace
{

constexpr double kMarginMm = 12.7;
constexpr double kHeaderMm = 6.35;

// One printed line: texts per shown column, or one group caption.
struct PrintLine {
    QStringList cells;
    bool group = false;
    bool bold = false;
};

// Goes through the model depth first, so a group's caption comes right before its rows and
// subgroups. A row counts as a group when its first cell has children; its caption is read from
// model column 0, even if that column is hidden or moved.
void collectRows(const QAbstractItemModel &model, const QModelIndex &parent, const QList<int> &columns,
                 QList<PrintLine> &out)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        PrintLine line;
        const QModelIndex first = model.index(r, 0, parent);
        const bool group = model.hasChildren(first);
        for (int c : columns)
            line.cells << model.index(r, c, parent).data(Qt::DisplayRole).toString();
        if (group) {
            line.group = true;
            line.cells = QStringList{first.data(Qt::DisplayRole).toString()};
        }
        out << line;
        if (group)
            collectRows(model, first, columns, out);
    }
}

} // namespace

void setupConsolePage(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Full page puts the painter's origin at the paper's corner, from which printResultGrid
    // measures its margins.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void printResultGrid(const ui::GridView &grid, const QString &title, QPrinter &printer)
{
    const QTreeView *view = grid.view();
    const QAbstractItemModel *model = view->model();
    QList<int> columns;
    // Walks the visual positions and stores logical numbers: columns the user moved print in their
    // moved order, while headers, cells, footers and widths are all looked up by the same number.
    for (int v = 0; v < view->header()->count(); ++v) {
        const int c = view->header()->logicalIndex(v);
        if (!view->isColumnHidden(c))
            columns << c;
    }
    QList<PrintLine> lines;
    PrintLine header;
    header.bold = true;
    for (int c : columns)
        header.cells << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    collectRows(*model, QModelIndex(), columns, lines);
    PrintLine footer;
    footer.bold = true;
    bool anyFooter = false;
    for (int c : columns) {
        const QString text = grid.footerText(grid.gridModel()->fieldName(c));
        anyFooter = anyFooter || !text.isEmpty();
        footer.cells << text;
    }
    // The footer is an ordinary last line, so it moves to a new page like any other; when all its
    // texts are empty it is left out.
    if (anyFooter)
        lines << footer;

    QPainter painter(&printer);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const double mm = printer.resolution() / 25.4;
    const QRectF body = paper.adjusted(kMarginMm * mm, kMarginMm * mm, -kMarginMm * mm, -kMarginMm * mm);
    QList<int> widths;
    int total = 0;
    for (int c : columns) {
        // The minimum of 20 leaves a very narrow column some room once the cell padding is taken
        // off.
        widths << std::max(view->columnWidth(c), 20);
        total += widths.last();
    }
    // Widths in screen pixels: drawn at the printer's resolution, then shrunk
    // when the whole row does not fit the page's width.
    const double screenToPrinter = printer.resolution() / 96.0;
    // At 300 dpi the screen factor is 3.125 and the body about 2180 dots wide. Columns of 500
    // pixels in total keep 3.125; 1000 pixels get 2.18. A total of 0 is kept out of the division.
    const double scale = total > 0 ? std::min(screenToPrinter, body.width() / total) : screenToPrinter;
    QFont font = painter.font();
    // The font shrinks with the columns: in the 1000-pixel case 9 points become about 6.3. It
    // stops at 4 points, below which text would hardly be readable, so cells may then be cut.
    font.setPointSizeF(std::max(4.0, 9.0 * scale / screenToPrinter));
    painter.setFont(font);
    // Measured against the printer, so the height is in the same units as the body rectangle.
    const double lineHeight = QFontMetricsF(font, &printer).height() * 1.3;
    int page = 1;
    // Draws the title and page number outside the body, then sets the table font back for the
    // lines that follow.
    auto decorate = [&] {
        QFont small = font;
        small.setPointSizeF(8);
        painter.setFont(small);
        painter.drawText(QRectF(body.left(), kHeaderMm * mm, body.width(), lineHeight), Qt::AlignLeft, title);
        painter.drawText(
            QRectF(body.left(), paper.height() - kHeaderMm * mm - lineHeight, body.width(), lineHeight),
            Qt::AlignRight, QString::number(page));
        painter.setFont(font);
    };
    // A group caption may use the full width; cells keep 2 units free on each side, so that
    // neighbouring texts do not touch.
    auto drawLine = [&](const PrintLine &line, double y) {
        QFont f = font;
        f.setBold(line.bold || line.group);
        painter.setFont(f);
        if (line.group) {
            painter.drawText(QRectF(body.left(), y, body.width(), lineHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, line.cells.value(0));
        } else {
            double x = body.left();
            for (int i = 0; i < line.cells.size(); ++i) {
                const double w = widths.value(i) * scale;
                painter.drawText(QRectF(x + 2, y, w - 4, lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                                 line.cells.at(i));
                x += w;
            }
        }
        painter.setFont(font);
    };
    decorate();
    double y = body.top();
    drawLine(header, y);
    y += lineHeight;
    for (const PrintLine &line : lines) {
        // Tested before drawing, so no line crosses the lower margin. The painter opened the first
        // page itself; newPage() is needed for the later ones, each of which repeats the title and
        // column headers.
        if (y + lineHeight > body.bottom()) {
            printer.newPage();
            ++page;
            decorate();
            y = body.top();
            drawLine(header, y);
            y += lineHeight;
        }
        drawLine(line, y);
        y += lineHeight;
    }
}

void previewResultGrid(const ui::GridView &grid, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setupConsolePage(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Aperçu"));
    // The preview may ask for its pages more than once, and each request reads the grid again. The
    // captured references hold because exec() blocks until the preview is closed.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&grid, &title](QPrinter *target) { printResultGrid(grid, title, *target); });
    preview.exec();
}

} // namespace zelmo::sqladmin
