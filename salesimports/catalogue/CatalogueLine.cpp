/*
 * Runs a line-by-line import: importCatalogueLines calls the reader's callback for each line
 * number, and importCatalogueLine turns a filled line into find-or-create calls and a link. An
 * exception from the callback leaves the loop as a LineFailed that quotes the line, so the closing
 * summary, which commits the run, is not reached.
 */
#include "salesimports/catalogue/CatalogueLine.h"

#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueImport.h"
#include "salesimports/catalogue/CatalogueText.h"

namespace zelmo::salesimports
{

namespace
{

QString lineMessage(const QString &error, const CatalogueLine &line)
{
    // The identifiers appear whole, while the names are unquoted and cut to 60, 60, 80 and 40
    // characters to keep the message readable.
    return error + QStringLiteral("\nisrc=") + line.isrc + QStringLiteral(" upc=") + line.upc +
           QStringLiteral(" DisplayUPC=") + line.displayUpc + QStringLiteral(" PhysicalISRC=") +
           line.physicalIsrc + QStringLiteral("\n titre=") + UnquoteField(line.titleName).left(60) +
           QStringLiteral(" artiste=") + UnquoteField(line.titleArtist).left(60) +
           QStringLiteral("\n support=") + UnquoteField(line.releaseName).left(80) +
           QStringLiteral(" artiste=") + UnquoteField(line.releaseArtist).left(40);
}

} // namespace

LineFailed::LineFailed(const QString &error, const CatalogueLine &line)
    : std::runtime_error(lineMessage(error, line).toStdString())
{
}

void importCatalogueLines(CatalogueImport &import, int count, int progressEvery,
                          const std::function<void(int n, CatalogueLine &line)> &importLine)
{
    CatalogueFeedback &feedback = import.feedback();
    feedback.setProgressMaximum(count);
    for (int n = 1; n <= count; ++n) {
        // Leaving by break still reaches the summary below, so the lines imported before an
        // interruption are committed.
        if (import.Interrupt())
            break;
        // progressEvery must not be zero, as it is a divisor. With 50 and 120 lines, progress is
        // reported at 50 and 100 only.
        if (n % progressEvery == 0) {
            feedback.progress(n, QString::number(n));
            feedback.pump();
        }
        // Declared outside the try so that the handler can still read the fields filled before the
        // error.
        CatalogueLine line;
        try {
            importLine(n, line);
        } catch (const LineFailed &) {
            // LineFailed is itself a std::exception, so this handler has to come first; otherwise
            // the line's details would be added to the message twice.
            throw;
        } catch (const std::exception &e) {
            throw LineFailed(QString::fromUtf8(e.what()), line);
        }
    }
    import.ShowCatalogueSummary();
}

void importCatalogueLine(CatalogueImport &import, const QString &provider, const CatalogueLine &line,
                         bool releaseByRef, const QString &titleDisplayUpc, const QString &releaseDisplayUpc)
{
    // A reference counts only when releaseByRef is set; otherwise a line without a UPC has no
    // release. Such a line creates no title either, even if it has an ISRC, and the link call then
    // receives 0 for both keys.
    const bool hasRelease = !line.upc.isEmpty() || (releaseByRef && !line.ref.isEmpty());
    int idtitle = 0;
    int idrelease = 0;
    if (hasRelease && !line.isrc.isEmpty())
        idtitle =
            import.FindOrCreateTitle(provider, line.isrc, line.physicalIsrc, line.upc, titleDisplayUpc,
                                     QString(), line.titleName, line.titleArtist, line.label, line.version);
    if (hasRelease)
        idrelease = import.FindOrCreateRelease(provider, line.upc, releaseDisplayUpc, line.releaseOwnCode,
                                               line.releaseName, line.releaseArtist, line.label, line.ref,
                                               line.trackCount);
    import.LinkReleaseAndTitle(idrelease, idtitle);
}

int trackCountFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    bool ok = false;
    const int count = trimmed.toInt(&ok);
    // "12" gives 12 and blanks give -1 above, but "12.0" or "12 titres" throws rather than passing
    // for a missing count.
    if (!ok)
        throw std::runtime_error(
            QStringLiteral("'%1' n'est pas une valeur entière valide").arg(trimmed).toStdString());
    return count;
}

} // namespace zelmo::salesimports
