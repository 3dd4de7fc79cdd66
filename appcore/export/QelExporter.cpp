/*
 * Builds a table row by row and saves it as a workbook or as delimited text. FWantExcel picks the
 * output at each step, so it must keep its value from the first row to SaveFile. Columns are added
 * first, then come WriteHeader, SetValue for the cells and NewLine after each row. ValuesAdded
 * marks a row not yet written; NewLine, AddSheet, ClearFields and SaveFile all go through
 * WriteLine, which writes it. Rows gather in XLS or in sl until SaveFile puts them in the target
 * file.
 */
#include "appcore/export/QelExporter.h"

#include "appcore/core/Cp1252Codec.h"

#include <QSaveFile>

#include <stdexcept>

namespace zelmo
{

TExportField *TQelExporter::AddField(QChar type, const QString &token, const QString &header)
{
    // The vector owns each column through a unique_ptr, so the returned pointer survives the
    // adding of more columns and dies with ClearFields. Setting FValue through it does not mark
    // the row as started; SetValue does.
    FFields.push_back(std::make_unique<TExportField>(type, token, header));
    // Values of a repeated token go to its first column.
    if (!m_firstColumnOfToken.contains(FFields.back()->FName))
        m_firstColumnOfToken.insert(FFields.back()->FName, static_cast<int>(FFields.size() - 1));
    return FFields.back().get();
}

TExportField *TQelExporter::AddString(const QString &Atoken, const QString &Aheader)
{
    return AddField(QLatin1Char('S'), Atoken, Aheader);
}

TExportField *TQelExporter::AddFloat(const QString &Atoken, const QString &Aheader)
{
    return AddField(QLatin1Char('F'), Atoken, Aheader);
}

TExportField *TQelExporter::AddInteger(const QString &Atoken, const QString &Aheader)
{
    return AddField(QLatin1Char('I'), Atoken, Aheader);
}

TExportField *TQelExporter::AddDate(const QString &Atoken, const QString &Aheader)
{
    return AddField(QLatin1Char('D'), Atoken, Aheader);
}

TExportField *TQelExporter::AddBoolean(const QString &Atoken, const QString &Aheader)
{
    return AddField(QLatin1Char('B'), Atoken, Aheader);
}

QString TQelExporter::QuoteCsvValue(const QString &s, QChar delimiter)
{
    // With ; as delimiter, a;b becomes "a;b", and say "hi" becomes "say ""hi""".
    if (!s.contains(QLatin1Char('"')) && !s.contains(delimiter) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString quoted = s;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace
{

// A text a spreadsheet would take for a formula gets a leading quote.
QString withoutFormulaStart(QString text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    return text;
}

} // namespace

QString TQelExporter::DelimitedCellText(const TExportField &field)
{
    const QString text = field.Write();
    // The number -5 in an 'S' column stays -5, while the text "-5" gets the leading quote.
    if (field.FType != QLatin1Char('S') || field.FValue.type() != Variant::Type::Text)
        return text;
    return withoutFormulaStart(text);
}

void TQelExporter::appendCsvLine(const QString &line)
{
    // sl holds UTF-8 whatever encoding is wanted; SaveFile converts at the end.
    sl += line.toUtf8();
    sl += "\r\n";
}

void TQelExporter::WriteHeader()
{
    if (FFields.empty())
        throw std::logic_error("qelCSV.WriteHeader: No fields defined");
    if (FWantExcel) {
        for (size_t i = 0; i < FFields.size(); ++i)
            XLS.addText(static_cast<int>(i), FFields[i]->FHeader);
        XLS.endRow();
    } else {
        QString line;
        for (size_t i = 0; i < FFields.size(); ++i) {
            if (i > 0)
                line += FDelimiter;
            // A caption is outside text as much as a value is.
            line += QuoteCsvValue(withoutFormulaStart(FFields[i]->FHeader), FDelimiter);
        }
        appendCsvLine(line);
    }
    // Values set before the header do not count as a started row.
    ValuesAdded = false;
}

int TQelExporter::indexOf(const QString &token, const char *unknownMessage) const
{
    if (FFields.empty())
        throw std::logic_error("qelCSV: No fields defined");
    // AddField stored the tokens in lower case, so the lookup ignores case.
    const QString lower = token.toLower();
    const auto it = m_firstColumnOfToken.constFind(lower);
    if (it == m_firstColumnOfToken.constEnd())
        throw std::runtime_error(unknownMessage + lower.toStdString());
    return it.value();
}

void TQelExporter::SetValue(const QString &Atoken, const Variant &AValue)
{
    FFields[indexOf(Atoken, "qelCSV.SetValue: unknown field ")]->FValue = AValue;
    ValuesAdded = true;
}

Variant TQelExporter::GetValue(const QString &Atoken) const
{
    return FFields[indexOf(Atoken, "qelCSV.GetValue: unknown field ")]->FValue;
}

void TQelExporter::writeCell(int column, const TExportField &field)
{
    const Variant &v = field.FValue;
    // A column never set since the writer was made stays an empty cell, and
    // so does a Null one: an unknown Boolean is not a no.
    if (v.isEmpty() || v.isNull())
        return;
    // A date goes to the workbook with its full date-time value, while the delimited text cuts it
    // to the day.
    switch (field.FType.unicode()) {
    case 'B':
        XLS.addBoolean(column, field.booleanValue());
        break;
    case 'D':
        XLS.addDateTime(column, field.dateTimeValue());
        break;
    case 'F':
        XLS.addNumber(column, field.floatValue());
        break;
    case 'I':
        XLS.addNumber(column, field.integerValue());
        break;
    case 'S':
        XLS.addText(column, v.toString());
        break;
    default:
        break;
    }
}

void TQelExporter::WriteLine()
{
    // Tested before the columns, so SaveFile can run without any column as long as no value is
    // pending.
    if (!ValuesAdded)
        return;
    if (FFields.empty())
        throw std::logic_error("qelCSV.WriteLine: No fields defined");
    if (FWantExcel) {
        for (size_t i = 0; i < FFields.size(); ++i)
            writeCell(static_cast<int>(i), *FFields[i]);
        XLS.endRow();
    } else {
        QString line;
        for (size_t i = 0; i < FFields.size(); ++i) {
            if (i > 0)
                line += FDelimiter;
            // The formula check must see the bare text, so quoting comes last: =A1;B becomes
            // '=A1;B and then "'=A1;B" when ; is the delimiter.
            line += QuoteCsvValue(DelimitedCellText(*FFields[i]), FDelimiter);
        }
        appendCsvLine(line);
    }
    // The values themselves stay in the columns. After WriteLine alone, setting one value is
    // enough to write the others again in the next row; NewLine is what empties them.
    ValuesAdded = false;
}

void TQelExporter::NewLine()
{
    if (FFields.empty())
        throw std::logic_error("qelCSV.NewLine: No fields defined");
    WriteLine();
    // Emptied after the row is written, so a cell not set in the next row comes out empty instead
    // of repeating this one.
    for (auto &field : FFields)
        field->FValue = Variant::null();
}

void TQelExporter::WriteRaw(const QString &s)
{
    // The text becomes a row of one cell. A row still pending is not written first, so it lands
    // below this one.
    if (FWantExcel) {
        XLS.addText(0, s);
        XLS.endRow();
    } else {
        appendCsvLine(QuoteCsvValue(s, FDelimiter));
    }
}

void TQelExporter::SetSheetName(const QString &name)
{
    if (!FWantExcel)
        throw std::logic_error("qelCSV.SetSheetName: sheets need workbook output");
    XLS.setSheetName(name);
}

void TQelExporter::AddSheet(const QString &name)
{
    if (!FWantExcel)
        throw std::logic_error("qelCSV.AddSheet: sheets need workbook output");
    // The pending row belongs to the sheet being left, so it is written before the new one starts.
    // The columns stay defined.
    WriteLine();
    XLS.addSheet(name);
}

void TQelExporter::ClearFields()
{
    // Writes the pending row while its columns still exist; without any column NewLine throws.
    NewLine();
    FFields.clear();
    // The map holds positions in FFields, which mean nothing once the columns are gone.
    m_firstColumnOfToken.clear();
}

void TQelExporter::SaveFile()
{
    // Writes the last row for callers that set values without a closing NewLine.
    WriteLine();
    if (FFileName.isEmpty())
        throw std::logic_error("qelCSV.SaveFile: No file name set");
    if (FWantExcel) {
        XLS.save(FFileName);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a throw before
    // that leaves an existing file as it was.
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot create " + FFileName.toStdString() + ": " +
                                 file.errorString().toStdString());
    bool written;
    if (FCsvUTF8) {
        // The three bytes are the UTF-8 byte order mark, by which spreadsheets recognise the
        // encoding.
        written = file.write("\xEF\xBB\xBF", 3) == 3 && file.write(sl) == sl.size();
    } else {
        const QByteArray ansi = Cp1252Codec::encode(QString::fromUtf8(sl));
        written = file.write(ansi) == ansi.size();
    }
    // commit runs only after a complete write, so a short one never replaces the target.
    if (!written || !file.commit())
        throw std::runtime_error("Cannot write " + FFileName.toStdString() + ": " +
                                 file.errorString().toStdString());
}

} // namespace zelmo
