#pragma once

#include "appcore/core/Variant.h"
#include "importengine/model/ImportEnums.h"
#include "importengine/readers/CsvFieldCutter.h"
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/LineTransformers.h"
#include "importengine/readers/TextSource.h"
#include "importengine/readers/Workbook.h"

#include <QString>

#include <memory>

namespace zelmo::importengine
{

class TImporter;
class TImpZoneField;

// The file a run is reading, opened with the engine its definition asks for:
// the text, or a typed value, at a column (or start and length) of the
// current line of the importer or a few rows away. One per run; the run
// keeps it while a file is open.
class TImporterSource
{
public:
    explicit TImporterSource(TImporter &importer);
    TImporter &importer() const { return m_imp; }
    ~TImporterSource();

    // The engine and the delimiter this source reads with. They start as the
    // definition's (at construction and at StartRun); a file's kind or its
    // first lines may change them, and the change holds for the following
    // files of the run, while the definition itself stays as loaded.
    void StartRun();
    impEngine engine() const { return m_engine; }
    QChar delimiter() const { return m_delim; }

    // Opens the file with the engine that fits it; sets RealFileType, Engine,
    // MaxSheetIndex and, for a delimited text asking for detection, csvDelim.
    // A workbook that cannot be read raises EImporterException (status
    // prsFileLoadError); so does a text file that cannot be opened.
    void OpenSourceFile(const QString &fileName);
    void Close();

    // Workbooks: makes sheet `index` current (raises when it cannot be read).
    void SelectSheet(int index);
    QString SheetName(int index) const;
    // Zero-based number of the last line: the last row holding data of the
    // current sheet, or the number of lines - 1 of a text; -1 when empty.
    int LastLineIndex();

    Variant GetStringAtPos(int start, int length, int rowDelta, bool keepCrLf,
                           const Variant &handedIn = Variant::null());
    Variant GetIntegerAtPos(int start, int length);
    Variant GetFloatAtPos(int start, int length);
    Variant GetDateAtPos(int start, int length);
    Variant GetBooleanAtPos(int start, int length);
    // The field's value on the current line. A value that cannot be read
    // as the field's type gives Null, and LastReadError says why (the run
    // reports it if the line's record is posted).
    Variant ValueForZoneField(const TImpZoneField &field);
    // Why the last typed read gave Null, or empty when it did not fail; the
    // run reports it against the line.
    const QString &LastReadError() const { return m_lastReadError; }
    // The file-read engine logs every field it reads as a detail line; a run
    // whose host drops detail lines spares the formatting.
    void SetFieldReadLog(bool on) { m_fieldReadLog = on; }

    // A text line holding nothing but blanks and delimiters; a record never
    // begins on one. Workbooks answer false (their blank rows read nothing).
    bool LineIsBlank(int line);

    int CountLineColumns(int lineNumber);
    // The transformed text line; sets the importer's TransformerAction.
    QString ApplyTransformers(const QString &rawLine);
    QString StreamGetLine(int lineNumber);
    // The stream engine starts again from the first line (zsr_lastlinenumber -1).
    void ResetStream();
    // The raw line `lineNumber` of a text (empty past the end).
    QString RawLine(int lineNumber);

private:
    enum class Typed { Integer, Float, Date, Boolean };
    Variant typedRead(Typed kind, int start, int length);
    QStringView delimitedField(int line, int start);
    bool plainDelimitedField(int start, QStringView &field);
    Variant typedFromText(Typed kind, const QString &text);
    Variant typedFromCell(Typed kind, const readers::CellValue &cell);
    QString transformedLine(int lineNumber);
    void openWorkbook(const QString &fileName);
    void openText(const QString &fileName);
    void detectDelimiter();
    void fail(const QString &message);
    QString uncomputedFormula(int row, int column) const;

    TImporter &m_imp;
    impEngine m_engine = eeFileRead;
    QChar m_delim;
    std::unique_ptr<readers::Workbook> m_workbook;
    const readers::SheetStore *m_sheet = nullptr;
    std::unique_ptr<readers::TextSource> m_text;
    std::unique_ptr<LineTransformers> m_transformers;
    readers::CsvFieldCutter m_cutter;
    QString m_lineScratch;
    int m_cutLine = -1;
    bool m_cutHeaderPhase = false;
    QString m_lastReadError;
    int m_typedColumn = -1; // zero-based column of the last typed workbook read
    bool m_fieldReadLog = true;
};

} // namespace zelmo::importengine
