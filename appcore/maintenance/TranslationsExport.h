#pragma once

#include <QString>
#include <QStringList>

namespace zelmo
{

namespace db
{
class Connection;
}

// One field of "translations.csv" as start-up reads it back (TAB-separated,
// double quote as quote character): a value holding a TAB or a quote is
// quoted, its quotes doubled; any other value is written as it is.
QString translationsCsvField(const QString &value);

struct TranslationsExportResult {
    int written = 0;
    // "language/context/token" of rows left out because their text holds a
    // line break, which the line-per-row file cannot carry.
    QStringList skipped;
};

// Writes every row of `translations` (by language, context, token) to
// `path`, replacing the file: the header "language<TAB>context<TAB>token<TAB>
// translation", one line per row, CR LF after every line, UTF-8 with a
// byte-order mark. The folder is created when missing. Throws
// std::runtime_error when the file cannot be written (the database is only
// read) and db::DbError for a server error.
TranslationsExportResult ExportTranslationsCsv(db::Connection &connection, const QString &path);

} // namespace zelmo
