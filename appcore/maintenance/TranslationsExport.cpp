/*
 * Reads the translations in one query, builds the whole file as text in memory, then writes it in
 * one go through QSaveFile. Rows with a line break in one of their fields are listed in the result
 * instead of being written.
 */
#include "appcore/maintenance/TranslationsExport.h"

#include "appcore/db/Connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace zelmo
{

QString translationsCsvField(const QString &value)
{
    if (!value.contains(QLatin1Char('\t')) && !value.contains(QLatin1Char('"')))
        return value;
    QString quoted = value;
    // The value a"b comes out as "a""b". Doubling must come before the outer quotes are added, or
    // those would be doubled too.
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TranslationsExportResult ExportTranslationsCsv(db::Connection &connection, const QString &path)
{
    const db::ResultSet rows = connection.exec(QStringLiteral(
        "SELECT language, context, token, translation FROM translations ORDER BY language, context, token"));

    static const QString lineEnd = QStringLiteral("\r\n");
    TranslationsExportResult result;
    QString text = QStringLiteral("language\tcontext\ttoken\ttranslation") + lineEnd;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList fields;
        bool hasLineBreak = false;
        for (int c = 0; c < 4; ++c) {
            const QString value = rows.text(r, c);
            // Tested on the raw value of each column, so a break in the key columns leaves the row
            // out as well.
            hasLineBreak =
                hasLineBreak || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
            fields << translationsCsvField(value);
        }
        if (hasLineBreak) {
            result.skipped << rows.text(r, 0) + QLatin1Char('/') + rows.text(r, 1) + QLatin1Char('/') +
                                  rows.text(r, 2);
            continue;
        }
        text += fields.join(QLatin1Char('\t')) + lineEnd;
        ++result.written;
    }

    // The result is not looked at: if the folder cannot be made, open() below fails and reports
    // it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // before that leaves an earlier export untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error((path + QStringLiteral(" : ") + file.errorString()).toStdString());
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    // commit() also fails when one of the writes above did, which is why they are not checked one
    // by one.
    if (!file.commit())
        throw std::runtime_error((path + QStringLiteral(" : ") + file.errorString()).toStdString());
    return result;
}

} // namespace zelmo
