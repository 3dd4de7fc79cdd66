/*
 * Pins down the path helpers of Wtool32.h with literal inputs and expected outputs: trailing
 * separators, splitting a path into directory and extension, and cleaning file names. These cases
 * work on text alone and need no such files on disk. The last test does touch the disk, through a
 * QTemporaryDir that removes its contents when it goes out of scope.
 */
#include "appcore/core/Wtool32.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;

TEST(PathRoutines, TrailingSeparator)
{
    // An empty path becomes "./" rather than "/", which would turn a relative path into the root.
    const std::pair<const char *, const char *> add[] = {
        {"", "./"}, {"/", "/"}, {"/home/ana", "/home/ana/"}, {"/home/ana/", "/home/ana/"}, {"C:", "C:/"},
    };
    for (const auto &[in, out] : add)
        EXPECT_EQ(AddTrailingBackslash(QLatin1String(in)), QLatin1String(out)) << in;

    // One separator goes at most, so "a//" keeps one, and the root stays whole.
    const std::pair<const char *, const char *> remove[] = {
        {"", ""}, {"/", "/"}, {"/home/ana/", "/home/ana"}, {"/home/ana", "/home/ana"}, {"a//", "a/"},
    };
    for (const auto &[in, out] : remove)
        EXPECT_EQ(RemoveTrailingBackslash(QLatin1String(in)), QLatin1String(out)) << in;
}

TEST(PathRoutines, DirPartAndExtensions)
{
    EXPECT_EQ(ExtractDirPart(QStringLiteral("/home/ana/ventes.csv")), QStringLiteral("/home/ana"));
    EXPECT_EQ(ExtractDirPart(QStringLiteral("/ventes.csv")), QStringLiteral("/"));
    EXPECT_EQ(ExtractDirPart(QStringLiteral("ventes.csv")), QString());
    // A colon does not end a directory part here, so "a:b.csv" is a plain file name.
    EXPECT_EQ(ExtractDirPart(QStringLiteral("a:b.csv")), QString());

    EXPECT_TRUE(HasFileExtension(QStringLiteral("/home/ana/ventes.csv")));
    EXPECT_TRUE(HasFileExtension(QStringLiteral(".profile")));
    // Only a dot after the last separator counts, so the one in the directory "ana.b" is ignored.
    EXPECT_FALSE(HasFileExtension(QStringLiteral("/home/ana.b/ventes")));
    EXPECT_FALSE(HasFileExtension(QString()));

    EXPECT_EQ(ExtractExtensionNoDot(QStringLiteral("/home/ana/ventes.2024.xlsx")), QStringLiteral("xlsx"));
    // Unlike HasFileExtension, this takes whatever follows the last dot of the whole path, so a
    // dotted directory yields "b/ventes". Callers that may pass such paths need the other check
    // first.
    EXPECT_EQ(ExtractExtensionNoDot(QStringLiteral("/home/ana.b/ventes")), QStringLiteral("b/ventes"));
    EXPECT_EQ(ExtractExtensionNoDot(QStringLiteral("ventes.")), QString());
    EXPECT_EQ(ExtractExtensionNoDot(QStringLiteral("ventes")), QString());
}

TEST(PathRoutines, SanitizeFileName)
{
    // Dots disappear in groups of three: four leave one, five leave two and six leave none.
    // Reserved and control characters each become one underscore, while accented letters and
    // spaces stay.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"a....b", u"a.b"},
        {u"a......b", u"ab"},
        {u"a.....b", u"a..b"},
        {u"Q1/2024: \"Ventes\" <x>|y?*\\z", u"Q1_2024_ _Ventes_ _x__y___z"},
        {u"tab\there\nnul\x01", u"tab_here_nul_"},
        {u"Relevé été.pdf", u"Relevé été.pdf"},
    };
    for (const auto &[in, out] : cases) {
        const QString name = QString::fromUtf16(in);
        EXPECT_EQ(SanitizeFileName(name), QString::fromUtf16(out)) << name.toStdString();
    }
    // Borvik's variant keeps control characters but replaces the reserved ones.
    EXPECT_EQ(SanitizeFileNameKeepControlChars(QString::fromUtf16(u"a\tb/c....d")),
              QString::fromUtf16(u"a\tb_c.d"));
}

TEST(PathRoutines, DirectoryReachableAndTempDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(DirectoryReachable(dir.path()));
    QFile file(dir.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An existing path is not enough: it must be a directory.
    EXPECT_FALSE(DirectoryReachable(file.fileName()));
    EXPECT_FALSE(DirectoryReachable(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(DirectoryReachable(QString()));
    // The probe must not change the process's current directory, on which relative paths elsewhere
    // depend.
    const QString before = QDir::currentPath();
    DirectoryReachable(dir.path());
    EXPECT_EQ(QDir::currentPath(), before);

    EXPECT_TRUE(GetTempDirectory().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(DirectoryReachable(GetTempDirectory()));
}
