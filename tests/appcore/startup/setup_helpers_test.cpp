/*
 * Checks the start-up helpers that need no database, by giving them fixed inputs and comparing the
 * results. They decide which tables are audited, which script names are accepted, how a role name
 * is quoted, and how the blank database's script is taken from its archive and stripped of owner
 * changes. The tests share nothing; only the archive test touches the disk, in a temporary folder.
 */
#include "appcore/startup/BlankDatabaseArchive.h"
#include "appcore/startup/RoleName.h"
#include "appcore/startup/StartupAudit.h"
#include "appcore/startup/StatementsScript.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace zelmo
{
namespace
{

// Four names are excepted as whole names and tmp as a prefix, both with case counting: paysx,
// Debug and Tmpventes are audited.
TEST(StartupAudit, ExceptedTables)
{
    for (const char *t : {"debug", "pays", "sprd", "secretkey", "tmpventes", "tmp", "tmp_x"})
        EXPECT_FALSE(isAuditedAtStartup(QString::fromLatin1(t))) << t;
    for (const char *t : {"titres", "Tmpventes", "TMPx", "paysx", "Debug", "ventes"})
        EXPECT_TRUE(isAuditedAtStartup(QString::fromLatin1(t))) << t;
}

// An empty or blank setting gives the default script, while a refused name gives an empty string
// and not the default, so callers can tell the two apart.
TEST(StatementsScript, BareFileNamesOnly)
{
    EXPECT_EQ(statementsScriptName(QString()), QStringLiteral("decomptes-1.0.sql"));
    EXPECT_EQ(statementsScriptName(QStringLiteral("  ")), QStringLiteral("decomptes-1.0.sql"));
    EXPECT_EQ(statementsScriptName(QStringLiteral(" decomptes-2.0.sql ")),
              QStringLiteral("decomptes-2.0.sql"));
    for (const char *refused : {"../etc/passwd", "/tmp/x.sql", "sub/x.sql", "..\\x.sql", "C:x.sql", ".."})
        EXPECT_TRUE(statementsScriptName(QString::fromLatin1(refused)).isEmpty()) << refused;
}

// A plain name is folded to lower case, as the server does with unquoted names; équipe-A is not
// plain and keeps its capital. A quote inside the name is doubled.
TEST(RoleName, QuotedAndFoldedLikeTheServer)
{
    EXPECT_EQ(quotedRoleName(QStringLiteral("postgres")), QStringLiteral("\"postgres\""));
    EXPECT_EQ(quotedRoleName(QStringLiteral("Compta")), QStringLiteral("\"compta\""));
    EXPECT_EQ(quotedRoleName(QStringLiteral("x\"; DROP TABLE t; --")),
              QStringLiteral("\"x\"\"; DROP TABLE t; --\""));
    EXPECT_EQ(quotedRoleName(QStringLiteral("équipe-A")), QStringLiteral("\"équipe-A\""));
}

// Only the statement goes and its line break stays, so SELECT is still on line four. The same
// words inside a literal are left alone.
TEST(BlankDatabase, OwnerChangesBlanked)
{
    const QString script =
        QStringLiteral("CREATE TABLE a (x int);\nALTER TABLE a OWNER TO bob;\n"
                       "alter sequence s owner to \"Bob\";\nSELECT 'alter x owner to y';\n");
    EXPECT_EQ(withoutOwnerChanges(script),
              QStringLiteral("CREATE TABLE a (x int);\n\n\nSELECT 'alter x owner to y';\n"));
}

TEST(BlankDatabase, ExtractsOneMember)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("demo.zip"));
    int err = 0;
    zip_t *za = zip_open(archive.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    static const char body[] = "SELECT 1;\n";
    // sizeof counts the closing zero byte, so 11 - 1 gives the 10 bytes of text. The array is
    // static and not freed by libzip, which reads it on closing.
    zip_source_t *src = zip_source_buffer(za, body, sizeof body - 1, 0);
    ASSERT_GE(zip_file_add(za, "backup.sql", src, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(za), 0);

    const QString out = extractZipMember(archive, QStringLiteral("backup.sql"), dir.path());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("SELECT 1;\n"));
    // A missing member and a missing archive both throw instead of returning an empty path.
    EXPECT_THROW(extractZipMember(archive, QStringLiteral("other.sql"), dir.path()), std::runtime_error);
    EXPECT_THROW(extractZipMember(dir.filePath(QStringLiteral("missing.zip")), QStringLiteral("backup.sql"),
                                  dir.path()),
                 std::runtime_error);
}

} // namespace
} // namespace zelmo
