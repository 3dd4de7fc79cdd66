/*
 * Shows a finished report one page at a time and sends it to a printer or a PDF file. Navigation,
 * outline, search and zoom change the page index or the zoom factor, then go through render(),
 * which draws the current page and brings the page box into step. Printing and PDF export work
 * from the document itself, so the zoom does not affect them. The page setup and print dialogs
 * share one printer, and a flag for a chosen layout decides how pages are placed on the paper.
 */
#include "royaltystatements/ui/ReportPreview.h"

#include "appcore/core/UserInteraction.h"
#include "royaltystatements/report/ReportPainter.h"
#include "royaltystatements/report/ReportPdfExport.h"

#include <algorithm>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelmo::royaltystatements
{

namespace
{

constexpr double kScreenDpi = 96.0;
constexpr int kOutlineWidth = 220;
// The item data role that holds an outline entry's zero-based page index, read back on a click.
constexpr int kPageRole = Qt::UserRole + 1;

} // namespace

// Qt::Window makes this a separate window even when a parent is given.
ReportPreview::ReportPreview(report::ReportDocument document, QString proposedPdfPath, QWidget *parent)
    : QWidget(parent, Qt::Window), m_document(std::move(document)),
      m_proposedPdfPath(std::move(proposedPdfPath))
{
    setWindowTitle(m_document.title.isEmpty()
                       ? tr("Aperçu")
                       : m_document.title + QStringLiteral(" - ") + m_document.subject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);

    bar->addAction(tr("Imprimer"), this, &ReportPreview::print);
    bar->addAction(tr("Mise en page"), this, &ReportPreview::pageSetup);
    bar->addAction(tr("Exporter en PDF"), this, &ReportPreview::exportPdf);
    bar->addSeparator();
    QAction *toggleOutline = bar->addAction(tr("Plan"));
    toggleOutline->setCheckable(true);
    toggleOutline->setChecked(true);
    bar->addAction(tr("Zoom +"), this, [this] { setZoom(m_zoom * 1.25); });
    bar->addAction(tr("Zoom -"), this, [this] { setZoom(m_zoom / 1.25); });
    bar->addAction(tr("Largeur de page"), this, [this] {
        // The page's width in pixels at zoom 1: 210 mm / 25.4 * 96 is about 794. A viewport 820
        // wide then gives 800 / 794, a zoom near 1.01. The 1 only avoids indexing an empty page
        // list.
        const double pageWidthPx =
            m_document.pages.empty() ? 1
                                     : m_document.pages[size_t(m_page)].sizeMm().width() / 25.4 * kScreenDpi;
        setZoom((m_scroll->viewport()->width() - 20) / pageWidthPx);
    });
    bar->addSeparator();
    bar->addAction(tr("Première"), this, [this] { showPage(0); });
    bar->addAction(tr("Précédente"), this, [this] { showPage(m_page - 1); });
    m_pageBox = new QSpinBox(bar);
    // The box counts from 1 while m_page counts from 0; an empty document still gets the valid
    // range 1 to 1.
    m_pageBox->setRange(1, std::max(1, m_document.pageCount()));
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(QStringLiteral(" / %1 ").arg(m_document.pageCount()), bar);
    bar->addWidget(m_pageCount);
    bar->addAction(tr("Suivante"), this, [this] { showPage(m_page + 1); });
    bar->addAction(tr("Dernière"), this, [this] { showPage(m_document.pageCount() - 1); });
    bar->addSeparator();
    m_find = new QLineEdit(bar);
    m_find->setPlaceholderText(tr("Rechercher"));
    m_find->setMaximumWidth(200);
    bar->addWidget(m_find);
    bar->addAction(tr("Suivant"), this, [this] {
        if (!m_find->text().isEmpty() && !findText(m_find->text()))
            userInteraction().showMessage(tr("Texte introuvable : %1").arg(m_find->text()),
                                          MessageKind::Information);
    });
    // Return searches like the button, but stays silent when nothing is found.
    connect(m_find, &QLineEdit::returnPressed, this, [this] {
        if (!m_find->text().isEmpty())
            findText(m_find->text());
    });

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_outline = new QTreeWidget(split);
    m_outline->setHeaderHidden(true);
    m_outline->setMinimumWidth(80);
    addOutline(nullptr, m_document.outline);
    m_outline->expandAll();
    m_scroll = new QScrollArea(split);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new QLabel(m_scroll);
    m_scroll->setWidget(m_view);
    split->setStretchFactor(1, 1);
    split->setSizes({kOutlineWidth, 900});
    connect(toggleOutline, &QAction::toggled, m_outline, &QWidget::setVisible);
    // Activation serves the keyboard and a click the mouse; when both arrive, the same page is
    // simply drawn again.
    connect(m_outline, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { showPage(item->data(0, kPageRole).toInt()); });
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { showPage(item->data(0, kPageRole).toInt()); });
    connect(m_pageBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (v - 1 != m_page)
            showPage(v - 1);
    });
    resize(1200, 850);
    // Comes last because it writes to the view and the page box created above.
    render();
}

