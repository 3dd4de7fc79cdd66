#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace zelmo::salesimports
{

class CatalogueImport;

// What one line of a Believe or Universal export gives: a track with the
// release it belongs to.
struct CatalogueLine {
    QString isrc;
    QString physicalIsrc;
    QString upc;
    QString displayUpc;
    QString ref;
    QString releaseOwnCode;
    int trackCount = -1;
    QString releaseName;
    QString releaseArtist;
    QString label;
    QString titleName;
    QString titleArtist;
    QString version;
};

// Finds or creates the line's title and release and links them. With
// `releaseByRef` a reference alone identifies the release (text exports).
// The title passes `titleDisplayUpc`, the release `releaseDisplayUpc`.
void importCatalogueLine(CatalogueImport &import, const QString &provider, const CatalogueLine &line,
                         bool releaseByRef, const QString &titleDisplayUpc, const QString &releaseDisplayUpc);

// An error of one line, with the line's identifiers and texts.
class LineFailed : public std::runtime_error
{
public:
    LineFailed(const QString &error, const CatalogueLine &line);
};

// The loop of the line-by-line readers: lines 1 to `count`, each read and
// imported by `importLine(n, line)`, until the user interrupts; the progress
// is reported every `progressEvery` lines. An error in a line throws
// LineFailed with the line as far as it was read (a LineFailed thrown by
// `importLine` passes as it is). Ends with the catalogue's summary.
void importCatalogueLines(CatalogueImport &import, int count, int progressEvery,
                          const std::function<void(int n, CatalogueLine &line)> &importLine);

// A track count read from a cell or field: -1 for an empty text; throws for
// a text that is not an integer.
int trackCountFromText(const QString &text);

} // namespace zelmo::salesimports
