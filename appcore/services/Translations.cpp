/*
 * Keeps translations in a hash that mirrors the table and answers lookups from it. At start-up the
 * rows already read are indexed, then the CSV files are compared with that index, so indexing must
 * come before importing. Each new or replaced row goes to the database first and into the hash
 * second. A lookup that finds no row writes one, so asking for a text can also change the table.
 */
#include "appcore/services/Translations.h"

#include "appcore/core/Cp1252Codec.h"
#include "appcore/core/FieldExtraction.h"
#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/startup/TDM.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

namespace zelmo
{

namespace
{

// The order counts: the import compares these names with fields 1 to 4 of the first line, case
// included, and reads the data by the same positions.
const QStringList kHeader = {QStringLiteral("language"), QStringLiteral("context"), QStringLiteral("token"),
                             QStringLiteral("translation")};

QString field(const QString &line, int n)
{
    // Fields are tab-separated, may be quoted, and are counted from 1.
    return icwq(line, n, QLatin1Char('\t'), QLatin1Char('"'));
}

// The workstation's ANSI code page, unless a byte-order mark names another
// encoding.
QString decodeFile(const QByteArray &bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (encoding) {
        QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        // A mark left in the text would make the first header field differ from "language", and
        // the whole file would be refused.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // Reached by every file without a mark, so UTF-8 is recognised only when it starts with one.
    return Cp1252Codec::decode(bytes);
}

} // namespace

QString programTranslationsCsvPath(const QString &programDir)
{
    // programDir must end with a separator.
    return programDir + QStringLiteral("translations.csv");
}

QString userTranslationsCsvPath()
{
    // Organisation "Qel", application "Zelmo": ~/.local/share/Qel/Zelmo.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/translations.csv");
}

Translations::Translations(db::Connection &connection, UserInteraction &interaction)
    : m_connection(connection), m_interaction(interaction)
{
}

QString Translations::keyOf(const QString &language, const QString &context, const QString &token)
{
    // The separator keeps the parts apart: without it, context "ab" with token "c" and context "a"
    // with token "bc" would give the same key.
    return language + QChar(0x1F) + context + QChar(0x1F) + token;
}

void Translations::reload()
{
    // The order by idtrad decides which duplicate counts: indexRows keeps the first, so the lowest
    // idtrad wins.
    indexRows(m_connection.exec(
        QStringLiteral("SELECT language, context, token, translation FROM translations ORDER BY idtrad")));
}

void Translations::indexRows(const db::ResultSet &rows)
{
    m_rows.clear();
    const int language = rows.columnIndex(QStringLiteral("language"));
    const int context = rows.columnIndex(QStringLiteral("context"));
    const int token = rows.columnIndex(QStringLiteral("token"));
    const int translation = rows.columnIndex(QStringLiteral("translation"));
    m_rows.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Two workstations may have recorded the same token; the first row wins.
        const QString key = keyOf(rows.text(r, language), rows.text(r, context), rows.text(r, token));
        if (!m_rows.contains(key))
            m_rows.insert(key, rows.text(r, translation));
    }
}

void Translations::globalTablesOpened(TDM &dm)
{
    // m_rows is already up to date after the import; the refresh is for other readers of the
    // shared lookup and is skipped when nothing changed.
    if (loadAtStartup(dm.globalTables().lookup(QStringLiteral("qTranslations")), dm.values().ProgramDir) > 0)
        dm.globalTables().refreshLookup(QStringLiteral("qTranslations"));
}

int Translations::loadAtStartup(const db::ResultSet &tableRows, const QString &programDir)
{
    // With an empty index, every line of the files would look new and be inserted a second time.
    indexRows(tableRows);
    return ImportTranslationsCsv(programDir);
}

int Translations::ImportTranslationsCsv(const QString &programDir)
{
    // The program's file comes first, so its translation wins over the user's for a token in both,
    // unless it is only the token's own key.
    QStringList files{programTranslationsCsvPath(programDir)};
    const QString user = userTranslationsCsvPath();
    if (!user.isEmpty())
        files << user;
    return ImportTranslationsCsv(files);
}

int Translations::ImportTranslationsCsv(const QStringList &files)
{
    int added = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly)) {
            m_interaction.showMessage(path + QStringLiteral(": ") + file.errorString(), MessageKind::Error);
            continue;
        }
        // "\r\n" is tried first so that a Windows line break counts once. Lines are split before
        // quotes are read, so a quoted field cannot span two lines.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        QStringList lines = decodeFile(file.readAll()).split(lineBreak);
        // A final line break ends the last line rather than starting an empty one.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // An empty file leaves no lines; the flag then keeps lines.first() from being called.
        bool headerOk = !lines.isEmpty();
        for (int i = 0; headerOk && i < kHeader.size(); ++i)
            headerOk = field(lines.first(), i + 1) == kHeader.at(i);
        if (!headerOk) {
            m_interaction.showMessage(
                QStringLiteral("Le fichier translations.csv n'est pas au format attendu."),
                MessageKind::Error);
            continue;
        }
        for (int i = 1; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.isEmpty())
                continue;
            const QString language = field(line, 1);
            const QString context = field(line, 2);
            const QString token = field(line, 3);
            const QString translation = field(line, 4);
            // Rows added earlier in this run are found too, so a key repeated in the files is
            // inserted once. For "_Word_Total", a stored "Total" gives way to the file's "Gesamt",
            // but a stored "Summe" stays.
            const auto stored = m_rows.constFind(keyOf(language, context, token));
            if (stored == m_rows.constEnd()) {
                insertRow(language, context, token, translation);
                ++added;
            } else if (isOwnKey(token, stored.value()) && !translation.isEmpty() &&
                       translation != stored.value()) {
                // A lookup made before the file was imported recorded the key
                // itself: it would print for good.
                replaceOwnKeyRows(language, context, token, translation);
                // Replacements count as well, because the caller reads the table again only for a
                // result above 0.
                ++added;
            }
        }
    }
    return added;
}

