#pragma once

#include "appcore/core/Variant.h"
#include "appcore/export/ExportField.h"
#include "appcore/export/WorkbookBuffer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace zelmo
{

// The table writer: typed columns written as an xlsx workbook (one sheet,
// or several with AddSheet) or as delimited text. Nothing reaches the disk before SaveFile.
//
//   TQelExporter x;
//   x.FWantExcel = true;  x.FFileName = path;
//   x.AddString("title", "Titre");  x.AddFloat("amount", "Montant");
//   x.WriteHeader();
//   for each row: x.NewLine(); x.SetValue("title", ...); x.SetValue("amount", ...);
//   x.SaveFile();
//
// Programming errors (no column declared, no file name) throw
// std::logic_error; an unknown token or type letter and a file that cannot be
// written throw std::runtime_error; a value that cannot take its column's type
// throws std::invalid_argument.
class TQelExporter
{
public:
    TQelExporter() = default;
    virtual ~TQelExporter() = default;
    TQelExporter(const TQelExporter &) = delete;
    TQelExporter &operator=(const TQelExporter &) = delete;

    QChar FDelimiter = QLatin1Char('\t'); // separator of delimited text
    bool FWantExcel = false;              // true: workbook; false: delimited text
    QString FFileName;                    // required by SaveFile
    bool FCsvUTF8 = true;                 // delimited text in UTF-8 with BOM, else Windows-1252

    // Appends a column; the token is stored in lower case.
    TExportField *AddField(QChar type, const QString &token, const QString &header);
    TExportField *AddString(const QString &Atoken, const QString &Aheader);
    TExportField *AddFloat(const QString &Atoken, const QString &Aheader);
    TExportField *AddInteger(const QString &Atoken, const QString &Aheader);
    TExportField *AddDate(const QString &Atoken, const QString &Aheader);
    TExportField *AddBoolean(const QString &Atoken, const QString &Aheader);

    void WriteHeader();
    // Sets the value of the first column whose token is `Atoken` in lower case.
    void SetValue(const QString &Atoken, const Variant &AValue);
    Variant GetValue(const QString &Atoken) const;
    // Writes the pending line when a value was set since the last write, then
    // sets every column's value to Null.
    void NewLine();
    // One line made of `s` alone, at once (a line being filled comes after it).
    void WriteRaw(const QString &s);
    void SaveFile();
    // Workbook output only: names the sheet being written.
    void SetSheetName(const QString &name);
    // Workbook output only: writes the pending line, then starts a new sheet
    // named `name`; its columns are declared again (ClearFields, Add...,
    // WriteHeader). Throws std::runtime_error for a name a workbook cannot hold.
    void AddSheet(const QString &name);
    // NewLine, then removes every column.
    void ClearFields();

    const std::vector<std::unique_ptr<TExportField>> &fields() const { return FFields; }
    // The 0-based sheet row the next line goes to.
    int ExcelLineNumber() const { return XLS.rowCount(); }

    // Between double quotes, inner quotes doubled, when the text holds a
    // double quote, the delimiter, LF or CR; else unchanged.
    static QString QuoteCsvValue(const QString &s, QChar delimiter);
    // A text cell of delimited text as a spreadsheet must show it: a text that
    // starts with "=", "+", "-", "@", a tab or a carriage return would be
    // evaluated as a formula, so it gets a leading apostrophe. Numbers,
    // dates and Booleans, and texts of other columns, come back as they are.
    static QString DelimitedCellText(const TExportField &field);

private:
    void WriteLine();
    void appendCsvLine(const QString &line);
    void writeCell(int column, const TExportField &field);
    int indexOf(const QString &token, const char *unknownMessage) const;

    std::vector<std::unique_ptr<TExportField>> FFields;
    QHash<QString, int> m_firstColumnOfToken;
    QByteArray sl; // the delimited text built so far, UTF-8, CRLF after each line
    WorkbookBuffer XLS;
    bool ValuesAdded = false;
};

} // namespace zelmo
