// libFuzzer entry point: delimited text as distributors send it, damaged or
// not: repair of broken lines, line splitting, delimiter detection, field
// cutting and column counts over the text read as UTF-8 and as UTF-16.
#include "importengine/readers/CsvDelimiter.h"
#include "importengine/readers/CsvFieldCutter.h"
#include "importengine/readers/FileReadTextSource.h"
#include "importengine/readers/TextEncoding.h"
#include "importengine/readers/TextRepair.h"

#include <cstddef>
#include <cstdint>

using namespace zelmo::readers;

namespace
{

void cutEveryLine(const QString &text, QChar separator, QChar quote)
{
    FileReadTextSource lines(text);
    CsvFieldCutter cutter;
    QString scratch;
    for (int i = 0; i < lines.lineCount() && i < 4000; ++i) {
        const QStringView line = lines.lineView(i, scratch);
        cutter.cut(line, separator, quote);
        qsizetype total = 0;
        for (qsizetype f = 0; f <= cutter.count(); ++f)
            total += cutter.field(f).size();
        if (total > line.size())
            __builtin_trap(); // fields never hold more than their line
        (void)countDelimitedColumns(line, separator);
        (void)DetectCsvDelimiter(line.toString(), QString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the separator and the quote character.
    const QChar separator = QChar(data[0] % 4 == 0   ? u';'
                                  : data[0] % 4 == 1 ? u','
                                  : data[0] % 4 == 2 ? u'\t'
                                                     : u'|');
    const QChar quote = data[1] % 2 ? QChar(u'"') : QChar(u'\'');
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    for (const char *name : {"UTF8", "UNICODE", "ANSI"}) {
        const QString text = decodeText(bytes, TextEncoding::fromDefinition(QString::fromLatin1(name)));
        cutEveryLine(text, separator, quote);
        cutEveryLine(ReconcileCsvLines(text), separator, quote);
        cutEveryLine(ReconcileFixedLines(StripNulls(text)), separator, quote);
    }
    return 0;
}
