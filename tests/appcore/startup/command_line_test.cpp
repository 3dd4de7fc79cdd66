/*
 * Feeds argument lists to applyCommandLine and compares every resulting start-up value with a
 * table. A Case row names only what differs from the defaults, and the loop runs each row on new
 * StartupValues and a new message recorder. A second test checks the usage text that /? and /HELP
 * show.
 */
#include "appcore/startup/CommandLine.h"
#include "appcore/startup/StartupValues.h"
#include "tests/support/RecordingInteraction.h"

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

// Rows fill these fields by position, so a new field belongs at the end; one placed in the middle
// would shift the values of longer rows. To reach a late field, a row has to spell out the
// defaults before it.
struct Case {
    const char *name;
    QStringList arguments;
    // Expected values; unnamed ones keep their defaults.
    QString db = QStringLiteral("zelmo");
    QString srv = QStringLiteral("localhost");
    QString user = QStringLiteral("postgres");
    QString owner = QStringLiteral("postgres");
    QString pwd{};
    QString schema = QStringLiteral("public");
    QString ssl{};
    bool developer = true;
    QString backup{};
    // Number of times the usage text is expected, since each help argument shows it again.
    int usageShown = 0;
};

TEST(CommandLine, TableOfArguments)
{
    // A fixed time makes the %DATE% rows predictable: 3 May 2023 at 10:15:00 becomes
    // 20230503-101500. Only the first %DATE% is replaced, and %date% in small letters stays.
    const QDateTime now(QDate(2023, 5, 3), QTime(10, 15, 0));
    // Prefixes match in any case, but values keep theirs. The value starts after the first equals
    // sign and may hold more of them; an empty one replaces the default, so schema= clears public.
    // Arguments that match nothing are skipped without a message.
    const Case cases[] = {
        {"no argument", {}},
        {"prefix in any case, value keeps its case", {"DB=Compta"}, "Compta"},
        {"every prefix",
         {"srv=db.example.org", "user=Marie", "owner=Label", "pwd=S3cret", "schema=Demo", "ssl=client",
          "db=x"},
         "x",
         "db.example.org",
         "Marie",
         "Label",
         "S3cret",
         "Demo",
         "client"},
        {"later argument overrides", {"db=first", "Db=second"}, "second"},
        {"empty value", {"schema="}, "zelmo", "localhost", "postgres", "postgres", "", ""},
        {"value holding '='", {"pwd=a=b"}, "zelmo", "localhost", "postgres", "postgres", "a=b"},
        {"notistarmo in any case",
         {"NotIstarmo"},
         "zelmo",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         false},
        {"notistarmo must be the whole argument", {"notistarmo2"}},
        {"unknown arguments ignored", {"--verbose", "database=x", "xdb=y"}},
        {"backup with %DATE%",
         {"backup=sauvegarde_%DATE%"},
         "zelmo",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         true,
         "sauvegarde_20230503-101500"},
        {"backup exactly %DATE%",
         {"BACKUP=%DATE%"},
         "zelmo",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         true,
         "20230503-101500"},
        {"backup without %DATE% unchanged",
         {"backup=Nightly"},
         "zelmo",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         true,
         "Nightly"},
        {"only the first %DATE%, case as written",
         {"backup=%DATE%_%DATE%_%date%"},
         "zelmo",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         true,
         "20230503-101500_%DATE%_%date%"},
        {"/? and /HELP each show the usage",
         {"/?", "/HELP"},
         "zelmo",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         true,
         "",
         2},
        {"/? followed by a blank is ignored", {"/? "}},
        {"/? in the middle, start-up goes on",
         {"/?", "db=after"},
         "after",
         "localhost",
         "postgres",
         "postgres",
         "",
         "public",
         "",
         true,
         "",
         1},
    };
    for (const Case &c : cases) {
        // Adds the row's name to any failure in the loop, as the checks below do not say which
        // case they belong to.
        SCOPED_TRACE(c.name);
        test::RecordingInteraction ui;
        StartupValues v;
        // Starts as true so that the notistarmo row can show it being switched off and the other
        // rows show it left alone.
        v.DeveloperMode = true;
        QString backup = QStringLiteral("stale");
        backup.clear();
        applyCommandLine(c.arguments, v, backup, now, ui);
        EXPECT_EQ(v.DbName, c.db);
        EXPECT_EQ(v.DbServer, c.srv);
        EXPECT_EQ(v.DbUser, c.user);
        EXPECT_EQ(v.DbOwner, c.owner);
        EXPECT_EQ(v.DbPassword, c.pwd);
        EXPECT_EQ(v.DbSchema, c.schema);
        EXPECT_EQ(v.SslPrefix, c.ssl);
        EXPECT_EQ(v.DeveloperMode, c.developer);
        EXPECT_EQ(backup, c.backup);
        // A wrong count ends the whole test here, so later rows do not run, whereas the EXPECT
        // checks above let the loop go on.
        ASSERT_EQ(ui.messages.size(), c.usageShown);
        for (const QString &m : ui.messages)
            EXPECT_EQ(m, commandLineUsage());
    }
}

TEST(CommandLine, UsageNamesEveryArgument)
{
    const QString usage = commandLineUsage();
    for (const char *key : {"db=", "srv=", "user=", "pwd=", "ssl=", "backup=xxx%DATE%"})
        EXPECT_TRUE(usage.contains(QLatin1String(key))) << key;
    // Pins the layout at six line breaks, so adding a line to the usage text means changing this
    // number too.
    EXPECT_EQ(usage.count(QLatin1Char('\n')), 6);
}

} // namespace
} // namespace zelmo
