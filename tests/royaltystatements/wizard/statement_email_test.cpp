// Statement e-mail rows of the queue, read back with Python's json module.
#include "royaltystatements/wizard/StatementEmail.h"

#include "royaltystatements/mail/TaskQueue.h"

#include "tests/royaltystatements/StatementFixture.h"
#include "tests/support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelmo::royaltystatements;

namespace
{

// The members of a JSON object as "name=value" lines, in the file's order,
// as Python's json module reads them.
QStringList membersByPython(const QString &json)
{
    // The JSON travels through a file whose path is the script's only argument, which avoids
    // command-line quoting. The folder is deleted when this object goes out of scope, after Python
    // has finished.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("attributes.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(json.toUtf8());
    // Closing flushes the buffered bytes; without it Python could open an empty or cut-off file.
    f.close();
    QProcess py;
    // Strings are printed as they are and other values through repr, so the number 42 and the
    // string "42" both come out as 42. A test that cares about the JSON type has to look at the
    // raw text. Forcing UTF-8 on stdout keeps accents intact under other locales.
    py.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json,sys\n"
                        "sys.stdout.reconfigure(encoding='utf-8')\n"
                        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                        "for k,v in d.items(): print(k+'='+(repr(v) if not isinstance(v,str) else v))\n"),
         path});
    // A timeout after 30 seconds, a failed start or a script error gives a single line holding
    // stderr, so invalid JSON shows up in the failed comparisons instead of as an empty list.
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return {QStringLiteral("python failed: ") + QString::fromUtf8(py.readAllStandardError())};
    return QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The "=" is part of the prefix compared, so a name can't match a longer one that begins with it.
// "<absent>" keeps a member that is missing apart from one that is present but empty.
QString member(const QStringList &members, const QString &name)
{
    for (const QString &m : members)
        if (m.startsWith(name + QLatin1Char('=')))
            return m.mid(name.size() + 1);
    return QStringLiteral("<absent>");
}

// Holds a complete company and payee in memory, rebuilt for each test on top of the base fixture's
// database. A test changes the members it cares about, calls queue(), then reads the stored row
// back with column().
class StatementEmailTest : public zelmo::test::LabelUnTest
{
protected:
    void SetUp() override
    {
        LabelUnTest::SetUp();
        // A fatal assertion or a skip in the base SetUp only leaves that function, so it has to be
        // tested here before going on without a usable database.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath(QStringLiteral("Label Un - A [1].pdf"));
        writeFile(pdf, "%PDF-1.4 statement");
        writeFile(dir.filePath(QStringLiteral("conditions.pdf")), "french conditions");
        writeFile(dir.filePath(QStringLiteral("terms.pdf")), "english terms");
        company.smtpport = 587;
        company.smtphost = QStringLiteral("smtp.label.example");
        company.smtpusername = QStringLiteral("mailer");
        company.smtppassword = QStringLiteral("v1:protected-value");
        company.smtpfromemailaddress = QStringLiteral("Label Un <royalties@label.example>");
        company.smtptemplatefr = QStringLiteral("Bonjour");
        company.smtptemplateen = QStringLiteral("Hello");
        company.smtpdebugemailaddress = QStringLiteral(" test@label.example ");
        company.smtpbccemailaddress = QStringLiteral(" copie@label.example ");
        // The two files have different names and contents, so the stored attachment name shows
        // which language was chosen.
        company.smtpattachmentfile = dir.filePath(QStringLiteral("conditions.pdf"));
        company.smtpattachmentfileen = dir.filePath(QStringLiteral("terms.pdf"));
        payee.idbeneficiaire = 1;
        payee.nom = QStringLiteral("A");
        payee.email = QStringLiteral(" a@artist.example ");
    }
    // ASSERT_TRUE needs a void function, and its failure leaves only this helper, not the caller.
    // The file is closed by the destructor, so the bytes are on disk on return.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Passes the members as they stand at the time of the call, so change company, payee or pdf
    // first. The result is the idtask that column() expects.
    int queue(bool toTest)
    {
        return QueueStatementEmail(*conn, company, payee, QStringLiteral("Relevé - 1er trimestre"), pdf,
                                   toTest);
    }
    // The expression is pasted in as SQL, which lets callers ask for "attachment1 IS NULL" as well
    // as a plain column. It must not contain a place marker such as %1, since the second arg()
    // would fill that one instead of %2.
    QString column(int idtask, const QString &expr)
    {
        return value(QStringLiteral("SELECT %1 FROM tasks WHERE idtask = %2").arg(expr).arg(idtask));
    }

    // The files live as long as the fixture object, that is for one test.
    QTemporaryDir dir;
    QString pdf;
    StatementEmailCompany company;
    StatementEmailPayee payee;
};

} // namespace

