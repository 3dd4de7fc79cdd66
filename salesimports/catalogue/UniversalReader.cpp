/*
 * Turns the first sheet of a Universal workbook into catalogue lines and hands them to the shared
 * import. The header is matched against anchored patterns, which gives each slot its column; a
 * lambda then fills one CatalogueLine per row through those slots and passes it on under the
 * provider name. The slot enum, the pattern list and the lambda rely on one numbering, so they
 * have to change together.
 */
#include "appcore/core/TextRoutines.h"
#include "salesimports/catalogue/CatalogueFeedback.h"
#include "salesimports/catalogue/CatalogueImport.h"
#include "salesimports/catalogue/CatalogueLine.h"
#include "salesimports/catalogue/CatalogueReaders.h"
#include "salesimports/catalogue/CatalogueText.h"
#include "salesimports/catalogue/ColumnSlots.h"
#include "salesimports/catalogue/SheetAccess.h"

namespace zelmo::salesimports
{

namespace
{

const QString kUniversal = QStringLiteral("UNIVERSAL");

// The values are passed to column() as slot indexes, so their order has to stay that of the add()
// calls in universalSlots().
enum UniversalSlot {
    UPC,
    ReleaseTitle,
    ReleaseArtist,
    ReleaseLabel,
    ISRC,
    TrackTitle,
    TrackArtist,
    TrackVersion,
    DisplayUPC,
    PhysicalISRC,
    NumberOfTracks
};

// A pattern no header matches: Universal names no such column.
const QString kNeverFound = QStringLiteral("(?!)");

// The ^ and $ anchors keep close headers apart: without them the UPC pattern would also match
// "RELEASES UPC SUR 12D", and the TrackArtist pattern "RELEASES ARTIST LIST".
ColumnSlots universalSlots()
{
    ColumnSlots columns;
    columns.add(QStringLiteral("UPC"), true, QStringLiteral("^RELEASES UPC$"));
    columns.add(QStringLiteral("ReleaseTitle"), true, QStringLiteral("^RELEASES TITLE$"));
    columns.add(QStringLiteral("ReleaseArtist"), true, QStringLiteral("^RELEASES ARTIST LIST$"));
    columns.add(QStringLiteral("ReleaseLabel"), true, QStringLiteral("^RELEASES P NOTICE COMPANY NAME$"));
    columns.add(QStringLiteral("ISRC"), true, QStringLiteral("^ISRC$"));
    columns.add(QStringLiteral("TrackTitle"), true, QStringLiteral("^RESOURCE TITLE$"));
    columns.add(QStringLiteral("TrackArtist"), true, QStringLiteral("^ARTIST$"));
    columns.add(QStringLiteral("TrackVersion"), false, kNeverFound);
    columns.add(QStringLiteral("DisplayUPC"), false, QStringLiteral("^RELEASES UPC SUR 12D$"));
    columns.add(QStringLiteral("PhysicalISRC"), false, kNeverFound);
    columns.add(QStringLiteral("NumberOfTracks"), false, QStringLiteral("^RELEASES TOTAL TRACKS$"));
    return columns;
}

} // namespace

void ImportUniversalSpreadsheet(CatalogueImport &import, const QString &path)
{
    FirstSheet sheet(path);
    ColumnSlots columns = universalSlots();
    sheet.readHeader(columns, QStringLiteral(","));

    import.PrepareCatalogueImport(kUniversal);
    importCatalogueLines(import, sheet.lastRow(), 1, [&](int row, CatalogueLine &line) {
        const auto text = [&](UniversalSlot s) { return sheet.text(row, columns.column(s)); };
        line.isrc = CleanIsrc(text(ISRC));
        // No header can fill the PhysicalISRC slot, so the cleaned ISRC serves for both.
        line.physicalIsrc = line.isrc;
        line.upc = UnquoteField(text(UPC));
        // The plain UPC stands in only when the 12-digit column is absent; if the column exists,
        // its cell is used even when empty.
        line.displayUpc = columns.column(DisplayUPC) >= 0 ? UnquoteField(text(DisplayUPC)) : line.upc;
        // The 12-digit UPC, its lost leading zeros put back, is the release's own code.
        const QString upc12 = columns.column(DisplayUPC) >= 0 ? UnquoteField(text(DisplayUPC)) : QString();
        // An 11-digit 12345678905 becomes 012345678905. Without a value nothing is padded, as
        // twelve zeros would pass for a code.
        if (!upc12.isEmpty())
            line.releaseOwnCode = PadLeftTo(upc12, QLatin1Char('0'), 12);
        line.releaseName = text(ReleaseTitle);
        line.releaseArtist = text(ReleaseArtist).remove(QStringLiteral("Artist: "));
        line.label = text(ReleaseLabel);
        line.titleName = text(TrackTitle);
        line.titleArtist = text(TrackArtist);
        line.trackCount = sheet.trackCount(row, columns.column(NumberOfTracks));
        importCatalogueLine(import, kUniversal, line, false, line.displayUpc, QString());
    });
}

} // namespace zelmo::salesimports
