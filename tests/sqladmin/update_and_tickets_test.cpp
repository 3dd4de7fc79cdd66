/*
 * Exercises the update check and the support tickets over real HTTPS, against a small local server
 * started for each fixture. The server works from a temporary folder that the tests fill, and its
 * request log is read back as JSON, so a test can compare what the user is told with what was
 * really sent. The update side goes from an announcement line to a saved installer, the ticket
 * side from a filled form to the body of a request. Each fixture first asserts that the server is
 * running, since the addresses used later depend on its port.
 */
#include "sqladmin/SupportTicket.h"
#include "sqladmin/UpdateCheck.h"
#include "sqladmin/ui/TFMantis.h"
#include "sqladmin/ui/TFUpgradeApp.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordingInteraction.h"
#include "tests/support/TestCertificates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zelmo
{
namespace
{

using sqladmin::UpgradeRun;
using test::RecordingInteraction;

// tests/sqladmin/https_peer.py on a free port, with a certificate for
// 127.0.0.1 from a test authority that the client is given as its extra CA.
class HttpsPeer
{
public:
    // Issues the certificate, starts the server and takes the port from the first line it prints.
    // If any step fails, m_port stays 0 and isRunning() is false, so a test has to check that
    // before it uses an address.
    HttpsPeer() : m_ca(m_certs.path())
    {
        if (!m_ca.isValid() || !m_ca.issue(QStringLiteral("https"), QStringLiteral("127.0.0.1"), QString(),
                                           {QStringLiteral("IP:127.0.0.1"), QStringLiteral("DNS:localhost")}))
            return;
        // The environment variable wins; without it the path compiled into the test is used.
        QString root = qEnvironmentVariable("ZELMO_SOURCE_DIR");
        if (root.isEmpty())
            root = QStringLiteral(ZELMO_SOURCE_DIR_DEFAULT);
        m_process.start(QStringLiteral("python3"),
                        {QDir(root).filePath(QStringLiteral("tests/sqladmin/https_peer.py")),
                         m_ca.certFile(QStringLiteral("https")), m_ca.keyFile(QStringLiteral("https")),
                         m_docs.path(), log()});
        if (m_process.waitForReadyRead(15000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~HttpsPeer()
    {
        // The process is killed and waited for here, before the members are destroyed and the
        // temporary folders it works in are removed.
        m_process.kill();
        m_process.waitForFinished();
    }
    bool isRunning() const { return m_port > 0; }
    QString base(const QString &folder) const
    {
        // The address ends with a slash because callers append a name directly: "upd" plus
        // "latest" gives .../upd/latest.
        return QStringLiteral("https://127.0.0.1:%1/%2/").arg(m_port).arg(folder);
    }
    // Adds the test authority to what the client accepts. Default options lack it, and the same
    // server is then refused.
    net::HttpsOptions options() const
    {
        net::HttpsOptions o;
        o.extraCaFile = m_ca.caFile();
        return o;
    }
    void put(const QString &path, const QByteArray &content) const
    {
        // Opening a file does not create its folder, so a nested path such as "upd/latest" needs
        // the folder made first.
        QDir(m_docs.path()).mkpath(QFileInfo(m_docs.filePath(path)).path());
        QFile f(m_docs.filePath(path));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }
    // Reads the log again at each call, one JSON object per line, oldest first. The empty piece
    // after the last line break is skipped, and a log that cannot be opened counts as no requests.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> out;
        QFile f(log());
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }

private:
    QString log() const { return m_certs.filePath(QStringLiteral("requests.log")); }

    // Declared before m_ca, whose constructor takes this folder's path: members are built in the
    // order of declaration.
    QTemporaryDir m_certs;
    QTemporaryDir m_docs;
    test::TestCertificateAuthority m_ca;
    QProcess m_process;
    int m_port = 0;
};

TEST(UpdateAnnouncement, FirstLineFieldsAndNames)
{
    // Blanks at both ends and all that follows the first line are dropped, while the tab between
    // version and file name stays.
    EXPECT_EQ(sqladmin::announcementFirstLine("  7.2.0\tSetup 7.2.exe \r\nnext line\n"),
              QStringLiteral("7.2.0\tSetup 7.2.exe"));
    // C9 and E9 are not valid UTF-8 in this position and are read as single-byte É and é. The next
    // case holds the same letters in UTF-8, with a byte order mark that has to disappear.
    EXPECT_EQ(sqladmin::announcementFirstLine("7.2\t\xC9t\xE9.exe"), QStringLiteral("7.2\tÉté.exe"));
    // The literal is split after \xBF because a hex escape takes in every hex digit that follows,
    // and the 7 of the version would become part of it.
    EXPECT_EQ(sqladmin::announcementFirstLine("\xEF\xBB\xBF"
                                              "7.2\t\xC3\x89t\xC3\xA9.exe\r\n"),
              QStringLiteral("7.2\tÉté.exe"));
    EXPECT_EQ(sqladmin::installerUrl(QStringLiteral("https://h/u/"), QStringLiteral("Zelmo Setup 7.exe")),
              QStringLiteral("https://h/u/Zelmo%20Setup%207.exe"));
    // Refused are the empty name, ".." and names with a slash or backslash; a space is allowed.
    for (const char *bad : {"", "..", "../x.exe", "a/b.exe", "a\\b.exe"})
        EXPECT_FALSE(sqladmin::isBareFileName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(sqladmin::isBareFileName(QStringLiteral("Zelmo Setup.exe")));
}

// GoogleTest builds a new fixture object for each test, so every test has its own server, download
// folder and message list, and request counts start from zero.
class UpdateCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.isRunning());
        peer.put(QStringLiteral("upd/Zelmo Setup 7.2.0.exe"), QByteArray(12345, 'z'));
        // The format is version, tab, file name. The blanks after the name and the older second
        // line are there to be ignored.
        peer.put(QStringLiteral("upd/latest"), "7.2.0\tZelmo Setup 7.2.0.exe  \r\n7.1.0\told.exe\r\n");
    }
    // Runs one complete check into the "updates" folder and leaves the reported lines in info and
    // the path of the file in saved. Both are renewed at each call, but interaction.messages is
    // not cleared, so messages add up over several calls.
    UpgradeRun::Outcome runWith(const QString &base, const QString &current, net::HttpsOptions options)
    {
        info.clear();
        UpgradeRun run(base, current, options, downloads.filePath(QStringLiteral("updates")));
        run.setInfo([this](const QString &line) { info << line; });
        run.setInteraction(interaction);
        const UpgradeRun::Outcome outcome = run.run();
        saved = run.savedFile();
        return outcome;
    }

    RecordingInteraction interaction;
    HttpsPeer peer;
    QTemporaryDir downloads;
    QStringList info;
    QString saved;
};

TEST_F(UpdateCheck, DownloadsTheAnnouncedInstallerAndRunsNothing)
{
    // An older running version counts as different, as a newer one would.
    for (const QString &current : {QStringLiteral("7.1.0"), QStringLiteral("7.3.0")}) {
        ASSERT_EQ(runWith(peer.base(QStringLiteral("upd")), current, peer.options()),
                  UpgradeRun::Outcome::Downloaded)
            << info.join('\n').toStdString() << interaction.messages.join('\n').toStdString();
        const QString target = downloads.filePath(QStringLiteral("updates/Zelmo Setup 7.2.0.exe"));
        // On the second pass the file from the first is already there; the download has to end
        // with the same path, size and report.
        EXPECT_EQ(saved, target);
        EXPECT_EQ(QFileInfo(target).size(), 12345);
        EXPECT_EQ(info,
                  (QStringList{"Recherche de nouvelle version...", "Téléchargement de la nouvelle version...",
                               "12345 octet(s) reçu(s)", "Fichier enregistré : " + target}));
    }
    const std::vector<QJsonObject> requests = peer.requests();
    // Two runs with two requests each: the announcement, then the installer.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0][QStringLiteral("path")].toString(), QStringLiteral("/upd/latest"));
    const QJsonObject download = requests[1];
    EXPECT_EQ(download[QStringLiteral("path")].toString(), QStringLiteral("/upd/Zelmo%20Setup%207.2.0.exe"));
    EXPECT_EQ(download[QStringLiteral("version")].toString(), QStringLiteral("HTTP/1.0"));
    EXPECT_EQ(download[QStringLiteral("agent")].toString(), QStringLiteral("Mozilla/4.0"));

    // The window shows the folder instead of starting the installer.
    QStringList shown;
    sqladmin::TFUpgradeApp window(peer.base(QStringLiteral("upd")), QStringLiteral("7.1.0"), peer.options(),
                                  downloads.filePath(QStringLiteral("updates")));
    // Replaces the step that shows the folder, so the path is recorded.
    window.setShowFolder([&shown](const QString &folder) { shown << folder; });
    window.BUpgradeClick();
    EXPECT_EQ(shown, QStringList{downloads.filePath(QStringLiteral("updates"))});
    EXPECT_EQ(window.LLatest()->text(), QStringLiteral("7.2.0"));
    EXPECT_TRUE(window.MInfo()->toPlainText().contains(QStringLiteral("octet(s) reçu(s)")));
}

TEST_F(UpdateCheck, FailuresAreSaidAndNothingIsLeft)
{
    // The announced version equals the current one, so the run ends without a download.
    EXPECT_EQ(runWith(peer.base(QStringLiteral("upd")), QStringLiteral("7.2.0"), peer.options()),
              UpgradeRun::Outcome::UpToDate);
    EXPECT_EQ(info.last(), QStringLiteral("Vous utilisez déjà la dernière version."));

    const QString none = peer.base(QStringLiteral("none"));
    EXPECT_EQ(runWith(none, QStringLiteral("7.1.0"), peer.options()), UpgradeRun::Outcome::Unavailable);
    // First comes the HTTP error with the address, then the notice that no version information is
    // available. The up-to-date run before it added no message.
    ASSERT_EQ(interaction.messages.size(), 2);
    EXPECT_TRUE(interaction.messages[0].endsWith(QStringLiteral(": 404 Not Found ") + none +
                                                 QStringLiteral("latest")))
        << interaction.messages[0].toStdString();
    EXPECT_EQ(interaction.messages[1], QStringLiteral("Information de nouvelle version indisponible : ") +
                                           none + QStringLiteral("latest"));

    // The announcement exists but the installer does not, so the failure comes at the second
    // request.
    peer.put(QStringLiteral("gone/latest"), "7.5\tmissing.exe");
    EXPECT_EQ(runWith(peer.base(QStringLiteral("gone")), QStringLiteral("7.1.0"), peer.options()),
              UpgradeRun::Outcome::DownloadFailed);
    EXPECT_EQ(info.last(), QStringLiteral("Erreur : 404 Not Found"));
    EXPECT_FALSE(QFile::exists(downloads.filePath(QStringLiteral("updates/missing.exe"))));

    // A redirection to plain http is not followed.
    peer.put(QStringLiteral("redir/latest"), "7.5\ttohttp.exe");
    EXPECT_EQ(runWith(peer.base(QStringLiteral("redir")), QStringLiteral("7.1.0"), peer.options()),
              UpgradeRun::Outcome::DownloadFailed);
    EXPECT_TRUE(info.last().startsWith(QStringLiteral("Erreur : "))) << info.last().toStdString();
    EXPECT_FALSE(QFile::exists(downloads.filePath(QStringLiteral("updates/tohttp.exe"))));

    // A name with a folder part is never written.
    peer.put(QStringLiteral("evil/latest"), "7.5\t../../evil.exe");
    EXPECT_EQ(runWith(peer.base(QStringLiteral("evil")), QStringLiteral("7.1.0"), peer.options()),
              UpgradeRun::Outcome::DownloadFailed);

    // Without the deployment's CA the server is not trusted; http is refused outright.
    interaction.messages.clear();
    // Empty options carry no extra authority. The failure gives an empty line and one message.
    EXPECT_EQ(sqladmin::GetLatestVersionLine(peer.base(QStringLiteral("upd")), {}, interaction), QString());
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_EQ(sqladmin::GetLatestVersionLine(QStringLiteral("http://127.0.0.1:1/upd/"), peer.options(),
                                             interaction),
              QString());
    // Counted just before a call that succeeds, to show that one call makes exactly one request.
    const size_t before = peer.requests().size();
    EXPECT_EQ(sqladmin::GetLatestVersionLine(peer.base(QStringLiteral("upd")), peer.options(), interaction),
              QStringLiteral("7.2.0\tZelmo Setup 7.2.0.exe"));
    EXPECT_EQ(peer.requests().size(), before + 1);
}

// Gives each ticket test its own server, whose log holds the requests to examine.
class Tickets : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(peer.isRunning()); }
    // base() already ends with a slash, so this gives .../api/rest/issues.
    QString url() const { return peer.base(QStringLiteral("api/rest")) + QStringLiteral("issues"); }

    RecordingInteraction interaction;
    HttpsPeer peer;
};

