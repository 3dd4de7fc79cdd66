#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

namespace zelmo::salesimports
{

// A workbook that cannot be patched: not an xlsx package, a part missing or
// damaged, or a file that cannot be written.
class XlsxPatchError : public std::runtime_error
{
public:
    explicit XlsxPatchError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Changes a few cells of the first sheet of an xlsx workbook in place and
// leaves everything else as it was: the sheet, style and workbook parts are
// edited, every other member of the package is copied byte for byte. Each
// written cell takes a red bold font made from the cell's own format. Nothing
// reaches the disk before save(), which writes a temporary file beside the
// workbook and moves it over the original, so a failure leaves it intact.
// Rows and columns are 0-based.
class XlsxCellPatcher
{
public:
    // Throws XlsxPatchError.
    explicit XlsxCellPatcher(const QString &path);
    ~XlsxCellPatcher();
    XlsxCellPatcher(const XlsxCellPatcher &) = delete;
    XlsxCellPatcher &operator=(const XlsxCellPatcher &) = delete;

    // Whether the file is a zip package (an xlsx, not a BIFF .xls).
    static bool isXlsxPackage(const QString &path);

    // Last row of the sheet holding a cell; -1 for an empty sheet.
    int lastRow() const;
    // The cell's value as text (shared and inline strings resolved); empty
    // for a missing cell.
    QString cellText(int row, int column) const;
    // Whether the cell holds a whole number other than zero.
    bool holdsNonZeroInteger(int row, int column) const;

    // `highlight` gives the cell the red bold font; without it the cell keeps
    // its format.
    void setNumber(int row, int column, double value, bool highlight = true);
    void setText(int row, int column, const QString &text);

    // Writes the package. Throws XlsxPatchError; the original file is then
    // unchanged.
    void save();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zelmo::salesimports
