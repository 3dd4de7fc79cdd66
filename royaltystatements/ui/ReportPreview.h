#pragma once

#include "royaltystatements/report/ReportDocument.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPrinter;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelmo::royaltystatements
{

// The preview of a prepared report: not modal, outline on the left (width
// 220), zoom, page navigation, find, page setup, print and PDF export
// (proposing the file the report would be written to).
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    ReportPreview(report::ReportDocument document, QString proposedPdfPath, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    QTreeWidget *outline() const { return m_outline; }
    const report::ReportDocument &document() const { return m_document; }

    void showPage(int index);
    void setZoom(double zoom);
    // The next page from the current one (wrapping) whose texts hold `text`,
    // shown; false when none does.
    bool findText(const QString &text);
    // The printer the page setup and the print dialog work on, kept for the
    // window's life so that what was set up is what prints.
    QPrinter &printer();
    // Asks for paper, orientation and margins for printing.
    void pageSetup();
    // Takes `layout` as the page setup's choice, as an accepted dialog does.
    void setPrintLayout(const QPageLayout &layout);
    void print();
    // Prints every page on `target`: each page in its own orientation at its
    // own size from the paper's corner; after a page setup, in the chosen
    // layout, scaled down to fit within its margins when it is larger.
    void printTo(QPrinter &target);
    // Asks for the file (proposing the statement's own) and writes the PDF.
    void exportPdf();
    // Writes the PDF to `path`; shows the error when it fails.
    bool exportPdfTo(const QString &path);

private:
    void addOutline(QTreeWidgetItem *parent, const QList<report::ReportOutlineEntry> &entries);
    void render();

    report::ReportDocument m_document;
    QString m_proposedPdfPath;
    int m_page = 0;
    double m_zoom = 1.0;
    QTreeWidget *m_outline = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_find = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    bool m_pageSetupChosen = false;
};

// Opens a preview window of its own (deleted when closed).
ReportPreview *showReportPreview(report::ReportDocument document, const QString &proposedPdfPath);

} // namespace zelmo::royaltystatements