// A null parent puts the entries at the top level, and the recursion nests children to any depth.
// Each item belongs to its parent or to the tree, which deletes it.
void ReportPreview::addOutline(QTreeWidgetItem *parent, const QList<report::ReportOutlineEntry> &entries)
{
    for (const report::ReportOutlineEntry &e : entries) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_outline);
        item->setText(0, e.text);
        item->setData(0, kPageRole, e.page);
        addOutline(item, e.children);
    }
}

void ReportPreview::showPage(int index)
{
    // Without pages the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (m_document.pages.empty())
        return;
    // Lets the buttons step past either end: page -1 becomes 0, and one past the last stays on the
    // last.
    m_page = std::clamp(index, 0, m_document.pageCount() - 1);
    render();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    render();
}

void ReportPreview::render()
{
    if (m_document.pages.empty()) {
        m_view->setText(tr("Le document n'a aucune page."));
        return;
    }
    // The page is drawn afresh at the zoomed resolution, 144 dpi at zoom 1.5, not stretched from a
    // smaller image.
    const QImage image = report::renderReportPage(m_document.pages[size_t(m_page)], kScreenDpi * m_zoom);
    m_view->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget by default, so the label must take the image's
    // size or the page would be cut off.
    m_view->resize(image.size());
    // Keeps the box from reporting this change as if the user had typed it.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page + 1);
}

bool ReportPreview::findText(const QString &text)
{
    const int n = m_document.pageCount();
    for (int step = 1; step <= n; ++step) {
        // Starts after the current page and ends on it: from index 3 of 5 the order is 4, 0, 1, 2,
        // 3. A repeated search thus moves on, yet still finds a text held only by the current
        // page.
        const int p = (m_page + step) % n;
        for (const QString &t : m_document.pageTexts(p))
            if (t.contains(text, Qt::CaseInsensitive)) {
                showPage(p);
                return true;
            }
    }
    return false;
}

// Defined here because the header only declares QPrinter, and the unique_ptr needs the complete
// type to delete it.
ReportPreview::~ReportPreview() = default;

QPrinter &ReportPreview::printer()
{
    // Created on first use, so a preview that never prints sets up no printer.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(m_document.title);
    }
    return *m_printer;
}

void ReportPreview::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    // Cancelling leaves the flag as it was, so an earlier choice stays in force.
    if (dialog.exec() == QDialog::Accepted)
        m_pageSetupChosen = true;
}

void ReportPreview::setPrintLayout(const QPageLayout &layout)
{
    printer().setPageLayout(layout);
    m_pageSetupChosen = true;
}

void ReportPreview::print()
{
    QPrintDialog dialog(&printer(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer());
}

void ReportPreview::printTo(QPrinter &target)
{
    QPainter painter;
    for (size_t p = 0; p < m_document.pages.size(); ++p) {
        const report::ReportPage &page = m_document.pages[p];
        // Must come before begin() or newPage(), since a new orientation takes effect with the
        // page started next.
        if (!m_pageSetupChosen)
            target.setPageOrientation(page.orientation);
        if (p == 0 ? !painter.begin(&target) : !target.newPage()) {
            userInteraction().showMessage(tr("L'impression a échoué."), MessageKind::Error);
            return;
        }
        // Paired with restore() so that one page's scale or shift does not add to the next one's.
        painter.save();
        const QRectF paper = target.paperRect(QPrinter::DevicePixel);
        const QRectF printable = target.pageRect(QPrinter::DevicePixel);
        if (m_pageSetupChosen) {
            // The chosen margins hold the page; the painter's origin is already there.
            const QSizeF pagePx = page.sizeMm() / 25.4 * target.resolution();
            // The tighter side decides: a 210 x 297 mm page in a printable area of 190 x 277 mm
            // gets 190 / 210, about 0.90. The 1.0 keeps smaller pages from being enlarged.
            const double scale =
                std::min({1.0, printable.width() / pagePx.width(), printable.height() / pagePx.height()});
            painter.scale(scale, scale);
        } else {
            // The printer's origin is at its printable area: shift back to the paper's corner.
            painter.translate(paper.left() - printable.left(), paper.top() - printable.top());
        }
        report::paintReportPage(painter, page, target.resolution());
        painter.restore();
    }
    painter.end();
}

void ReportPreview::exportPdf()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Exporter en PDF"), m_proposedPdfPath,
                                                      tr("Fichiers PDF (*.pdf)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        exportPdfTo(path);
}

bool ReportPreview::exportPdfTo(const QString &path)
{
    // Export errors are turned into a message and false here, because an exception must not pass
    // from a slot into Qt's event loop.
    try {
        report::writeReportPdf(m_document, path);
        return true;
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
        return false;
    }
}

ReportPreview *showReportPreview(report::ReportDocument document, const QString &proposedPdfPath)
{
    // Has no parent, so closing the window is what deletes it; the returned pointer must not be
    // used after that.
    auto *preview = new ReportPreview(std::move(document), proposedPdfPath);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    preview->raise();
    return preview;
}

} // namespace zelmo::royaltystatements
