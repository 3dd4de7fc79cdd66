/*
 * Checks how lists such as "ISRC:A,UPC:B" become rows of the codes table, and how the optional
 * caches change that. AddCodes... looks for a code before inserting it and returns the key of the
 * first entry; InsertCodes... writes without looking. Once a Sync... call has filled a cache,
 * lookups go to it instead of the table, so rows written by other means stay unseen until
 * Unsync... empties it. The tests therefore write some rows through the class and some directly,
 * and compare keys and row counts. The last test merges duplicates and follows the sales lines
 * that pointed to them.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/CodeCaches.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;
using zelmo::test::SchemaConnection;

namespace
{

// Members are built in this order: helpers needs interaction, and codes needs helpers. The caches
// start out empty, so lookups query the table until a test fills them.
struct CodesFixture : SchemaConnection {
    RecordingInteraction interaction;
    QueryHelpers helpers{connection, interaction};
    CodeCaches codes{connection, helpers};

    // The condition is pasted into the SQL as it stands; the default counts the whole table.
    int count(const QString &where = QStringLiteral("true"))
    {
        return connection.selectValue(QStringLiteral("SELECT count(*) FROM codes WHERE ") + where).toInt();
    }
    // Takes seven SQL literals in the order of the column list, quotes and NULLs included. It goes
    // past CodeCaches, so a filled cache does not learn of the row.
    int insertCode(const QString &values)
    {
        return connection
            .selectValue(
                QStringLiteral("INSERT INTO codes (idtitre, idsupport, codetype, code, provider, title, "
                               "artist) VALUES (") +
                values + QStringLiteral(") RETURNING idcode"))
            .toInt();
    }
};

} // namespace

TEST(CodeCachesTest, TitleListsRegisterTheirEntriesAndReturnTheFirstKey)
{
    ZELMO_REQUIRE_PG();
    CodesFixture f;
    // Ten entries more than one call registers: the list is cut at 50.
    QStringList sixty;
    for (int i = 1; i <= 60; ++i)
        sixty << QStringLiteral("ISRC:C%1").arg(i);
    const int first = f.codes.AddCodesForTitre(7, 0, QStringLiteral("SIG"), QStringLiteral("Titre"),
                                               QStringLiteral("Artiste"), sixty.join(QLatin1Char(',')));
    EXPECT_EQ(f.count(QStringLiteral("idtitre=7")), 50);
    // The returned key is that of the first entry, not of the last row written.
    EXPECT_EQ(first,
              f.connection.selectValue(QStringLiteral("SELECT idcode FROM codes WHERE code='C1'")).toInt());
    // An import number of 0 is stored as NULL, whereas the 5 below is stored as given.
    EXPECT_EQ(f.count(QStringLiteral("idimport IS NULL")), 50);

    f.codes.AddCodesForTitre(8, 5, QStringLiteral("SIG"), QString(), QString(),
                             QStringLiteral("ISRC:A,,UPC:B"));
    // Two entries with an empty one between them leave a single row.
    EXPECT_EQ(f.count(QStringLiteral("idtitre=8")), 1);
    EXPECT_EQ(f.count(QStringLiteral("idtitre=8 AND idimport=5")), 1);

    // In the script text this is AB\,C: a backslash keeps the comma inside the code instead of
    // ending the entry, and is itself dropped.
    f.codes.AddCodesForSupport(9, -1, QStringLiteral("SIG"), QString(), QString(),
                               QStringLiteral("REF:AB\\,C"));
    EXPECT_EQ(f.count(QStringLiteral("idsupport=9 AND codetype='REF' AND code='AB,C'")), 1);

    // An empty list is the entity known by title and artist.
    const int ta =
        f.codes.AddCodesForTitre(10, 0, QString(), QString(200, QLatin1Char('t')) + QStringLiteral("cut"),
                                 QStringLiteral("A"), QString());
    // The 203 characters of the title are cut to 200. The row gets the type T+A and an empty code,
    // not NULL.
    EXPECT_EQ(f.count(QStringLiteral("idtitre=10 AND codetype='T+A' AND code='' AND length(title)=200")), 1);
    // Another title and artist for the same idtitre still find the first row, so the wording is
    // not part of what identifies it.
    EXPECT_EQ(f.codes.AddCodesForTitre(10, 0, QString(), QStringLiteral("x"), QStringLiteral("y"), QString()),
              ta);
    EXPECT_EQ(f.count(QStringLiteral("idtitre=10")), 1);
}

TEST(CodeCachesTest, ReleaseUpcIsSharedByProvidersAndOwnTypesAreNot)
{
    ZELMO_REQUIRE_PG();
    // Runs the same expectations once by querying and once through the cache, since both ways must
    // give the same answer.
    for (const bool cached : {false, true}) {
        CodesFixture f;
        const int upc = f.insertCode(QStringLiteral("NULL, 88, 'UPC', '3700000000001', 'X', 't', 'a'"));
        const int xid = f.insertCode(QStringLiteral("NULL, 88, 'XID', 'A0001', 'X', 't', 'a'"));
        if (cached) {
            f.codes.SyncCodesForReleases();
            ASSERT_EQ(f.codes.dCodesForReleases.size(), 2);
            // For a type private to its provider the cache key is release, type, code and provider
            // joined by bars; leaving out the provider would mix up the codes of X and Y.
            EXPECT_EQ(f.codes.dCodesForReleases.value(QStringLiteral("88|XID|A0001|X")), xid);
        }
        // Provider Y gets the row that X registered, because a UPC identifies the release whoever
        // sends it.
        EXPECT_EQ(f.codes.AddCodesForSupport(88, 0, QStringLiteral("Y"), QString(), QString(),
                                             QStringLiteral("UPC:3700000000001")),
                  upc)
            << cached;
        const int other = f.codes.AddCodesForSupport(88, 0, QStringLiteral("Y"), QString(), QString(),
                                                     QStringLiteral("XID:A0001"));
        // The same XID text from another provider is a different code and needs its own row.
        EXPECT_NE(other, xid) << cached;
        EXPECT_EQ(f.count(QStringLiteral("idsupport=88 AND codetype='XID' AND provider='Y'")), 1) << cached;
        // The provider is cut to its column and still finds its own code.
        EXPECT_EQ(f.codes.AddCodesForSupport(88, 0, QStringLiteral("YYYYYYYYYYlonger"), QString(), QString(),
                                             QStringLiteral("XID:A0001")),
                  f.codes.AddCodesForSupport(88, 0, QStringLiteral("YYYYYYYYYY"), QString(), QString(),
                                             QStringLiteral("XID:A0001")))
            << cached;
    }
}

TEST(CodeCachesTest, WithTheCacheASecondRegistrationFindsTheFirstInsert)
{
    ZELMO_REQUIRE_PG();
    CodesFixture f;
    // An empty cache counts as not in use, so one old code is needed for the title cache to take
    // effect.
    f.insertCode(QStringLiteral("1, NULL, 'ISRC', 'OLD', NULL, NULL, NULL"));
    f.codes.SyncCodesForTitles();
    f.codes.SyncCodesForReleases();
    ASSERT_EQ(f.codes.dCodesForTitles.size(), 1);

    const int a =
        f.codes.AddCodesForTitre(2, 0, QStringLiteral("S"), QString(), QString(), QStringLiteral("ISRC:NEW"));
    const int b =
        f.codes.AddCodesForTitre(2, 0, QStringLiteral("S"), QString(), QString(), QStringLiteral("ISRC:NEW"));
    // The first call inserts the code and records it in the cache. Without that the second call
    // would miss it and write a duplicate.
    EXPECT_EQ(a, b);
    EXPECT_EQ(f.count(QStringLiteral("code='NEW'")), 1);

    // The release cache is empty (no release code yet), so it queries.
    const int r1 =
        f.codes.AddCodesForSupport(3, 0, QStringLiteral("S"), QString(), QString(), QStringLiteral("UPC:1"));
    EXPECT_EQ(
        f.codes.AddCodesForSupport(3, 0, QStringLiteral("T"), QString(), QString(), QStringLiteral("UPC:1")),
        r1);

    // Codes written by another statement are not seen while cached.
    f.insertCode(QStringLiteral("4, NULL, 'ISRC', 'ELSE', NULL, NULL, NULL"));
    f.codes.AddCodesForTitre(4, 0, QString(), QString(), QString(), QStringLiteral("ISRC:ELSE"));
    // The cache does not hold the row written directly, so the call adds a second one. This is the
    // price of caching: do not write codes by other means while a cache is filled.
    EXPECT_EQ(f.count(QStringLiteral("code='ELSE'")), 2);

    f.codes.UnsyncCodesForTitles();
    EXPECT_TRUE(f.codes.dCodesForTitles.isEmpty());
    // With the cache emptied the lookup reads the table again, finds the code and adds nothing, so
    // the count stays at 2.
    f.codes.AddCodesForTitre(4, 0, QString(), QString(), QString(), QStringLiteral("ISRC:ELSE"));
    EXPECT_EQ(f.count(QStringLiteral("code='ELSE'")), 2);
}

// Insert... trusts the caller: it writes without looking, and a cache in use
// learns what it wrote, so that a later Add... finds it.
TEST(CodeCachesTest, InsertWritesWithoutLookingAndACacheInUseLearnsTheCode)
{
    ZELMO_REQUIRE_PG();
    CodesFixture f;
    f.insertCode(QStringLiteral("5, NULL, 'ISRC', 'A', 'S', 't', 'a'"));
    f.codes.InsertCodesForTitre(5, 0, QStringLiteral("S"), QStringLiteral("t"), QStringLiteral("a"),
                                QStringLiteral("ISRC:A"));
    // The row already there is not looked for, so the code now exists twice.
    EXPECT_EQ(f.count(QStringLiteral("idtitre=5 AND code='A'")), 2);

    // Puts one release code in the table so that the cache filled next is not empty and is
    // therefore in use.
    f.insertCode(QStringLiteral("NULL, 9, 'UPC', '1', 'S', 't', 'a'"));
    f.codes.SyncCodesForReleases();
    const int inserted =
        f.codes.InsertCodesForSupport(9, 0, QStringLiteral("SIGNATURE_LONG"), QStringLiteral("t"),
                                      QStringLiteral("a"), QStringLiteral("UPC:2,XID:B"));
    // The provider is cut to ten characters: SIGNATURE_LONG is stored as SIGNATURE_.
    EXPECT_EQ(f.count(QStringLiteral("idsupport=9 AND code='2' AND provider='SIGNATURE_'")), 1);
    // The cache must have learned the code under the cut provider, or XID:B would not be found
    // here. The key returned is again that of the first entry, UPC:2.
    EXPECT_EQ(f.codes.AddCodesForSupport(9, 0, QStringLiteral("SIGNATURE_"), QString(), QString(),
                                         QStringLiteral("UPC:2,XID:B")),
              inserted);
    // The codes 1, 2 and B: the Add... call wrote nothing more.
    EXPECT_EQ(f.count(QStringLiteral("idsupport=9")), 3);
}

TEST(CodeCachesTest, ACodeTooLongReachesTheCaller)
{
    ZELMO_REQUIRE_PG();
    CodesFixture f;
    // Titles and providers are cut to fit, but a code of 41 characters is not: shortening could
    // make two different codes equal. The database error is passed on instead.
    EXPECT_THROW(f.codes.AddCodesForTitre(1, 0, QString(), QString(), QString(),
                                          QStringLiteral("ISRC:") + QString(41, QLatin1Char('9'))),
                 db::DbError);
}

TEST(CodeCachesTest, CleanupKeepsTheLowestCodeAndMovesSalesLinesOntoIt)
{
    ZELMO_REQUIRE_PG();
    CodesFixture f;
    // Three rows with the same title, type and code. Provider and title text differ, but that does
    // not keep them apart.
    const int keep = f.insertCode(QStringLiteral("1, NULL, 'ISRC', 'A', 'P1', 't', 'a'"));
    const int dup1 = f.insertCode(QStringLiteral("1, NULL, 'ISRC', 'A', 'P2', 't2', 'a'"));
    const int dup2 = f.insertCode(QStringLiteral("1, NULL, 'ISRC', 'A', 'P3', 't', 'a'"));
    const int other = f.insertCode(QStringLiteral("2, NULL, 'ISRC', 'A', 'P1', 't', 'a'"));
    // Release codes without a code value are duplicates only within one provider: the second P1
    // row goes, the P2 row stays.
    const int rel = f.insertCode(QStringLiteral("NULL, 5, 'UPC', NULL, 'P1', 't', 'a'"));
    const int relDup = f.insertCode(QStringLiteral("NULL, 5, 'UPC', NULL, 'P1', 't', 'a'"));
    const int relOtherProvider = f.insertCode(QStringLiteral("NULL, 5, 'UPC', NULL, 'P2', 't', 'a'"));
    // Three of the four sales lines point to rows about to be removed; the fourth is on a code
    // that stays and must not move.
    f.connection.exec(QStringLiteral("INSERT INTO ventes (idcode) VALUES (%1), (%2), (%3), (%4)")
                          .arg(dup1)
                          .arg(dup2)
                          .arg(relDup)
                          .arg(other));

    f.codes.CleanupDuplicateCodes();

    const db::ResultSet left = f.connection.exec(QStringLiteral("SELECT idcode FROM codes ORDER BY idcode"));
    QList<int> ids;
    for (int r = 0; r < left.rowCount(); ++r)
        ids << left.value(r, 0).toInt();
    EXPECT_EQ(ids, (QList<int>{keep, other, rel, relOtherProvider}));
    const db::ResultSet sales =
        f.connection.exec(QStringLiteral("SELECT idcode FROM ventes ORDER BY idcode"));
    QList<int> salesCodes;
    for (int r = 0; r < sales.rowCount(); ++r)
        salesCodes << sales.value(r, 0).toInt();
    // dup1 and dup2 both become keep, relDup becomes rel, and other is unchanged. Keys grow in
    // order of insertion, which gives this sorted list.
    EXPECT_EQ(salesCodes, (QList<int>{keep, keep, other, rel}));
    EXPECT_TRUE(f.interaction.messages.isEmpty())
        << f.interaction.messages.join(QLatin1Char('\n')).toStdString();
    // Stops the test unless there is exactly one toast, because the next lines read the first
    // element.
    ASSERT_EQ(f.interaction.toasts.size(), 1u);
    EXPECT_EQ(f.interaction.toasts[0].title, QStringLiteral("Nettoyage des codes"));
    EXPECT_EQ(f.interaction.toasts[0].text, QStringLiteral("Nettoyage effectué"));
}