TEST_F(Tickets, TheIssueArrivesAsTyped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("trace.bin"));
    QByteArray bytes;
    // 300 bytes cover all 256 values and then the first 44 again, so zeros, line ends and high
    // bytes all have to survive the transfer.
    for (int i = 0; i < 300; ++i)
        bytes += char(i % 256);
    {
        // The file lives in its own block so that it is closed, and its contents written out,
        // before the window reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    sqladmin::TFMantis window(nullptr, url(), QStringLiteral("good-token"), QStringLiteral("Zelmo 7"),
                              peer.options());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Créer un ticket Mantis - Zelmo 7"));
    // These are the initial choices. Severity is changed below and priority is left alone, which
    // the ids in the body confirm.
    EXPECT_EQ(window.cbSeverity()->currentText(), QStringLiteral("Mineur"));
    EXPECT_EQ(window.cbPriority()->currentText(), QStringLiteral("Normale"));
    // The quotes, the backslash and the form feed below all need escaping in JSON, so they show
    // whether the text arrives unchanged.
    window.ESujet()->setText(QStringLiteral("Say \"hi\" C:\\temp"));
    window.EDescriptif()->setPlainText(QStringLiteral("line 1\nform\ffeed"));
    window.ckPrivate()->setChecked(true);
    window.cbSeverity()->setCurrentIndex(window.cbSeverity()->findText(QStringLiteral("Bloquant")));
    window.EPieceJointe1()->setText(file);
    window.BCreateClick();
    EXPECT_EQ(interaction.messages, QStringList{QStringLiteral("Ticket créé, merci !")});
    EXPECT_EQ(window.result(), QDialog::Accepted);

    const std::vector<QJsonObject> requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject r = requests[0];
    EXPECT_EQ(r[QStringLiteral("authorization")].toString(), QStringLiteral("good-token"));
    EXPECT_EQ(r[QStringLiteral("contentType")].toString(), QStringLiteral("application/json; charset=utf-8"));
    // The order of the keys is taken from a separate list in the log, because QJsonObject sorts
    // its keys and no longer knows the order in which they were sent.
    QStringList keys;
    for (const QJsonValue &k : r[QStringLiteral("keys")].toArray())
        keys << k.toString();
    EXPECT_EQ(keys, (QStringList{"summary", "description", "category", "project", "severity", "priority",
                                 "view_state", "files"}));
    const QJsonObject body = r[QStringLiteral("body")].toObject();
    EXPECT_EQ(body[QStringLiteral("summary")].toString(), QStringLiteral("Say \"hi\" C:\\temp"));
    // A line break is sent as CR LF and one more is added at the end; the form feed passes through
    // as it is.
    EXPECT_EQ(body[QStringLiteral("description")].toString(), QStringLiteral("line 1\r\nform\ffeed\r\n"));
    EXPECT_EQ(body[QStringLiteral("category")].toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("General"));
    EXPECT_EQ(body[QStringLiteral("project")].toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("Zelmo 7"));
    // The names chosen in the form travel as numbers: "Bloquant" as 80 and the untouched "Normale"
    // as 30. A private ticket has view state 50.
    EXPECT_EQ(body[QStringLiteral("severity")].toObject()[QStringLiteral("id")].toInt(), 80);
    EXPECT_EQ(body[QStringLiteral("priority")].toObject()[QStringLiteral("id")].toInt(), 30);
    EXPECT_EQ(body[QStringLiteral("view_state")].toObject()[QStringLiteral("id")].toInt(), 50);
    const QJsonObject attached = body[QStringLiteral("files")].toArray()[0].toObject();
    // The attachment is named by the full path as it was entered.
    EXPECT_EQ(attached[QStringLiteral("name")].toString(), file);
    const QString content = attached[QStringLiteral("content")].toString();
    // 300 bytes give 400 base64 characters, that is five lines of 76 and a rest of 20. mid() takes
    // as many pieces as there are line breaks, so the shorter last piece is not measured.
    for (const QString &line :
         content.split(QStringLiteral("\r\n")).mid(0, content.count(QStringLiteral("\r\n"))))
        EXPECT_EQ(line.size(), 76);
    EXPECT_EQ(QByteArray::fromBase64(content.toLatin1().replace("\r\n", "")), bytes);
}

