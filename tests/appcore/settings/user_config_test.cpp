/*
 * Checks the per-user configuration kept in QSettings and the workstation identifier. The
 * configuration tests first build an IsolatedSettings, which sends QSettings to a temporary
 * folder, and then compare what QueryHelpers reads back with what was really stored. The
 * identifier test needs no such set-up.
 */
#include "appcore/db/QueryHelpers.h"
#include "appcore/db/WorkstationId.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelmo;

namespace
{

// Points QSettings at an empty folder for the test's lifetime.
struct IsolatedSettings {
    QTemporaryDir dir;
    IsolatedSettings()
    {
        // Must run before a QSettings object is created, as the path applies to objects built
        // afterwards. The native format matters here because a QSettings made from two names, as
        // in settingsText(), uses it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    // Reads the settings file as plain text, past QSettings, so a test can see the stored form of
    // a value. The result is empty if the file cannot be opened.
    QString settingsText() const
    {
        QFile f(QSettings(QStringLiteral("Qel"), QStringLiteral("Zelmo")).fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST(UserConfigTest, ReadingCreatesNothingAndWritingRoundTrips)
{
    IsolatedSettings iso;
    EXPECT_EQ(QueryHelpers::ReadUserConfig(QStringLiteral("language")), QString());
    // Reading a missing key must not leave even an empty file or folder behind.
    EXPECT_TRUE(QDir(iso.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    QueryHelpers::WriteUserConfig(QStringLiteral("language"), QStringLiteral("en"));
    QueryHelpers::WriteUserConfig(QStringLiteral("FListeTitres\\ActiveTemplate"),
                                  QStringLiteral("Mes titres"));
    EXPECT_EQ(QueryHelpers::ReadUserConfig(QStringLiteral("language")), QStringLiteral("en"));
    EXPECT_EQ(QueryHelpers::ReadUserConfig(QStringLiteral("FListeTitres\\ActiveTemplate")),
              QStringLiteral("Mes titres"));
    // Reads past QueryHelpers to pin the userconfig/ group under which the values are stored.
    QSettings raw(QStringLiteral("Qel"), QStringLiteral("Zelmo"));
    EXPECT_EQ(raw.value(QStringLiteral("userconfig/language")).toString(), QStringLiteral("en"));
}

TEST(UserConfigTest, MantisTokenIsNeverStoredInTheClear)
{
    IsolatedSettings iso;
    const QString token = QStringLiteral("tok-1234567890-secret");
    QueryHelpers::WriteUserConfig(QStringLiteral("MantisToken"), token);
    EXPECT_FALSE(iso.settingsText().contains(token));
    // The stored form differs from the token, yet reading it must give the original back.
    EXPECT_EQ(QueryHelpers::ReadUserConfig(QStringLiteral("MantisToken")), token);

    // A token written in the clear by hand is read unchanged.
    QSettings(QStringLiteral("Qel"), QStringLiteral("Zelmo"))
        .setValue(QStringLiteral("userconfig/MantisToken"), QStringLiteral("plain-token"));
    EXPECT_EQ(QueryHelpers::ReadUserConfig(QStringLiteral("MantisToken")), QStringLiteral("plain-token"));
}

TEST(WorkstationIdTest, SixteenUpperCaseHexDigits)
{
    EXPECT_EQ(workstationIdFromSize(255953203200LL), QStringLiteral("0000003B97FFF000"));
    // As a 64-bit two's complement number, -1 has all bits set and so prints as sixteen F digits.
    // A path that does not exist gives the same identifier.
    EXPECT_EQ(workstationIdFromSize(-1), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(workstationIdForPath(QStringLiteral("/no/such/folder")), QStringLiteral("FFFFFFFFFFFFFFFF"));
    const QString id = QueryHelpers::BuildWorkstationId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(id).hasMatch())
        << id.toStdString();
    // The real workstation must not end up with the value that stands for a failed lookup.
    EXPECT_NE(id, QStringLiteral("FFFFFFFFFFFFFFFF"));
}

} // namespace
