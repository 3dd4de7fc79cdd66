/*
 * Tests the translations table through the Translations class: the default text derived from a
 * token, lookups that record unknown tokens, and the import of tab-separated files. The fixture
 * joins a schema connection, a message recorder and a temporary folder for the files. Tests that
 * seed rows do so by direct SQL and then call reload() before using the object. Results are read
 * back from the database with rows(), so the checks cover what was stored as well as what was
 * returned.
 */
#include "appcore/core/Cp1252Codec.h"
#include "appcore/services/Translations.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;
using zelmo::test::SchemaConnection;

namespace
{

const char kFormatError[] = "Le fichier translations.csv n'est pas au format attendu.";

struct TranslationsFixture : SchemaConnection {
    RecordingInteraction interaction;
    Translations translations{connection, interaction};
    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Returns each row as language|context|token|translation in idtrad order, which the tests rely
    // on as the order of insertion. In SQL, joining text with NULL gives NULL, so coalesce puts a
    // visible <null> in place of a missing translation.
    QStringList rows()
    {
        const db::ResultSet r = connection.exec(
            QStringLiteral("SELECT language||'|'||context||'|'||token||'|'||coalesce(translation,'<null>') "
                           "FROM translations "
                           "ORDER BY idtrad"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.text(i, 0);
        return out;
    }
};

} // namespace

TEST(TranslationsTest, DefaultTextDropsAWordBetweenUnderscores)
{
    // With a leading underscore, everything up to the last underscore goes: _a_b_c gives c, and
    // _x_ gives an empty text. There must be something between the two underscores, so __x stays
    // whole, as does a_b_c, which does not start with one.
    const struct {
        const char *token, *expected;
    } cases[] = {
        {"_Decompte_Total", "Total"}, {"Total", "Total"}, {"_a_b_c", "c"},    {"__x", "__x"},
        {"_abc___Rest", "Rest"},      {"_x_", ""},        {"a_b_c", "a_b_c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Translations::defaultTextOf(QString::fromUtf8(c.token)), QString::fromUtf8(c.expected))
            << c.token;
}

TEST(TranslationsTest, TranslateTokenRecordsUnknownTokensWithTheirDefault)
{
    ZELMO_REQUIRE_PG();
    TranslationsFixture f;
    f.connection.exec(
        QStringLiteral("INSERT INTO translations (language, context, token, translation) VALUES "
                       "('en','doc','_Doc_Montant','Amount'), ('en','doc','_Doc_Vide',''), "
                       "('en','doc','_Doc_Nul',NULL)"));
    // The rows above were inserted behind the object's back, so it has to read the table again
    // before the lookups.
    f.translations.reload();
    EXPECT_EQ(f.translations.TranslateToken("en", "doc", "_Doc_Montant"), QStringLiteral("Amount"));
    // An empty translation counts as none, and so does the NULL one on the next line. Both lookups
    // fall back to the default text, _Doc_Vide giving Vide.
    EXPECT_EQ(f.translations.TranslateToken("en", "doc", "_Doc_Vide"), QStringLiteral("Vide"));
    EXPECT_EQ(f.translations.TranslateToken("en", "doc", "_Doc_Nul"), QStringLiteral("Nul"));
    EXPECT_EQ(f.translations.TranslateToken("en", "doc", "_Doc_Total"), QStringLiteral("Total"));
    // The token is known in en only. Language is part of the key, so this lookup gives the default
    // and records a row of its own for fr.
    EXPECT_EQ(f.translations.TranslateToken("fr", "doc", "_Doc_Montant"), QStringLiteral("Montant"));
    EXPECT_EQ(f.translations.TranslateToken("en", "doc", "_Doc_Total"), QStringLiteral("Total"));
    // Skips the three seeded rows. Just two were added, so asking twice for _Doc_Total recorded it
    // once, and the empty and NULL rows gained no duplicates.
    EXPECT_EQ(f.rows().mid(3), (QStringList{QStringLiteral("en|doc|_Doc_Total|Total"),
                                            QStringLiteral("fr|doc|_Doc_Montant|Montant")}));
}

TEST(TranslationsTest, ImportAddsMissingRowsOnlyFromBothFiles)
{
    ZELMO_REQUIRE_PG();
    TranslationsFixture f;
    f.connection.exec(
        QStringLiteral("INSERT INTO translations (language, context, token, translation) VALUES "
                       "('en','main','Fichier','File (kept)')"));
    f.translations.reload();
    // The program's file is in Windows-1252 with CRLF line ends. It also holds a quoted field with
    // a tab inside, doubled quotes that stand for one, and a blank line to be skipped.
    const QString program =
        f.write(QStringLiteral("translations.csv"),
                Cp1252Codec::encode(u"language\tcontext\ttoken\ttranslation\r\n"
                                    u"en\tmain\tFichier\tFile\r\n"
                                    u"en\tmain\tRéglages\tSettings\r\n"
                                    u"en\tmain\t\"Tab\there\"\t\"A \"\"quoted\"\" text\"\r\n"
                                    u"\r\n"));
    // The user's file is UTF-8 with a byte order mark, uses bare LF and has no line end after its
    // last row, which must still be read.
    const QString user =
        f.write(QStringLiteral("user.csv"),
                QByteArray("\xEF\xBB\xBF") + QStringLiteral("language\tcontext\ttoken\ttranslation\n"
                                                            "en\tmain\tRéglages\tOther\n"
                                                            "en\tmain\tÉdition\tEdit")
                                                 .toUtf8());
    // The three rows added are Réglages and the quoted one from the program's file and Édition
    // from the user's. Fichier was in the table already, and the user's Réglages comes too late
    // because the earlier file wins. The path that does not exist adds nothing and causes no
    // message.
    EXPECT_EQ(f.translations.ImportTranslationsCsv(
                  QStringList{program, user, f.dir.filePath(QStringLiteral("missing.csv"))}),
              3);
    EXPECT_TRUE(f.interaction.messages.isEmpty())
        << f.interaction.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.rows(), (QStringList{QStringLiteral("en|main|Fichier|File (kept)"),
                                     QStringLiteral("en|main|Réglages|Settings"),
                                     QStringLiteral("en|main|Tab\there|A \"quoted\" text"),
                                     QStringLiteral("en|main|Édition|Edit")}));
    // With every key now present, importing the same files again must add nothing.
    EXPECT_EQ(f.translations.ImportTranslationsCsv(QStringList{program, user}), 0);
}

TEST(TranslationsTest, AFileWithoutTheHeaderIsRefusedWithoutWritingAnything)
{
    ZELMO_REQUIRE_PG();
    TranslationsFixture f;
    f.translations.reload();
    const QString empty = f.write(QStringLiteral("empty.csv"), QByteArray());
    // The column names are right but separated by semicolons instead of tabs, which is enough for
    // the file to be refused.
    const QString wrong =
        f.write(QStringLiteral("wrong.csv"), QByteArray("language;context;token;translation\n"
                                                        "en;a;b;c\n"));
    EXPECT_EQ(f.translations.ImportTranslationsCsv(QStringList{empty, wrong}), 0);
    // Each refused file gives its own message, so the first failure does not stop the second file
    // from being looked at.
    EXPECT_EQ(f.interaction.messages,
              (QStringList{QString::fromUtf8(kFormatError), QString::fromUtf8(kFormatError)}));
    EXPECT_TRUE(f.rows().isEmpty());
}

TEST(TranslationsTest, TheShippedFileHasTheHeader)
{
    ZELMO_REQUIRE_PG();
    TranslationsFixture f;
    f.translations.reload();
    // Uses the real resource file, so a change to its header line would show up here.
    EXPECT_GT(f.translations.ImportTranslationsCsv(
                  QStringList{zelmo::test::resourcePath(QStringLiteral("translations.csv"))}),
              0);
    EXPECT_TRUE(f.interaction.messages.isEmpty());
}

// A lookup made before the shipped file was imported (a statement printed on
// a database where the program never started) recorded the key itself; the
// import puts the file's translation in its place and leaves real ones alone.
TEST(TranslationsTest, ImportReplacesARowThatHoldsItsOwnKey)
{
    ZELMO_REQUIRE_PG();
    TranslationsFixture f;
    // The five rows cover one case each: a translation equal to its key, one equal to the token's
    // default text (Physique for _DT_Physique), a real translation, a key whose text in the file
    // is the same, and a NULL.
    f.connection.exec(
        QStringLiteral("INSERT INTO translations (language, context, token, translation) VALUES "
                       "('lo','Statement','Royalty summary','Royalty summary'), "
                       "('lo','Statement','_DT_Physique','Physique'), "
                       "('lo','Statement','Contract','Contrat maison'), ('en','Statement','Royalty "
                       "summary','Royalty summary'), "
                       "('lo','Statement','Units',NULL)"));
    const QString file =
        f.write(QStringLiteral("translations.csv"),
                Cp1252Codec::encode(QStringLiteral("language\tcontext\ttoken\ttranslation\n"
                                                   "lo\tStatement\tRoyalty summary\tArrêté de compte\n"
                                                   "lo\tStatement\t_DT_Physique\tSupports physiques\n"
                                                   "lo\tStatement\tContract\tContrat\n"
                                                   "en\tStatement\tRoyalty summary\tRoyalty summary\n"
                                                   "lo\tStatement\tUnits\tQuantités\n")));
    f.translations.reload();
    // Only the first two rows count. Contract keeps its own wording, the en row would not change,
    // and the NULL row is left as it is.
    EXPECT_EQ(f.translations.ImportTranslationsCsv(QStringList{file}), 2);
    // The replaced rows keep their places in idtrad order, so they are updated rather than deleted
    // and inserted again.
    EXPECT_EQ(f.rows(), (QStringList{QStringLiteral("lo|Statement|Royalty summary|Arrêté de compte"),
                                     QStringLiteral("lo|Statement|_DT_Physique|Supports physiques"),
                                     QStringLiteral("lo|Statement|Contract|Contrat maison"),
                                     QStringLiteral("en|Statement|Royalty summary|Royalty summary"),
                                     QStringLiteral("lo|Statement|Units|<null>")}));
    // There is no reload() after the import, so the import itself must also refresh what lookups
    // use.
    EXPECT_EQ(f.translations.TranslateToken(QStringLiteral("lo"), QStringLiteral("Statement"),
                                            QStringLiteral("Royalty summary")),
              QStringLiteral("Arrêté de compte"));
    EXPECT_EQ(f.translations.ImportTranslationsCsv(QStringList{file}), 0);
}