TEST_F(Tickets, RefusalsKeepTheContents)
{
    sqladmin::TFMantis window(nullptr, url(), QStringLiteral("wrong-token"), QStringLiteral("Zelmo 7"),
                              peer.options());
    // An empty subject sends nothing.
    window.ESujet()->setText(QStringLiteral("   "));
    window.BCreateClick();
    EXPECT_EQ(interaction.messages, QStringList{QStringLiteral("Le sujet ne peut pas être vide")});
    EXPECT_TRUE(peer.requests().empty());

    // An attached file that does not exist sends nothing either.
    interaction.messages.clear();
    // The subject is valid now, so only the attachment can hold the ticket back.
    window.ESujet()->setText(QStringLiteral("Crash"));
    window.EPieceJointe1()->setText(QStringLiteral("/no/such/file.log"));
    window.BCreateClick();
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(peer.requests().empty());

    // A refused token: the error, the window as it was, the button usable.
    interaction.messages.clear();
    // With the attachment cleared, the token is the only reason left for a refusal.
    window.EPieceJointe1()->clear();
    window.BCreateClick();
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].contains(QStringLiteral("401")))
        << interaction.messages[0].toStdString();
    // The message may name the server's status but must not repeat the token.
    EXPECT_FALSE(interaction.messages[0].contains(QStringLiteral("wrong-token")));
    EXPECT_EQ(window.ESujet()->text(), QStringLiteral("Crash"));
    EXPECT_TRUE(window.BCreate()->isEnabled());
    EXPECT_NE(window.result(), QDialog::Accepted);
    const std::vector<QJsonObject> requests = peer.requests();
    // One request in all, so neither of the two earlier clicks reached the server.
    ASSERT_EQ(requests.size(), 1u);
    const QJsonObject body = requests[0][QStringLiteral("body")].toObject();
    // An empty description takes the subject; public by default.
    EXPECT_EQ(body[QStringLiteral("description")].toString(), QStringLiteral("Crash\r\n"));
    EXPECT_EQ(body[QStringLiteral("view_state")].toObject()[QStringLiteral("id")].toInt(), 10);
    // Without an attachment the key is left out altogether.
    EXPECT_FALSE(body.contains(QStringLiteral("files")));

    // Plain http is refused before anything is sent.
    EXPECT_THROW(sqladmin::createTicket(QStringLiteral("http://127.0.0.1:1/api/rest/issues"),
                                        QStringLiteral("good-token"), "{}", peer.options()),
                 std::runtime_error);
}

} // namespace
} // namespace zelmo
