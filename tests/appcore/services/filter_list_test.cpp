/*
 * Writes sales filter definitions into temporary program and user folders, loads them through
 * FilterList and compares the resulting entries. The fixture links the two folders to the list:
 * the program folder through StartupValues, the user folder through a setting stored in the
 * database. Each test therefore writes its files, and the setting if it needs one, before it calls
 * RefreshFilterList or LoadFilterFile.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/services/FilterList.h"
#include "appcore/startup/StartupValues.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/SchemaSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo;
using zelmo::test::RecordingInteraction;
using zelmo::test::SchemaConnection;

namespace
{

struct FilterListFixture : SchemaConnection {
    RecordingInteraction interaction;
    QueryHelpers helpers{connection, interaction};
    QTemporaryDir programDir;
    QTemporaryDir userDir;
    StartupValues values;
    // Members are initialised in declaration order, so helpers and values must stay above the list
    // that is built from them.
    FilterList list{helpers, values};
    int changes = 0;

    FilterListFixture()
    {
        values.ProgramDir = programDir.path() + QLatin1Char('/');
        // This key is the prefix of the WS1.userdir setting with which the tests name the user
        // folder, so the two must change together.
        values.WorkstationKey = QStringLiteral("WS1");
        list.setChangedHandler([this] { ++changes; });
    }
    // The file is closed when f goes out of scope, so its content is on disk by the time a test
    // refreshes the list.
    static void write(const QString &folder, const QString &name, const QByteArray &xml)
    {
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        f.write(xml);
    }
    QString programFilters() const { return programDir.path() + QStringLiteral("/Filters"); }
    QString userFilters() const { return userDir.path() + QStringLiteral("/Filters"); }
    // Flattens each entry to name|type|comment|canonical name|user mark|path, so one list
    // comparison checks the fields and the order together. The fifth field is "user" for an
    // overloaded entry and empty otherwise.
    QStringList describe() const
    {
        QStringList out;
        for (const FilterEntry &e : list.vtFiltres())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                       .arg(e.Name, e.Type, e.comment, e.canonicalname,
                            e.overloaded ? QStringLiteral("user") : QString(), e.Filename);
        return out;
    }
};

} // namespace

TEST(FilterListTest, UserFolderOverridesByFileNameAndTemplatesAreHidden)
{
    ZELMO_REQUIRE_PG();
    FilterListFixture f;
    const QString p = f.programFilters();
    const QString u = f.userFilters();
    f.write(p, QStringLiteral("b.zelmosalesfilter"),
            R"(<filters><filter name="Believe" type="CSV" comment="v1"/></filters>)");
    // Two filter elements in one file make a single entry: the second replaces the name and adds a
    // comment, while the type XLS remains from the first. The element called other is ignored, and
    // the extension matches in mixed case and with Xml at its end.
    f.write(
        p, QStringLiteral("A.ZelmoSalesFilterXml"),
        R"(<filters><other name="x"/><filter name="Apple" type="XLS"/><filter name="Apple 2" comment="two"/></filters>)");
    // Neither element may produce an entry, the first being a template and the second having no
    // name. In the next file istemplate is "true" rather than "1", and that filter is listed.
    f.write(p, QStringLiteral("t.zelmosalesfilter"),
            R"(<filters><filter name="Template" istemplate="1"/><filter type="CSV"/></filters>)");
    f.write(p, QStringLiteral("y.zelmosalesfilter"),
            R"(<filters><filter name="Yes" istemplate="true"/></filters>)");
    f.write(p, QStringLiteral("ignored.xml"), R"(<filters><filter name="Nope"/></filters>)");
    // Has the same file name as a program definition but no type. The merged entry takes its name,
    // comment and path from here and keeps CSV from the program's file.
    f.write(u, QStringLiteral("b.zelmosalesfilter"),
            R"(<filters><filter name="Believe user" comment="v2"/></filters>)");
    f.helpers.SetSetting(QStringLiteral("WS1.userdir"), f.userDir.path());

    f.list.RefreshFilterList();
    EXPECT_TRUE(f.interaction.messages.isEmpty())
        << f.interaction.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.describe(), (QStringList{QStringLiteral("Apple 2|XLS|two|A.ZelmoSalesFilterXml||") + p +
                                             QStringLiteral("/A.ZelmoSalesFilterXml"),
                                         QStringLiteral("Believe user|CSV|v2|b.zelmosalesfilter|user|") + u +
                                             QStringLiteral("/b.zelmosalesfilter"),
                                         QStringLiteral("Yes|||y.zelmosalesfilter||") + p +
                                             QStringLiteral("/y.zelmosalesfilter")}));
    // The handler runs once for the whole refresh, not once per file or entry.
    EXPECT_EQ(f.changes, 1);
}

TEST(FilterListTest, UnreadableFilesAreReportedAndMissingUserFoldersIgnored)
{
    ZELMO_REQUIRE_PG();
    FilterListFixture f;
    const QString p = f.programFilters();
    // The XML breaks off inside an attribute, so parsing fails; the good file beside it must still
    // be listed.
    f.write(p, QStringLiteral("bad.zelmosalesfilter"), "<filters><filter name=");
    f.write(p, QStringLiteral("good.zelmosalesfilter"), R"(<filters><filter name="Good"/></filters>)");
    // This folder is never created. The single message expected below belongs to the bad file, so
    // a missing user folder has to pass silently.
    f.helpers.SetSetting(QStringLiteral("WS1.userdir"), f.userDir.path() + QStringLiteral("/nowhere"));

    f.list.RefreshFilterList();
    ASSERT_EQ(f.interaction.messages.size(), 1);
    // Only the start of the message is compared, as the rest depends on the XML reader's own
    // wording.
    EXPECT_TRUE(f.interaction.messages[0].startsWith(
        p + QStringLiteral("/bad.zelmosalesfilter: Fichier XML invalide : ")))
        << f.interaction.messages[0].toStdString();
    ASSERT_EQ(f.list.rowCount(), 1);

    // A second refresh starts from an empty list.
    QFile::remove(p + QStringLiteral("/good.zelmosalesfilter"));
    f.list.RefreshFilterList();
    EXPECT_EQ(f.list.rowCount(), 0);
    // The handler also runs for a refresh that leaves the list empty.
    EXPECT_EQ(f.changes, 2);
}

TEST(FilterListTest, LongPathsAreKeptWhole)
{
    ZELMO_REQUIRE_PG();
    FilterListFixture f;
    const QString deep = f.programFilters() + QLatin1Char('/') + QString(120, QLatin1Char('d'));
    f.write(deep, QStringLiteral("x.zelmosalesfilter"), R"(<filters><filter name="Deep"/></filters>)");
    // The folder is passed with its trailing slash, and the expected Filename is folder and name
    // joined without any shortening.
    f.list.LoadFilterFile(deep + QLatin1Char('/'), QStringLiteral("x.zelmosalesfilter"), false);
    ASSERT_EQ(f.list.rowCount(), 1);
    EXPECT_EQ(f.list.vtFiltres()[0].Filename, deep + QStringLiteral("/x.zelmosalesfilter"));
}

TEST(FilterListTest, AccentedNamesOfWindows1252DefinitionsListRight)
{
    ZELMO_REQUIRE_PG();
    FilterListFixture f;
    // The byte E9 is é in windows-1252 but is not valid UTF-8 in these places, so the names come
    // out right only if the declared encoding is followed.
    f.write(f.programFilters(), QStringLiteral("c.zelmosalesfilter"),
            QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                       "<filters><filter name=\"Distributeur \xE9t\xE9\" comment=\"Relev\xE9\"/></filters>"));
    f.list.RefreshFilterList();
    ASSERT_EQ(f.list.vtFiltres().size(), 1u);
    EXPECT_EQ(f.list.vtFiltres().front().Name, QStringLiteral("Distributeur été"));
    EXPECT_EQ(f.list.vtFiltres().front().comment, QStringLiteral("Relevé"));
}
