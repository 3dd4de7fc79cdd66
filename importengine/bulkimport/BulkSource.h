#pragma once

#include "importengine/readers/CsvFieldCutter.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

namespace zelmo::bulk
{

enum class BulkFileType { Xls, Csv, Fix };

// "XLS" for the extensions xls and xlsx (any case), else "CSV".
BulkFileType BulkFileTypeFromName(const QString &fileName);
QString BulkFileTypeText(BulkFileType type);
BulkFileType BulkFileTypeFromText(const QString &text);

// A delimiter as the user types it: one character, or "$" and its code in
// decimal digits ("$09" is TAB, "$59" ";"). QChar(0) for an empty text.
QChar ParseBulkDelimiter(const QString &text);
// The delimiter written back after detection: "$09" for TAB, else the character.
QString BulkDelimiterText(QChar delimiter);

struct BulkSourceOptions {
    BulkFileType type = BulkFileType::Csv;
    int headerLine = 1;   // record holding the column names, from 1; below 1: none
    QString delimiter{};  // empty: detected on the first line
    bool unquote = false; // drop one pair of double quotes around each whole line
    QString sheetName{};  // empty or unknown: the first sheet
};

// The records of a workbook sheet or of a delimited text, for the bulk
// importer: record r (from 1) is row r of the sheet or line r of the text,
// the header included. Sheet cells are their text trimmed; text fields are
// cut with the double quote as quote character, and a quoted value that runs
// over a line break keeps the break (the record then spans those lines).
class BulkSource
{
public:
    // Throws readers::SourceReadError with a message for the user when the
    // file cannot be read. A text file that does not exist reads as empty.
    BulkSource(const QString &path, const BulkSourceOptions &options);
    ~BulkSource();

    // The workbook's sheet names in order; empty for a text.
    const QStringList &sheetNames() const { return m_sheetNames; }
    // The sheet read: its name, empty for a text.
    QString sheetName() const;
    // The delimiter used (after detection), empty for a workbook.
    QString delimiterText() const;

    // The header record's cells (empty when there is none).
    QStringList headerTexts();

    // Calls `onRow` for the records `first` to `last` (from 1; `last` below 1:
    // to the end) in order, with the record's number and cells; the views
    // live until `onRow` returns, which returns false to stop.
    using RowHandler = std::function<bool(int number, const std::vector<QStringView> &cells)>;
    void forEachRecord(int first, int last, const RowHandler &onRow);

private:
    void openWorkbookFile(const QString &path);
    void openTextFile(const QString &path);
    bool nextTextRecord(QString &record);

    BulkSourceOptions m_options;
    QStringList m_sheetNames;
    int m_sheetIndex = -1;
    std::unique_ptr<readers::Workbook> m_workbook;
    std::unique_ptr<readers::TextSource> m_text;
    QChar m_delimiter;
    int m_nextLine = 0;
    QString m_scratch;
    readers::CsvFieldCutter m_cutter;
};

} // namespace zelmo::bulk
