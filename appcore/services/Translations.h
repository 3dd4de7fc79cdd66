#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/startup/DataModuleService.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace zelmo
{

namespace db
{
class Connection;
class ResultSet;
} // namespace db

// File of translations beside the program, and the per-user one the main
// window exports to (read after it, so both add what the table lacks).
QString programTranslationsCsvPath(const QString &programDir);
QString userTranslationsCsvPath();

// The `translations` table held in memory for lookups by language, context
// and token, with the import of "translations.csv" and the token lookup of
// the statement documents. New rows are written to the table at once.
class Translations : public DataModuleService
{
public:
    explicit Translations(db::Connection &connection, UserInteraction &interaction = consoleInteraction());

    // Reads the table again.
    void reload();
    // Indexes rows of `translations` (any column order, by name).
    void indexRows(const db::ResultSet &rows);

    // Adds every row of the files that the table lacks (same language,
    // context and token). A stored row is changed only when its translation
    // is its own key (the token, or the default text a lookup records for a
    // missing token): the file's translation replaces it. A missing file is
    // skipped; one whose first line is not the header
    // "language<TAB>context<TAB>token<TAB>translation" (an empty one too)
    // shows "Le fichier translations.csv n'est pas au format attendu." and is
    // skipped. Returns the number of rows added or replaced. Server errors
    // are thrown.
    int ImportTranslationsCsv(const QStringList &files);
    // The program's file, then the per-user one.
    int ImportTranslationsCsv(const QString &programDir);

    // What the program's start-up does before anything is produced, shared by
    // every program that prints translated texts: `tableRows` (the table as
    // the lookup "qTranslations" reads it) indexed, then the files of
    // ImportTranslationsCsv(programDir) imported. Returns the rows added or
    // replaced: the caller reads the table again when some were.
    int loadAtStartup(const db::ResultSet &tableRows, const QString &programDir);

    // The translation of a token; the default text when the row has none.
    // A token without a row is recorded with its default as translation, for
    // the translators. The default of "_Word_Total" is "Total": a leading
    // underscore, word characters and an underscore are dropped; any other
    // token is its own default.
    QString TranslateToken(const QString &language, const QString &context, const QString &token);

    static QString defaultTextOf(const QString &token);

    void globalTablesOpened(TDM &dm) override;

private:
    static QString keyOf(const QString &language, const QString &context, const QString &token);
    static bool isOwnKey(const QString &token, const QString &translation);
    void replaceOwnKeyRows(const QString &language, const QString &context, const QString &token,
                           const QString &translation);
    void insertRow(const QString &language, const QString &context, const QString &token,
                   const QString &translation);

    db::Connection &m_connection;
    UserInteraction &m_interaction;
    QHash<QString, QString> m_rows; // key -> translation ("" for NULL)
};

} // namespace zelmo
