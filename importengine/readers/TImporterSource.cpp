/*
 * Reads one import source, a workbook or a text, and hands out its cells or fields as strings or
 * typed Variants. OpenSourceFile chooses the reader; a workbook also needs SelectSheet before its
 * cells can be read. The typed getters go through typedRead on the importer's current line and
 * fall back on GetStringAtPos for text. Reads of delimited text share one cut line, kept until
 * another line or phase is asked for. A failed opening throws EImporterException, while an
 * unreadable value gives Null and leaves its reason in m_lastReadError.
 */
#include "importengine/readers/TImporterSource.h"

#include "importengine/model/EImporterException.h"
#include "importengine/model/TImpFieldDef.h"
#include "importengine/model/TImpZone.h"
#include "importengine/model/TImpZoneField.h"
#include "importengine/model/TImporter.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/model/ValueParsingFastPaths.h"
#include "importengine/readers/CsvDelimiter.h"
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/MemoryMapTextSource.h"
#include "importengine/readers/StreamTextSource.h"
#include "importengine/readers/TextRepair.h"
#include "importengine/readers/VariantToLogText.h"
#include "importengine/run/TImporterRunState.h"

#include <QFileInfo>

#include <cmath>

namespace zelmo::importengine
{

using readers::CellValue;

TImporterSource::TImporterSource(TImporter &importer) : m_imp(importer)
{
    StartRun();
}

void TImporterSource::StartRun()
{
    m_engine = m_imp.Engine;
    m_delim = m_imp.csvDelim;
}

TImporterSource::~TImporterSource() = default;

void TImporterSource::Close()
{
    m_sheet = nullptr;
    m_workbook.reset();
    m_text.reset();
    m_cutLine = -1;
}

// Does not return: callers count on the throw and go on to use m_workbook or m_text without
// another test. The status is set first so that it is in place when the exception is caught.
void TImporterSource::fail(const QString &message)
{
    m_imp.Status().SetResult(prsFileLoadError, message);
    throw EImporterException(message);
}

void TImporterSource::OpenSourceFile(const QString &fileName)
{
    Close();
    // Built before any text is opened, because delimitedField uses m_transformers without testing
    // it for null.
    m_transformers = std::make_unique<LineTransformers>(m_imp.Transformers);
    // suffix() takes what follows the last dot, so "releve.2.xlsx" gives ".XLSX"; a name without
    // an extension gives a lone "." and keeps the definition's file type.
    const QString ext = QStringLiteral(".") + QFileInfo(fileName).suffix().toUpper();
    m_imp.RunState().RealFileType = m_imp.FileType;
    // The extension can turn a text definition into a workbook read, but not the reverse: a
    // definition set to ftExcel opens a ".csv" name as a workbook too.
    if (m_imp.FileType != ftExcel) {
        if (ext == QLatin1String(".XLSX") || ext == QLatin1String(".XLS") || ext == QLatin1String(".XLTX")) {
            m_imp.RunState().RealFileType = ftExcel;
            m_engine = m_imp.xlsEngine;
        } else if (ext == QLatin1String(".ODS")) {
            m_imp.RunState().RealFileType = ftExcel;
            m_engine = eeCx;
        }
    }
    if (m_imp.RunState().RealFileType == ftExcel)
        openWorkbook(fileName);
    else
        openText(fileName);
}

void TImporterSource::openWorkbook(const QString &fileName)
{
    // Both workbook engines are served by the same readers; eeAuto keeps its
    // message with the two engines' texts so that users see what they knew.
    try {
        m_workbook = readers::openWorkbook(fileName);
    } catch (const readers::SourceReadError &e) {
        const QString message = QString::fromUtf8(e.what());
        if (m_engine == eeAuto)
            fail(QStringLiteral(
                     "XLS readfile : no filter suitable : cx=%1, xlsrw=%2. \\nTry opening the file in "
                     "Excel and save it from there")
                     .arg(message, message));
        fail(message);
    }
    if (m_engine == eeAuto) {
        // Under eeAuto alone a workbook without sheets is refused. It is released before fail
        // throws, since SheetName and LastLineIndex take a non-null m_workbook as an open one.
        if (m_workbook->sheetCount() == 0) {
            m_workbook.reset();
            fail(QStringLiteral("File looks empty"));
        }
        m_engine = eeCx;
    } else if (m_engine != eeXlsRW && m_engine != eeCx) {
        // The engine kept here still counts after opening: LastLineIndex asks the sheet for
        // lastRow under eeXlsRW and for lastDataRow otherwise.
        m_engine = eeCx;
    }
    // An index, not a count: three sheets give 2, and a workbook without sheets gives -1.
    m_imp.RunState().MaxSheetIndex = m_workbook->sheetCount() - 1;
}

void TImporterSource::openText(const QString &fileName)
{
    const readers::TextEncoding encoding = readers::TextEncoding::fromDefinition(m_imp.Encoding);
    try {
        switch (m_engine) {
        case eeMemoryMap:
            m_text = std::make_unique<readers::MemoryMapTextSource>(fileName);
            break;
        case eeStreamReader:
            m_text = std::make_unique<readers::StreamTextSource>(fileName, encoding);
            // Counted (and checked) now: a file that cannot be read is refused before its first line.
            m_text->lineCount();
            break;
        // Takes in every engine without a case above, including a workbook engine left in m_engine
        // by an earlier file of the same run. Storing eeFileRead matters because GetStringAtPos
        // and plainDelimitedField test for it.
        default: {
            m_engine = eeFileRead;
            const auto repair = !m_imp.ReconcileLines     ? readers::LineRepair::None
                                : m_imp.FileType == ftCSV ? readers::LineRepair::Csv
                                                          : readers::LineRepair::Fixed;
            auto list =
                std::make_unique<readers::FileReadTextSource>(fileName, encoding, m_imp.RemoveNulls, repair);
            m_text = std::move(list);
            break;
        }
        }
    } catch (const std::runtime_error &e) {
        fail(QString::fromUtf8(e.what()));
    }
    // A delimiter found for one file is no longer null for the next, so detection is not repeated
    // until StartRun restores the definition's own.
    if (m_imp.RunState().RealFileType == ftCSV && m_delim.isNull())
        detectDelimiter();
    m_imp.RunState().MaxSheetIndex = 0;
}

void TImporterSource::detectDelimiter()
{
    auto *stream = dynamic_cast<readers::StreamTextSource *>(m_text.get());
    QChar found(0);
    for (int i = 0; i <= 5 && found.isNull(); ++i)
        found = readers::DetectCsvDelimiter(m_text->line(i), m_imp.PossibleDelim);
    if (stream)
        stream->rewind();
    if (found.isNull())
        return;
    m_delim = found;
    m_imp.Log(QStringLiteral("Delim=auto => Delim sélectionné = %1").arg(found), true);
}

void TImporterSource::SelectSheet(int index)
{
    if (!m_workbook)
        return;
    try {
        m_sheet = &m_workbook->sheet(index);
    } catch (const readers::SourceReadError &e) {
        // Cleared before fail throws, so a caller that carries on reads Null rather than cells of
        // the sheet selected before.
        m_sheet = nullptr;
        fail(QString::fromUtf8(e.what()));
    }
}

QString TImporterSource::SheetName(int index) const
{
    return m_workbook ? m_workbook->sheetName(index) : QString();
}

// Gives -1 while no sheet is selected or nothing is open. Asking in the middle of a stream read
// does not rewind it, because openText has already had the lines counted and the reader keeps that
// count.
int TImporterSource::LastLineIndex()
{
    if (m_workbook)
        return !m_sheet ? -1 : m_engine == eeXlsRW ? m_sheet->lastRow() : m_sheet->lastDataRow();
    return m_text ? m_text->lineCount() - 1 : -1;
}

QString TImporterSource::RawLine(int lineNumber)
{
    return m_text ? m_text->line(lineNumber) : QString();
}

QString TImporterSource::StreamGetLine(int lineNumber)
{
    auto *stream = dynamic_cast<readers::StreamTextSource *>(m_text.get());
    if (!stream)
        return RawLine(lineNumber);
    try {
        QString line = stream->line(lineNumber);
        // The run state is updated only after a successful read, so on a refused line it still
        // describes the last good one. Engines other than the stream leave these two fields alone.
        m_imp.RunState().zsr_lastlinenumber = stream->lastLineNumber();
        m_imp.RunState().zsr_lastline = line;
        return line;
    } catch (const readers::SourceReadError &e) {
        // Handing out the line last read would fill the record with the wrong line.
        throw EImporterException(QString::fromUtf8(e.what()));
    }
}

void TImporterSource::ResetStream()
{
    if (auto *stream = dynamic_cast<readers::StreamTextSource *>(m_text.get()))
        stream->rewind();
    m_imp.RunState().zsr_lastlinenumber = -1;
    m_imp.RunState().zsr_lastline.clear();
    m_cutLine = -1;
}

QString TImporterSource::ApplyTransformers(const QString &rawLine)
{
    // A negative FirstLineNumberAfterHeaders means the headers are not yet behind; the
    // transformers are told, so the same raw line may come out differently in each phase.
    const bool headerPhase = m_imp.RunState().FirstLineNumberAfterHeaders < 0;
    if (!m_transformers)
        m_transformers = std::make_unique<LineTransformers>(m_imp.Transformers);
    if (m_transformers->isEmpty()) {
        // Set even with nothing to apply, so that an action left by an earlier line is not taken
        // for this one's.
        m_imp.RunState().TransformerAction = itaNone;
        return rawLine;
    }
    return m_transformers->apply(rawLine, headerPhase, m_imp.RunState().TransformerAction);
}

QString TImporterSource::transformedLine(int lineNumber)
{
    return ApplyTransformers(m_engine == eeStreamReader ? StreamGetLine(lineNumber) : RawLine(lineNumber));
}

// Delimited text: each line is cut once, then its fields are read.
QStringView TImporterSource::delimitedField(int line, int start)
{
    const bool headerPhase = m_imp.RunState().FirstLineNumberAfterHeaders < 0;
    // The header phase is part of the key, since a line cut during the headers may be transformed
    // otherwise once they are over. The view returned holds until the next cut.
    if (line != m_cutLine || headerPhase != m_cutHeaderPhase) {
        if (m_engine != eeStreamReader && m_transformers->isEmpty()) {
            // This branch bypasses ApplyTransformers and therefore has to reset the action itself.
            m_imp.RunState().TransformerAction = itaNone;
            m_cutter.cut(m_text->lineView(line, m_lineScratch), m_delim, m_imp.strsep);
        } else {
            // The cut fields point into the line: it is kept until the next cut.
            m_lineScratch = transformedLine(line);
            m_cutter.cut(m_lineScratch, m_delim, m_imp.strsep);
        }
        m_cutLine = line;
        m_cutHeaderPhase = headerPhase;
    }
    return m_cutter.field(start - 1);
}

// The field of the current line as it stands in the cut line, where reading
// it as text would give the same characters to a plain number or date: no
// unquoting and no read log. (The line repair's marks never sit in those.)
bool TImporterSource::plainDelimitedField(int start, QStringView &field)
{
    // A refusal sends typedRead to GetStringAtPos, which does the unquoting and logging. Even when
    // the field turns out not to be plain the cut is not wasted, as GetStringAtPos finds the same
    // line already cut.
    if (m_imp.RunState().RealFileType == ftExcel || m_imp.RunState().RealFileType == ftFix || !m_text ||
        m_imp.Status().currligne() < 0 || m_imp.Unquote ||
        (m_engine == eeFileRead && m_fieldReadLog && m_imp.OnLog))
        return false;
    field = delimitedField(m_imp.Status().currligne(), start);
    return true;
}

namespace
{

// "AB12" for the zero-based column 27 and row 11.
QString cellName(int row, int column)
{
    QString letters;
    // Letters have no zero digit, hence the -1 at each step. Column 27 starts with c = 28: 27 % 26
    // = 1 gives B, then c = 27 / 26 = 1 gives A in front, and c = 0 ends the loop.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// Blank means characters up to the space, so tabs and control characters count, as does an empty
// text; a no-break space (U+00A0) does not.
bool isBlankText(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > u' ')
            return false;
    return true;
}

} // namespace

QString TImporterSource::uncomputedFormula(int row, int column) const
{
    return QStringLiteral("formule sans valeur calculée (feuille « %1 », cellule %2)")
        .arg(m_imp.Status().status_tabname(), cellName(row, column));
}

bool TImporterSource::LineIsBlank(int line)
{
    if (m_imp.RunState().RealFileType == ftExcel || !m_text || line < 0)
        return false;
    if (m_imp.RunState().RealFileType == ftFix)
        return isBlankText(transformedLine(line));
    // Called for its effect on m_cutter, not for the field: the loop needs this line to be the one
    // cut. With ';' as delimiter, "; ;" gives blank fields only and the line is blank.
    delimitedField(line, 1);
    for (qsizetype i = 0; i < m_cutter.count(); ++i)
        if (!isBlankText(m_cutter.field(i)))
            return false;
    return true;
}

// `start` counts from 1 and is a column, except in fixed-width text where it is a character
// position; `length` selects text there only. m_lastReadError may be set here but is not cleared,
// which typedRead and ValueForZoneField do before calling.
Variant TImporterSource::GetStringAtPos(int start, int length, int rowDelta, bool keepCrLf,
                                        const Variant &handedIn)
{
    const int line = m_imp.Status().currligne() + rowDelta;
    if (line < 0)
        return Variant::null();
    if (m_imp.RunState().RealFileType == ftExcel) {
        CellValue cell;
        if (!m_sheet || !m_sheet->cell(line, start - 1, cell))
            return Variant::null();
        if (cell.uncomputedFormula()) {
            m_lastReadError = uncomputedFormula(line, start - 1);
            return Variant::null();
        }
        return Variant(readers::UnquoteValue(cell.toText(), m_imp.Unquote));
    }
    // With neither a workbook nor a text to read from, the caller's own value comes back
    // unchanged.
    if (!m_text)
        return handedIn;
    if (m_imp.RunState().RealFileType == ftFix) {
        const QString text = transformedLine(line);
        // A field past the end of a line cut short is not there to be read
        // (a blank line is passed over by the run).
        if (start >= 1 && start > text.size() && !isBlankText(text)) {
            m_lastReadError = QStringLiteral("la ligne s'arrête au caractère %1, avant la position %2")
                                  .arg(text.size())
                                  .arg(start);
            return Variant::null();
        }
        // A length of 0 or less takes the rest of the line, and a start below 1 gives empty text.
        // On a line of 20 characters, start 15 with length 10 gives the 6 that remain.
        const QString part =
            start >= 1 ? (length > 0 ? text.mid(start - 1, length) : text.mid(start - 1)) : QString();
        return Variant(readers::UnquoteValue(part, m_imp.Unquote));
    }
    const QStringView field = delimitedField(line, start);
    // The field index counts from 0 and `start` from 1, so the test includes the field that opens
    // the quote: index 2 refuses columns 3 and up, while 1 and 2 stay readable.
    if (m_cutter.unclosedQuoteField() >= 0 && start > m_cutter.unclosedQuoteField()) {
        m_lastReadError = QStringLiteral("le guillemet ouvert à la colonne %1 n'est jamais refermé")
                              .arg(m_cutter.unclosedQuoteField() + 1);
        return Variant::null();
    }
    // LineIsBlank works on the same line and phase, so it does not cut again and `field` stays
    // valid. A blank line is let through without an error.
    if (start > m_cutter.count() && !LineIsBlank(line)) {
        m_lastReadError = QStringLiteral("la ligne n'a que %1 colonne(s), pas de colonne %2")
                              .arg(m_cutter.count())
                              .arg(start);
        return Variant::null();
    }
    QString value = field.toString();
    if (m_imp.Unquote)
        value = readers::UnquoteValue(value, true);
    if (m_engine == eeFileRead) {
        // Character 1 stands for a line break inside a field: "a", mark, "b" becomes two lines
        // with keepCrLf and "a b" without.
        if (m_imp.ReconcileLines && value.contains(QChar(1)))
            value.replace(QChar(1), keepCrLf ? QStringLiteral("\r\n") : QStringLiteral(" "));
        if (m_fieldReadLog && m_imp.OnLog)
            m_imp.Log(QStringLiteral("GetStringAtPos Start=%1 Length=%2 RowDelta=%3 : %4")
                          .arg(start)
                          .arg(length)
                          .arg(rowDelta)
                          .arg(value),
                      true);
    }
    return Variant(std::move(value));
}

Variant TImporterSource::typedFromText(Typed kind, const QString &text)
{
    const QString trimmed = text.trimmed();
    Variant v;
    try {
        switch (kind) {
        case Typed::Integer:
            v = ParseIntegerValue(trimmed);
            break;
        case Typed::Float:
            v = ParseFloatValue(trimmed);
            break;
        case Typed::Date:
            v = ParseDateValue(trimmed);
            break;
        case Typed::Boolean:
            v = ParseBooleanValue(trimmed);
            break;
        }
    } catch (const std::exception &e) {
        m_lastReadError = QString::fromUtf8(e.what());
        return Variant::null();
    }
    // Parsers can refuse by returning Null as well as by throwing. Null is a proper answer for
    // empty text and for what IsNullText accepts, so only other text is reported.
    if (v.isNull() && !trimmed.isEmpty() && !IsNullText(trimmed))
        m_lastReadError = UnreadableValueMessage(text);
    return v;
}

Variant TImporterSource::typedFromCell(Typed kind, const CellValue &cell)
{
    // Settles every kind but a finite number, which alone goes on to the second switch. A blank
    // cell reads as false for a Boolean and as Null, without an error, for the rest.
    switch (cell.kind) {
    case CellValue::Kind::Blank:
        return kind == Typed::Boolean ? Variant(false) : Variant::null();
    case CellValue::Kind::Text:
        return typedFromText(kind, cell.text);
    case CellValue::Kind::Error:
        m_lastReadError = cell.uncomputedFormula()
                              ? uncomputedFormula(m_imp.Status().currligne(), m_typedColumn)
                              : QStringLiteral("Erreur dans la cellule : %1").arg(cell.text);
        return Variant::null();
    case CellValue::Kind::Boolean:
        if (kind == Typed::Boolean)
            return Variant(cell.number != 0);
        m_lastReadError = QStringLiteral("Cellule booléenne lue comme nombre");
        return Variant::null();
    case CellValue::Kind::Number:
        if (!std::isfinite(cell.number)) {
            m_lastReadError = QStringLiteral("Nombre non valide : %1").arg(cell.number);
            return Variant::null();
        }
        break;
    }
    switch (kind) {
    case Typed::Integer: {
        const double whole = std::trunc(cell.number);
        // Checked before the cast, which is undefined for a double outside int. The fraction is
        // dropped first: -2.7 gives -2, and 2147483647.9 still fits.
        if (!std::isfinite(whole) || std::fabs(whole) > 2147483647.0) {
            m_lastReadError = QStringLiteral("Nombre hors limites : %1").arg(cell.number);
            return Variant::null();
        }
        return Variant(static_cast<int>(whole));
    }
    case Typed::Float:
        // A percent cell holds the fraction, so 0.2 shown as 20 % is returned as 20.0.
        return Variant(cell.percent ? cell.number * 100.0 : cell.number);
    case Typed::Date:
        return Variant::fromDateTime(cell.number);
    case Typed::Boolean:
        return Variant(cell.number != 0);
    }
    return Variant::null();
}

Variant TImporterSource::typedRead(Typed kind, int start, int length)
{
    m_lastReadError.clear();
    if (m_imp.RunState().RealFileType != ftExcel) {
        // Plain numbers and dates, nearly every one of a statement, are read
        // where they stand; the rest go through the text and its parsers.
        QStringView field;
        if ((kind == Typed::Float || kind == Typed::Date) && plainDelimitedField(start, field)) {
            const QStringView trimmed = field.trimmed();
            double v = 0;
            if (kind == Typed::Float && ReadPlainDecimal(trimmed, &v))
                return Variant(v);
            if (kind == Typed::Date && ReadPlainDate(trimmed, &v))
                return Variant::fromDate(v);
        }
        const Variant text = GetStringAtPos(start, length, 0, false);
        // A Boolean without text is false rather than Null; a reason set by GetStringAtPos remains
        // in m_lastReadError beside it.
        if (text.isNull())
            return kind == Typed::Boolean ? Variant(false) : Variant::null();
        return typedFromText(kind, text.toString());
    }
    CellValue cell;
    if (m_sheet && m_imp.Status().currligne() >= 0)
        m_sheet->cell(m_imp.Status().currligne(), start - 1, cell);
    // Set before typedFromCell, which needs the column to name the cell of a formula without a
    // computed value.
    m_typedColumn = start - 1;
    return typedFromCell(kind, cell);
}

Variant TImporterSource::GetIntegerAtPos(int start, int length)
{
    return typedRead(Typed::Integer, start, length);
}

Variant TImporterSource::GetFloatAtPos(int start, int length)
{
    return typedRead(Typed::Float, start, length);
}

Variant TImporterSource::GetDateAtPos(int start, int length)
{
    return typedRead(Typed::Date, start, length);
}

Variant TImporterSource::GetBooleanAtPos(int start, int length)
{
    return typedRead(Typed::Boolean, start, length);
}

Variant TImporterSource::ValueForZoneField(const TImpZoneField &field)
{
    m_lastReadError.clear();
    // A forced value wins over the file, which is then not read at all.
    if (!field.forcedvalue.isNull())
        return field.forcedvalue;
    const impFieldType type = field.fFieldDef ? field.fFieldDef->ftype : iftString;
    if (field.ReadAsString || type == iftString) {
        Variant read = GetStringAtPos(field.fStart, field.fLength, 0, field.keepcrlf);
        // The default replaces Null only, on this string path; an empty text is a value and stays
        // empty.
        if (read.isNull())
            return field.defaultvalue;
        const QString *held = read.textIf();
        const QString converted = held ? QString() : read.toString();
        // `text` refers either into `read` or to `converted`, so both must outlive it. The loops
        // cut characters up to the space, unlike trimmed(), which would also take a no-break
        // space. "  ab " ends with b = 2 and e = 4.
        const QString &text = held ? *held : converted;
        qsizetype b = 0;
        qsizetype e = text.size();
        while (b < e && text[b].unicode() <= u' ')
            ++b;
        while (e > b && text[e - 1].unicode() <= u' ')
            --e;
        if (held && b == 0 && e == text.size())
            return read; // nearly every field: nothing to trim, the text goes on as read
        return Variant(text.mid(b, e - b));
    }
    Variant value;
    switch (type) {
    case iftInteger:
        value = GetIntegerAtPos(field.fStart, field.fLength);
        break;
    case iftFloat:
        value = GetFloatAtPos(field.fStart, field.fLength);
        break;
    case iftBoolean:
        value = GetBooleanAtPos(field.fStart, field.fLength);
        break;
    case iftDate:
        value = GetDateAtPos(field.fStart, field.fLength);
        break;
    // String fields have returned above, so this is reached by a type that has no case here.
    default:
        throw EImporterException(
            QStringLiteral("ValueForZoneField: Type de champ %1 non géré %2.%3")
                .arg(QStringLiteral("Null"), field.fZone ? field.fZone->fname : QString(), field.Name()));
    }
    return value;
}

// For a workbook the line number plays no part: the width of the whole sheet is given, at most
// 1000. Fixed-width text answers in characters, delimited text in columns.
int TImporterSource::CountLineColumns(int lineNumber)
{
    if (m_imp.RunState().RealFileType == ftExcel)
        return m_sheet ? std::min(m_sheet->lastColumn() + 1, 1000) : 0;
    if (!m_text)
        return 0;
    // Under the stream engine this reads from the stream, so the number must be that of the last
    // line read or the next.
    const QString line = transformedLine(lineNumber);
    if (m_imp.RunState().RealFileType == ftFix)
        return static_cast<int>(line.size());
    return readers::countDelimitedColumns(line, m_delim);
}

} // namespace zelmo::importengine
