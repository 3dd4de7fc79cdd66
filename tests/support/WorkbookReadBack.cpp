/*
 * Reads a workbook with openpyxl in a separate Python process, which prints what it found as JSON
 * for the caller to parse. This checks a file through a reader independent of the C++ code.
 */
#include "tests/support/WorkbookReadBack.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>

namespace zelmo::test
{

QJsonObject readWorkbookBack(const QString &file)
{
    // The file is loaded twice because openpyxl gives either formulas or their stored results: a
    // cell may have "=A1+B1" as `v` and 5 as `cached`. JSON has no date type, so dates become text
    // cut to ten characters: 2024-03-05T00:00:00 gives 2024-03-05.
    const char *script = R"(
import json, sys, datetime, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
cached = openpyxl.load_workbook(sys.argv[1], data_only=True)
def plain(v):
    if isinstance(v, (datetime.datetime, datetime.date)):
        return v.isoformat()[:10]
    return v
out = []
for ws in wb.worksheets:
    wc = cached[ws.title]
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            cells[c.coordinate] = {'v': plain(c.value), 'cached': plain(wc[c.coordinate].value),
                                   't': c.data_type, 'fmt': c.number_format, 'bold': bool(c.font.b)}
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    out.append({'name': ws.title, 'freeze': ws.freeze_panes, 'widths': widths, 'cells': cells})
print(json.dumps({'sheets': out}))
)";
    const QString interpreter = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        // ADD_FAILURE does not end the test, so the caller goes on with the empty object.
        ADD_FAILURE() << "python3-openpyxl reader failed on " << file.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace zelmo::test
