/*
 * These tests check the translations export by a round trip: what ExportTranslationsCsv writes
 * must come back unchanged through the readers that load it. The first test does this for single
 * fields with icwq, the second for a whole table with ImportTranslationsCsv into another
 * connection. The last covers a path that cannot be written.
 */
#include "appcore/core/FieldExtraction.h"
#include "appcore/maintenance/TranslationsExport.h"
#include "appcore/services/Translations.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

TEST(TranslationsCsvField, QuotesWhatTheReaderWouldOtherwiseSplit)
{
    // Only a tab or a quote makes the field quoted, and inner quotes are doubled: say "hi" becomes
    // "say ""hi""". Plain and empty values are written as they are.
    const struct {
        QString value;
        QString written;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("a\tb"), QStringLiteral("\"a\tb\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("\"lead"), QStringLiteral("\"\"\"lead\"")},
        {QStringLiteral("x\"\ty"), QStringLiteral("\"x\"\"\ty\"")},
    };
    for (const auto &c : cases) {
        const QString field = translationsCsvField(c.value);
        EXPECT_EQ(field, c.written) << c.value.toStdString();
        // Read back as start-up reads it, between two other fields.
        const QString line = QStringLiteral("en\t") + field + QStringLiteral("\tnext");
        // Fields count from 1, so the value is field 2. Reading field 3 as well shows that a tab
        // inside the value did not shift what follows.
        EXPECT_EQ(icwq(line, 2, QLatin1Char('\t'), QLatin1Char('"')), c.value) << c.value.toStdString();
        EXPECT_EQ(icwq(line, 3, QLatin1Char('\t'), QLatin1Char('"')), QStringLiteral("next"));
    }
}

TEST(TranslationsExport, WritesUtf8WithBomThatStartUpReadsBackUnchanged)
{
    ZELMO_REQUIRE_PG();
    test::RecordingInteraction interaction;
    test::SchemaConnection source;
    db::Connection &c = source.connection;
    // Clears what the table already holds, so that the counts below concern the inserted rows
    // alone.
    c.exec(QStringLiteral("DELETE FROM translations"));
    // The doubled backslashes reach SQL as \t and \n, which the E'' strings turn into a real tab
    // and a real line break.
    c.exec(QStringLiteral(
        "INSERT INTO translations (language, context, token, translation) VALUES "
        "('fr', 'decompte', '_W_Total', 'Total général'), ('en', 'decompte', 'tab', E'with\\ttab'), "
        "('en', 'decompte', 'quote', 'the \"best\"'), ('en', 'decompte', 'broken', E'two\\nlines'), "
        "('en', 'decompte', 'null', NULL)"));
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so the export has to create it.
    const QString path = dir.filePath(QStringLiteral("sub/translations.csv"));

    const TranslationsExportResult result = ExportTranslationsCsv(c, path);

    // Four of the five rows are written, the one with a NULL translation among them. The value
    // with a line break is left out and named by language, context and token.
    EXPECT_EQ(result.written, 4);
    EXPECT_EQ(result.skipped, QStringList{QStringLiteral("en/decompte/broken")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFlanguage\tcontext\ttoken\ttranslation\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_TRUE(bytes.contains("fr\tdecompte\t_W_Total\tTotal g\xC3\xA9n\xC3\xA9ral\r\n"));

    test::SchemaConnection target;
    target.connection.exec(QStringLiteral("DELETE FROM translations"));
    Translations reader(target.connection);
    EXPECT_EQ(reader.ImportTranslationsCsv(QStringList{path}), 4);
    EXPECT_TRUE(interaction.messages.isEmpty());
    // coalesce keeps the NULL row in the comparison: without it the joined text would be NULL, and
    // string_agg skips NULLs. It also lets NULL and an empty text count as equal.
    const QString rows = QStringLiteral(
        "SELECT string_agg(language || '|' || token || '|' || coalesce(translation, ''), '#' ORDER BY token) "
        "FROM translations WHERE token <> 'broken'");
    EXPECT_EQ(target.connection.selectValue(rows).toString(), c.selectValue(rows).toString());
}

TEST(TranslationsExport, AnUnwritableFileIsAnErrorAndLeavesTheTableAlone)
{
    ZELMO_REQUIRE_PG();
    test::SchemaConnection source;
    QTemporaryDir dir;
    // A folder where the file should be.
    const QString path = dir.filePath(QStringLiteral("translations.csv"));
    // A directory at that path makes opening it for writing fail, whatever rights the test runs
    // with.
    ASSERT_TRUE(QDir().mkpath(path));
    const qint64 before =
        source.connection.selectValue(QStringLiteral("SELECT count(*) FROM translations")).toInt64();
    EXPECT_THROW(ExportTranslationsCsv(source.connection, path), std::runtime_error);
    EXPECT_EQ(source.connection.selectValue(QStringLiteral("SELECT count(*) FROM translations")).toInt64(),
              before);
}

} // namespace
} // namespace zelmo