QString Translations::defaultTextOf(const QString &token)
{
    // The word part is greedy and may hold underscores itself, so "_A_B_C" gives "C". "_Word_"
    // gives an empty text.
    static const QRegularExpression prefixed(QStringLiteral("^_\\w+_(.*)$"));
    const QRegularExpressionMatch m = prefixed.match(token);
    return m.hasMatch() ? m.captured(1) : token;
}

QString Translations::TranslateToken(const QString &language, const QString &context, const QString &token)
{
    const QString fallback = defaultTextOf(token);
    const auto it = m_rows.constFind(keyOf(language, context, token));
    // An empty stored translation is answered with the default but left empty in the table.
    if (it != m_rows.constEnd())
        return it.value().isEmpty() ? fallback : it.value();
    // Recording the row means later calls for this key find it in m_rows. A later import can still
    // replace it, since its text is the token's own key.
    insertRow(language, context, token, fallback);
    return fallback;
}

bool Translations::isOwnKey(const QString &token, const QString &translation)
{
    return translation == token || translation == defaultTextOf(token);
}

void Translations::replaceOwnKeyRows(const QString &language, const QString &context, const QString &token,
                                     const QString &translation)
{
    // The condition on translation is repeated in SQL because the key may have several rows, or
    // the row may have changed since it was read; real translations stay untouched.
    m_connection.exec(QStringLiteral("UPDATE translations SET translation = :translation"
                                     " WHERE language = :language AND context = :context AND token = :token"
                                     " AND (translation = token OR translation = :fallback)"),
                      {{QStringLiteral("language"), language},
                       {QStringLiteral("context"), context},
                       {QStringLiteral("token"), token},
                       {QStringLiteral("translation"), translation},
                       {QStringLiteral("fallback"), defaultTextOf(token)}});
    m_rows.insert(keyOf(language, context, token), translation);
}

void Translations::insertRow(const QString &language, const QString &context, const QString &token,
                             const QString &translation)
{
    m_connection.exec(QStringLiteral("INSERT INTO translations (language, context, token, translation) "
                                     "VALUES (:language, :context, :token, :translation)"),
                      {{QStringLiteral("language"), language},
                       {QStringLiteral("context"), context},
                       {QStringLiteral("token"), token},
                       {QStringLiteral("translation"), translation}});
    // Done after the insert, so if that throws, the key still counts as missing.
    m_rows.insert(keyOf(language, context, token), translation);
}

} // namespace zelmo
