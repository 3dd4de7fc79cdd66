/*
 * Runs real child processes through /bin/sh to check RunAndWait: the exit code it returns, the
 * environment, folder and arguments the child receives, and the message left when a program cannot
 * start. A RecordingInteraction collects the messages, so a successful run can also be checked for
 * silence.
 */
#include "appcore/services/RunAndWait.h"
#include "tests/support/RecordingInteraction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zelmo;
using zelmo::test::RecordingInteraction;

TEST(RunAndWaitTest, ReturnsTheExitCode)
{
    RecordingInteraction interaction;
    // The one-second sleep makes sure the code comes from a child that was waited for, not from
    // one still running.
    EXPECT_EQ(RunAndWait(interaction, QStringLiteral("/bin/sh"), QString(),
                         {QStringLiteral("-c"), QStringLiteral("sleep 1; exit 3")}),
              3);
    EXPECT_EQ(RunAndWait(interaction, QStringLiteral("/bin/sh"), QString(),
                         {QStringLiteral("-c"), QStringLiteral("exit 0")}),
              0);
    // A program asking on its input gets end of file rather than waiting.
    EXPECT_EQ(RunAndWait(interaction, QStringLiteral("/bin/sh"), QString(),
                         {QStringLiteral("-c"), QStringLiteral("read x || exit 4")}),
              4);
    EXPECT_TRUE(interaction.messages.isEmpty());
}

TEST(RunAndWaitTest, VariablesReachTheChildOnlyAndArgumentsStayWhole)
{
    RecordingInteraction interaction;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Were this text ever read by a shell, the semicolon would end one command and touch would
    // create the file looked for below.
    const QString tricky = QStringLiteral("a b; touch injected '$x'");
    // After -c and the script, sh takes the next argument as $0, so the tricky text arrives as $1.
    // The relative out.txt also shows that the child runs in the given folder.
    const int rc = RunAndWait(interaction, QStringLiteral("/bin/sh"), dir.path(),
                              {QStringLiteral("-c"),
                               QStringLiteral("printf '%s|%s' \"$ZELMO_CHILD_SECRET\" \"$1\" > out.txt"),
                               QStringLiteral("sh"), tricky},
                              {{QStringLiteral("ZELMO_CHILD_SECRET"), QStringLiteral("s3cret")}});
    ASSERT_EQ(rc, 0);
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(out.readAll()), QStringLiteral("s3cret|") + tricky);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("injected"))));
    // The variable was meant for the child alone, so this process must not see it afterwards.
    EXPECT_EQ(std::getenv("ZELMO_CHILD_SECRET"), nullptr);
    EXPECT_FALSE(qEnvironmentVariableIsSet("ZELMO_CHILD_SECRET"));
}

TEST(RunAndWaitTest, AProgramThatCannotStartIsReported)
{
    RecordingInteraction interaction;
    const QString missing = QStringLiteral("/nonexistent/pg_dump");
    EXPECT_NE(RunAndWait(interaction, missing, QString(), {}), 0);
    EXPECT_EQ(interaction.messages, QStringList{QStringLiteral("Error starting ") + missing});
}
