/*
 * Draws the castings cross table on a paged device, and uses that one routine for both the PDF
 * file and the print preview. Sizes are derived from the device's resolution, so the layout keeps
 * its proportions on a printer, a PDF or a preview. The preview repaints on request from the same
 * data, which must stay alive until the preview window closes.
 */
#include "entitylists/ui/CastingsReportPrinter.h"

#include "appcore/core/UserInteraction.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace zelmo::entitylists
{

namespace
{

QPageLayout landscapeA4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

} // namespace

void paintCastingsReport(const CastingsReportData &data, QPagedPaintDevice &device)
{
    QPainter p(&device);
    // The painter does not start when the device cannot be opened, for instance a PDF path that
    // cannot be written; nothing is drawn then.
    if (!p.isActive())
        return;
    const QRect page = p.viewport();
    const double dpi = device.logicalDpiY();
    // A row is a quarter of an inch high: 300 units at 1200 dpi.
    const int rowHeight = int(dpi * 0.25);
    const int titleWidth = std::max(page.width() / 4, int(dpi * 2.0));
    const int columns = int(data.contracts.size());
    // Contracts share the width left beside the titles, with a minimum of 0.6 inch each. At 1200
    // dpi on a page 12000 wide the titles take 3000, and six contracts get 1500 each; the minimum
    // would be 720. The test on columns avoids a division by zero.
    const int cellWidth = columns > 0 ? std::max(int(dpi * 0.6), (page.width() - titleWidth) / columns) : 0;

    QFont heading = p.font();
    heading.setPointSizeF(14);
    heading.setBold(true);
    QFont body = p.font();
    body.setPointSizeF(9);
    QFont bold = body;
    bold.setBold(true);

    int y = 0;
    // Starts a page from its top whatever y was before, then leaves y below the column headings,
    // at four row heights. It sets the body font last because the rows that follow rely on it.
    auto header = [&] {
        p.setFont(heading);
        p.drawText(QRect(0, 0, page.width(), rowHeight * 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("NbTitres forcé : ") + QString::number(data.nbTitres));
        y = rowHeight * 3;
        p.setFont(bold);
        p.drawRect(QRect(0, y, titleWidth, rowHeight));
        for (int c = 0; c < columns; ++c) {
            const QRect cell(titleWidth + c * cellWidth, y, cellWidth, rowHeight);
            p.drawRect(cell);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignCenter, data.contracts.at(c));
        }
        y += rowHeight;
        p.setFont(body);
    };
    header();
    for (const QString &title : data.titles) {
        // Tested before drawing, so a row is never split between pages. With rows of 300 on a page
        // 9000 high, the first row starts at 1200 and 26 rows fit; the 27th opens a new page with
        // its own headings.
        if (y + rowHeight > page.height()) {
            device.newPage();
            header();
        }
        const QRect name(0, y, titleWidth, rowHeight);
        p.drawRect(name);
        p.drawText(name.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
        for (int c = 0; c < columns; ++c) {
            const QRect cell(titleWidth + c * cellWidth, y, cellWidth, rowHeight);
            p.drawRect(cell);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                       data.cellText(title, data.contracts.at(c)));
        }
        y += rowHeight;
    }
}

bool writeCastingsReportPdf(const CastingsReportData &data, const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageLayout(landscapeA4());
    writer.setTitle(QStringLiteral("Info castings"));
    // The painter is local to this call and ends with it, which completes the document before the
    // file is looked for.
    paintCastingsReport(data, writer);
    return QFileInfo::exists(path);
}

void previewCastingsReport(const CastingsReportData &data, QWidget *parent)
{
    // Declared before the preview, which keeps a pointer to it, so that it is destroyed after the
    // preview.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(landscapeA4());
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Info castings"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&data](QPrinter *target) { paintCastingsReport(data, *target); });
    // The extra command goes into the preview dialog's own toolbar; if none is found, the preview
    // opens without it.
    if (auto *tools = preview.findChild<QToolBar *>()) {
        tools->addSeparator();
        tools->addAction(QStringLiteral("Enregistrer en PDF"), &preview, [&data, &preview] {
            const QString path = QFileDialog::getSaveFileName(&preview, QStringLiteral("Enregistrer en PDF"),
                                                              QString(), QStringLiteral("PDF (*.pdf)"));
            // An empty path means the file dialog was cancelled, so nothing is written and no
            // error is shown.
            if (!path.isEmpty() && !writeCastingsReportPdf(data, path))
                userInteraction().showMessage(QStringLiteral("Impossible d'écrire le fichier ") + path,
                                              MessageKind::Error);
        });
    }
    preview.exec();
}

} // namespace zelmo::entitylists
