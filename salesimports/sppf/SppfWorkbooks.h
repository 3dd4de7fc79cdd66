#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace zelmo::salesimports
{

class FirstSheet;

// One row of SPPF's releases workbook, as stored in tmpSupportsSppf.
struct SppfSupportRow {
    QString codeean;
    QString codesppf;
    QString nom;
    QString ref;
    int ligne = 0; // 1-based sheet row
};

// One row of SPPF's titles workbook, as stored in tmpTitresSppf.
struct SppfTitreRow {
    QString codeisrc;
    QString codesppf;
    QString nom;
    QString artist;
    int ligne = 0;
};

// The ten column codes of the releases workbook, in the order they are
// searched and reported.
enum SppfSupportsColumn {
    SppfRef,
    SppfEan,
    SppfNom,
    SppfNbTitres,
    SppfISupport,
    SppfCode,
    SppfPhysS1,
    SppfPhysS2,
    SppfDigS1,
    SppfDigS2,
    SppfSupportsColumnCount
};

// The pattern of each code (regular expressions, case-sensitive).
const std::array<QString, SppfSupportsColumnCount> &sppfSupportsPatterns();

// Row index (0-based) of the releases workbook's column codes.
constexpr int SppfSupportsHeaderRow = 2;
// The titles workbook's header row is looked for in rows 0 to 19.
constexpr int SppfTitresHeaderRows = 20;
// Quantity columns of the titles workbook: Y and AA.
constexpr int SppfTitresDigS1Column = 24;
constexpr int SppfTitresDigS2Column = 26;

// Column of each code in the header row (-1 when missing); when several
// columns match, the rightmost wins.
struct SppfSupportsColumns {
    std::array<int, SppfSupportsColumnCount> column;
    SppfSupportsColumns() { column.fill(-1); }
    // Patterns no column matched, in table order.
    QStringList missing() const;
    bool complete() const { return missing().isEmpty(); }
};

SppfSupportsColumns findSupportsColumns(const FirstSheet &sheet);
// The header row of the titles workbook, -1 when none of the first twenty
// rows has "EXTITR" in A, "BP1CHR" in E and "EXISRC" in T.
int findTitresHeader(const FirstSheet &sheet);

// The EAN as SPPF gives it, cut or padded on the left with "0" to 13.
QString sppfEan(const QString &cell);
// Upper case, every character other than 0-9 and A-Z removed.
QString sppfIsrc(const QString &cell);
// Columns H, I, J, K joined as the artist names of a title (60 at most).
QString sppfArtist(const QString &h, const QString &i, const QString &j, const QString &k);

// Called with (row index, last row index) for every row read, so that the
// window can show progress and keep painting.
using SppfRowProgress = std::function<void(int row, int lastRow)>;

// The releases' rows from row index 3 to the last used row.
std::vector<SppfSupportRow> readSupportsRows(const FirstSheet &sheet, const SppfSupportsColumns &columns,
                                             const SppfRowProgress &progress = {});
// The titles' rows after the header row.
std::vector<SppfTitreRow> readTitresRows(const FirstSheet &sheet, int headerRow,
                                         const SppfRowProgress &progress = {});

} // namespace zelmo::salesimports
