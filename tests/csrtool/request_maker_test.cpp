/*
 * Checks the making of a key and certificate request at two levels. The configuration text for
 * openssl is compared as strings, while the maker runs the real openssl and a second, separate run
 * reads its files back. One helper supplies a complete input with an awkward subject, and the
 * tests vary the passphrase or one field of it. Failures are judged by the start of the error text
 * and by the folder, which must hold no file at the end.
 */
#include "csrtool/RequestConfig.h"
#include "csrtool/RequestMaker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo::borvik;

namespace {

// The code starts at -1, a value that cannot be taken for success.
struct ToolRun {
    int code = -1;
    QString out;
};

// Runs openssl to its end, for at most a minute. A crash gives -1, because the exit code means
// something only after a normal exit. Both output streams are joined into one text, so a check
// need not know which of them openssl wrote to.
ToolRun openssl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

RequestInput inputIn(const QTemporaryDir &dir, const QString &passphrase)
{
    RequestInput in;
    in.destinationFolder = dir.path() + QLatin1Char('/');
    in.baseName = QStringLiteral("JeanDupont");
    // Holds the characters that the configuration syntax treats specially, with accents besides.
    // In the value itself there is a single backslash before the x.
    in.subject.societe = QStringLiteral("Société $HOME \"Q\" l'été #1 \\x");
    in.subject.fullName = QStringLiteral("Jean Dupont");
    in.subject.email = QStringLiteral("jean@example.fr");
    in.passphrase = passphrase;
    return in;
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
}

} // namespace

// In an openssl configuration $ starts a variable, # a comment, and quotes and backslashes have
// meanings of their own, so each gets a backslash: a$b becomes a\$b. Outer blanks are dropped, and
// a line break becomes a blank, since it would otherwise end the value and start a new
// configuration line.
TEST(RequestConfig, EscapesWhatTheConfigSyntaxInterprets)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"plain", "plain"},       {"a$b", "a\\$b"},         {"say \"hi\"", "say \\\"hi\\\""},
        {"l'été", "l\\'été"},     {"#1", "\\#1"},           {"back\\slash", "back\\\\slash"},
        {"  padded  ", "padded"}, {"two\nlines", "two lines"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapeConfigValue(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(RequestConfig, WritesTheFixedLinesAndTheSubject)
{
    BorvikSettings s;
    s.state = QStringLiteral("Bretagne");
    s.locality = QStringLiteral("Rennes");
    s.organisation = QStringLiteral("Label");
    const QStringList lines = requestConfigText(s, {QStringLiteral("Soc"), QStringLiteral("Ann"), QStringLiteral("a@b.c")})
                                  .split(QLatin1Char('\n'));
    // The checks below go by position up to index 14, so a shorter text must stop the test here.
    ASSERT_GE(lines.size(), 15);
    EXPECT_EQ(lines[0], "RANDFILE = Borvik.rnd");
    EXPECT_EQ(lines[5], "  prompt                 = no");
    EXPECT_EQ(lines[8], "  ST                     = Bretagne");
    EXPECT_EQ(lines[11], "  OU                     = Soc");
    EXPECT_EQ(lines[13], "  emailAddress           = a@b.c");
    EXPECT_EQ(lines[14], "[ req_attributes ]");
}

TEST(RequestMaker, RequestVerifiesAndKeepsTheExactSubject)
{
    QTemporaryDir dir;
    const RequestOutcome r = RequestMaker(BorvikSettings()).make(inputIn(dir, QStringLiteral("s3cret phrase")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(filesIn(dir), QStringList({"JeanDupont.csr", "JeanDupont.key"}));

    // The -verify option checks the request's signature with the public key inside it. The name
    // options put each part of the subject on its own line with short names, and -esc_msb keeps
    // accented letters as UTF-8 instead of escaped bytes, so the subject can be compared with the
    // text that was typed.
    const ToolRun verify = openssl({"req", "-in", r.csrPath, "-noout", "-verify", "-subject", "-nameopt",
                                "sep_multiline,sname,utf8,-esc_msb"});
    ASSERT_EQ(verify.code, 0) << verify.out.toStdString();
    EXPECT_TRUE(verify.out.contains(QStringLiteral("OU=Société $HOME \"Q\" l'été #1 \\x"))) << verify.out.toStdString();
    EXPECT_TRUE(verify.out.contains(QStringLiteral("CN=Jean Dupont")));
    EXPECT_TRUE(verify.out.contains(QStringLiteral("emailAddress=jean@example.fr")));
    // The request carries its text form before the encoded block.
    QFile csr(r.csrPath);
    ASSERT_TRUE(csr.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csr.readAll().startsWith("Certificate Request:"));
}

TEST(RequestMaker, KeyOpensWithThePassphraseOnly)
{
    QTemporaryDir dir;
    const RequestOutcome r = RequestMaker(BorvikSettings()).make(inputIn(dir, QStringLiteral("s3cret")));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QFile key(r.keyPath);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    // The word stands in both PEM forms of an encrypted key, in the header line of one and in the
    // Proc-Type line of the other.
    EXPECT_TRUE(key.readAll().contains("ENCRYPTED"));
    EXPECT_EQ(openssl({"rsa", "-in", r.keyPath, "-passin", "pass:s3cret", "-noout", "-check"}).code, 0);
    // The passphrase is given on the command line, so a wrong one ends in an error and not in a
    // prompt that would wait for input.
    EXPECT_NE(openssl({"rsa", "-in", r.keyPath, "-passin", "pass:wrong", "-noout"}).code, 0);
}

// A null passphrase is a valid input and not a failure: the key is written in clear PEM form.
TEST(RequestMaker, NoPassphraseGivesAnUnencryptedKey)
{
    QTemporaryDir dir;
    const RequestOutcome r = RequestMaker(BorvikSettings()).make(inputIn(dir, QString()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QFile key(r.keyPath);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    const QByteArray pem = key.readAll();
    EXPECT_FALSE(pem.contains("ENCRYPTED"));
    EXPECT_TRUE(pem.contains("PRIVATE KEY"));
}

// The three failures share one folder, so the single check at the end covers them all. Each
// happens at a different point: writing a file, starting openssl, and openssl's own refusal.
TEST(RequestMaker, FailuresReportTheErrorAndLeaveNoFiles)
{
    QTemporaryDir dir;
    {
        // The destination cannot be written.
        RequestInput in = inputIn(dir, QStringLiteral("x"));
        in.destinationFolder = dir.path() + QStringLiteral("/missing/folder/");
        const RequestOutcome r = RequestMaker(BorvikSettings()).make(in);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("Impossible d'écrire le fichier"))) << r.error.toStdString();
    }
    {
        // openssl cannot be started.
        const RequestOutcome r = RequestMaker(BorvikSettings(), QStringLiteral("openssl-not-here"))
                                     .make(inputIn(dir, QStringLiteral("x")));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("Error starting openssl-not-here"));
    }
    {
        // openssl refuses the subject (an e-mail address must be ASCII).
        RequestInput in = inputIn(dir, QStringLiteral("x"));
        in.subject.email = QStringLiteral("jéan@example.fr");
        const RequestOutcome r = RequestMaker(BorvikSettings()).make(in);
        EXPECT_FALSE(r.ok);
        // Here openssl did run, and the error begins with the command that failed.
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("openssl req"))) << r.error.toStdString();
    }
    EXPECT_EQ(filesIn(dir), QStringList());
}