TEST_F(StatementEmailTest, RecipientBccTemplateAndAttachmentFollowTheOptions)
{
    struct Case {
        const char *label;
        bool toTest;
        QString email;
        bool english;
        bool attachmentPresent;
        QString to;
        QString bcc;
        QString message;
        QString attachment1;
    };
    const QString testTo = QStringLiteral("A <test@label.example>");
    // The copy address depends on toTest alone: it is absent for test sends and present for real
    // ones. The third case shows the two rules apart: a payee whose address is only spaces falls
    // back to the test address, yet the message still carries the copy address.
    const Case cases[] = {
        {"test address by default", true, QStringLiteral("a@artist.example"), false, true, testTo,
         QStringLiteral("<absent>"), QStringLiteral("Bonjour"), QStringLiteral("conditions.pdf")},
        {"real address", false, QStringLiteral(" a@artist.example "), false, true,
         QStringLiteral("A <a@artist.example>"), QStringLiteral("copie@label.example"),
         QStringLiteral("Bonjour"), QStringLiteral("conditions.pdf")},
        {"real without e-mail", false, QStringLiteral("  "), false, true, testTo,
         QStringLiteral("copie@label.example"), QStringLiteral("Bonjour"), QStringLiteral("conditions.pdf")},
        {"English payee", true, QString(), true, true, testTo, QStringLiteral("<absent>"),
         QStringLiteral("Hello"), QStringLiteral("terms.pdf")},
        {"missing attachment file", true, QString(), false, false, testTo, QStringLiteral("<absent>"),
         QStringLiteral("Bonjour"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        payee.email = c.email;
        payee.enanglais = c.english;
        // Only the French path changes here. The English one stays as SetUp left it, so the
        // "English payee" case must pick terms.pdf although conditions.pdf exists too.
        company.smtpattachmentfile = c.attachmentPresent ? dir.filePath(QStringLiteral("conditions.pdf"))
                                                         : dir.filePath(QStringLiteral("gone.pdf"));
        // Each pass adds another task, so the checks below select by the returned id and not by
        // table content.
        const int id = queue(c.toTest);
        const QStringList m = membersByPython(column(id, QStringLiteral("attributes")));
        EXPECT_EQ(member(m, QStringLiteral("smtp.to")), c.to);
        EXPECT_EQ(member(m, QStringLiteral("smtp.bcc")), c.bcc);
        EXPECT_EQ(member(m, QStringLiteral("smtp.message")), c.message);
        EXPECT_EQ(member(m, QStringLiteral("benef.english")),
                  c.english ? QStringLiteral("True") : QStringLiteral("False"));
        EXPECT_EQ(column(id, QStringLiteral("tasktype")), QStringLiteral("EMAIL"));
        // coalesce turns NULL into a visible marker, so a missing file has to store NULL and not
        // an empty name.
        EXPECT_EQ(column(id, QStringLiteral("coalesce(attachment1filename, '<null>')")),
                  c.attachment1.isEmpty() ? QStringLiteral("<null>") : c.attachment1);
        EXPECT_EQ(column(id, QStringLiteral("attachment1 IS NULL")),
                  c.attachment1.isEmpty() ? QStringLiteral("True") : QStringLiteral("False"));
        // Decoding the stored bytes proves that the row holds the PDF's content and not just its
        // path. The statement stays in slot 2 even when slot 1 is empty.
        EXPECT_EQ(column(id, QStringLiteral("convert_from(attachment2, 'UTF8')")),
                  QStringLiteral("%PDF-1.4 statement"));
        EXPECT_EQ(column(id, QStringLiteral("attachment2filename")), QStringLiteral("Label Un - A [1].pdf"));
        EXPECT_EQ(column(id, QStringLiteral("(attachment3 IS NULL AND attachment3filename IS NULL)")),
                  QStringLiteral("True"));
    }
}

TEST_F(StatementEmailTest, MembersInOrderPasswordUnchangedAndQuotesEscaped)
{
    // A quote in the name would end the JSON string early if it were not escaped, and Python would
    // then refuse the whole object.
    payee.nom = QStringLiteral("A \"B\"");
    payee.idbeneficiaire = 42;
    const int id = queue(false);
    const QStringList m = membersByPython(column(id, QStringLiteral("attributes")));
    QStringList names;
    // Cuts at the first "=", so a value that itself contains "=" does not disturb the name.
    for (const QString &line : m)
        names << line.section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(
        names.join(QLatin1Char(',')),
        QStringLiteral("smtp.port,smtp.host,smtp.username,smtp.password,smtp.from,smtp.subject,smtp.message,"
                       "smtp.to,smtp.bcc,benef.id,benef.english"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.port")), QStringLiteral("587"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.password")), QStringLiteral("v1:protected-value"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.to")), QStringLiteral("A \"B\" <a@artist.example>"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.subject")), QStringLiteral("Relevé - 1er trimestre"));
    EXPECT_EQ(member(m, QStringLiteral("benef.id")), QStringLiteral("42"));
    // "benef.id" and "benef.english" are strings, "smtp.port" a number.
    const QString raw = column(id, QStringLiteral("attributes"));
    // Checked on the raw text because membersByPython prints a quoted 42 and a bare 42 alike.
    EXPECT_TRUE(raw.contains(QStringLiteral("\"benef.id\":\"42\""))) << raw.toStdString();
    EXPECT_TRUE(raw.startsWith(QStringLiteral("{\"smtp.port\":587,"))) << raw.toStdString();

    // A port of 0 must still be written as a number, not left out or turned into null.
    company.smtpport = 0;
    const int second = queue(true);
    EXPECT_TRUE(column(second, QStringLiteral("attributes")).startsWith(QStringLiteral("{\"smtp.port\":0,")));
}

TEST_F(StatementEmailTest, CompanyRowIsReadFromTheDatabase)
{
    conn->exec(
        QStringLiteral("UPDATE societes SET smtpport = NULL, smtphost = 'h', smtpdebugemailaddress = 'd@x',"
                       " smtppassword = 'v1:stored' WHERE idsociete = 1"));
    const StatementEmailCompany c = StatementEmailCompany::load(*conn, 1);
    // A NULL port is read as 0, the same value the previous test sees written to the queue as a
    // number.
    EXPECT_EQ(c.smtpport, 0);
    EXPECT_EQ(c.smtphost, QStringLiteral("h"));
    EXPECT_EQ(c.smtppassword, QStringLiteral("v1:stored"));
    EXPECT_TRUE(c.smtpattachmentfile.isEmpty());
    // An unknown id raises instead of returning an empty company that could be queued by mistake.
    EXPECT_THROW(StatementEmailCompany::load(*conn, 99), StatementEmailError);
}

TEST_F(StatementEmailTest, AnUnreadablePdfRaisesAndWritesNothing)
{
    // The folder exists but the file does not, so reading the statement itself is what fails. The
    // count below then shows that no half-filled task is left behind.
    pdf = dir.filePath(QStringLiteral("missing.pdf"));
    EXPECT_THROW(queue(true), StatementEmailError);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM tasks")), QStringLiteral("0"));
}

TEST_F(StatementEmailTest, ASummaryRowIsQueuedWithItsCompanySettings)
{
    conn->exec(
        QStringLiteral("UPDATE societes SET smtpport = 465, smtpdebugemailaddress = 'debug@label.example',"
                       " smtptemplatefr = 'Bonjour', smtpbccemailaddress = 'copie@label.example'"
                       " WHERE idsociete = 1"));
    // This overload finds the company through idsociete in the database. The company member filled
    // by SetUp plays no part, which is why port 465 is expected and not 587.
    StatementRow row;
    row.idsociete = 1;
    row.idbeneficiaire = 2;
    row.nom = QStringLiteral("B");
    row.email = QStringLiteral("b@artist.example");
    const int id = QueueStatementEmail(*conn, row, QStringLiteral("Relevé - T1"), pdf, false);
    const QStringList m = membersByPython(column(id, QStringLiteral("attributes")));
    EXPECT_EQ(member(m, QStringLiteral("smtp.port")), QStringLiteral("465"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.to")), QStringLiteral("B <b@artist.example>"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.bcc")), QStringLiteral("copie@label.example"));
    EXPECT_EQ(member(m, QStringLiteral("smtp.message")), QStringLiteral("Bonjour"));
    EXPECT_EQ(member(m, QStringLiteral("benef.id")), QStringLiteral("2"));
    // The company row has no attachment path set, so slot 1 stays NULL.
    EXPECT_EQ(column(id, QStringLiteral("attachment1 IS NULL")), QStringLiteral("True"));
}

TEST_F(StatementEmailTest, TheMailQueueReadsTheRowBackAndRevealsThePassword)
{
    payee.nom = QStringLiteral("A \"B\"");
    const int id = queue(false);
    // Captured by reference in the callback, so it is declared before the queue that keeps the
    // callback and outlives it.
    QString revealed;
    TaskQueue tasks(*conn, {}, [&](const QString &stored) -> std::optional<QString> {
        revealed = stored;
        return QStringLiteral("clear");
    });
    const PreparedEmail email = tasks.prepareEmail(id);
    ASSERT_TRUE(email.error.isEmpty()) << email.error.toStdString();
    // The callback must receive the stored text exactly as queued; what it returns, "clear",
    // becomes the password in the settings.
    EXPECT_EQ(revealed, QStringLiteral("v1:protected-value"));
    EXPECT_EQ(email.settings.password, QStringLiteral("clear"));
    EXPECT_EQ(email.settings.port, 587);
    EXPECT_EQ(email.settings.host, QStringLiteral("smtp.label.example"));
    EXPECT_EQ(email.message.to, QStringLiteral("A \"B\" <a@artist.example>"));
    EXPECT_EQ(email.message.bcc, QStringLiteral("copie@label.example"));
    EXPECT_EQ(email.message.subject, QStringLiteral("Relevé - 1er trimestre"));
    // The conditions file and the statement; the empty third slot must not count as an attachment.
    ASSERT_EQ(email.message.attachments.size(), 2u);
}
