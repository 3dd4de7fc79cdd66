/*
 * Writes a laid-out document to a PDF through a QSaveFile, one PDF page per ReportPage. Fonts are
 * loaded first, then the file is opened, the pages painted and the file committed. An exception on
 * the way leaves before commit(), so the target path is not touched.
 */
#include "royaltystatements/report/ReportPdfExport.h"

#include "royaltystatements/report/ReportFonts.h"
#include "royaltystatements/report/ReportPainter.h"

#include <QPainter>
#include <QPdfWriter>

#include <stdexcept>

namespace zelmo::royaltystatements::report
{

namespace
{

// Used both for the writer and for paintReportPage(): the two must agree, or the millimetre
// geometry would not match the paper.
constexpr int kPdfResolution = 600;

// Keeps markup characters in a title from breaking the XML: "A & B" becomes "A &amp;amp; B".
QString xmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

QByteArray xmpMetadata(const ReportDocument &d)
{
    // The three values go in with a single arg() call, so a "%2" inside a title stays as it is
    // instead of being replaced by the subject.
    const QString xmp =
        QStringLiteral("<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                       "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                       "xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>"
                       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
                       "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%2</rdf:li></rdf:Alt>"
                       "</dc:description>"
                       "<dc:creator><rdf:Seq><rdf:li>%3</rdf:li></rdf:Seq></dc:creator>"
                       "<xmp:CreatorTool>Zelmo</xmp:CreatorTool>"
                       "<pdf:Producer>Zelmo</pdf:Producer>"
                       "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
            .arg(xmlEscaped(d.title), xmlEscaped(d.subject), xmlEscaped(d.author));
    return xmp.toUtf8();
}

// Zero margins put the painter's origin at the paper's corner. The layout has already added its 10
// mm to the coordinates, and a margin here would shift the page a second time.
QPageLayout pageLayout(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

void writeReportPdf(const ReportDocument &document, const QString &path, const SaveFileOpener &open)
{
    ensureReportFonts();
    if (document.pages.empty())
        throw std::runtime_error("Le document n'a aucune page.");
    const std::unique_ptr<QSaveFile> output = open(path);
    QSaveFile &file = *output;
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    {
        QPdfWriter writer(&file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Zelmo"));
        writer.setTitle(document.title);
        writer.setDocumentXmpMetadata(xmpMetadata(document));
        // The first page exists as soon as the painter begins, so its orientation has to be set
        // before that.
        writer.setPageLayout(pageLayout(document.pages.front().orientation));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error(QStringLiteral("Impossible de créer le PDF %1").arg(path).toStdString());
        for (size_t p = 0; p < document.pages.size(); ++p) {
            if (p > 0) {
                // A page layout takes effect with the next page, so it is set before newPage().
                // This lets portrait and landscape pages mix in one file.
                writer.setPageLayout(pageLayout(document.pages[p].orientation));
                writer.newPage();
            }
            paintReportPage(painter, document.pages[p], kPdfResolution);
        }
        // Ending the painter finishes the PDF, and the closing scope destroys the writer. Both
        // must be done with the file before commit() moves it into place.
        painter.end();
    }
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Impossible d'écrire le fichier %1 : %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

} // namespace zelmo::royaltystatements::report
