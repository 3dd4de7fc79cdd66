/*
 * Builds the JSON attributes of a statement e-mail and stores them, with up to two files, as one
 * row of `tasks`. The company's settings are loaded first; the payee then decides the language,
 * the recipient and which company file goes along. Both files are read into memory before the
 * insert. The overload that takes a summary row loads the settings itself and hands over to the
 * other. `toTestAddress` redirects the recipient and drops the blind copy.
 */
#include "royaltystatements/wizard/StatementEmail.h"

#include "appcore/db/Connection.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace zelmo::royaltystatements
{

namespace
{

// nlohmann::json takes its strings as UTF-8, and dump() throws on invalid bytes, so the QString
// values pass through here first.
std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

struct Attachment {
    QByteArray bytes;
    QString fileName;
    // This flag, not the size of `bytes`, decides between a value and null, so an empty file still
    // counts as an attachment.
    bool present = false;
};

// The bytes travel as base64 text, which the insert turns back with decode(). For an absent
// attachment the null passes through decode() and the column stays NULL.
Variant base64(const Attachment &a)
{
    return a.present ? Variant(QString::fromLatin1(a.bytes.toBase64())) : Variant::null();
}

Variant fileName(const Attachment &a)
{
    return a.present ? Variant(a.fileName) : Variant::null();
}

} // namespace

StatementEmailCompany StatementEmailCompany::load(db::Connection &c, int idsociete)
{
    const db::ResultSet rs = c.exec(
        QStringLiteral("SELECT smtpport, smtphost, smtpusername, smtppassword, smtpfromemailaddress,"
                       " smtptemplatefr, smtptemplateen, smtpdebugemailaddress, smtpbccemailaddress,"
                       " smtpattachmentfile, smtpattachmentfileen FROM societes WHERE idsociete = :id"),
        {{QStringLiteral("id"), idsociete}});
    // An unknown company stops here, so no e-mail is queued with blank settings.
    if (rs.rowCount() == 0)
        throw StatementEmailError(QStringLiteral("Société %1 introuvable").arg(idsociete));
    StatementEmailCompany s;
    // One row: each column is looked up by its name once.
    const auto text = [&rs](const char *column) { return rs.value(0, QLatin1String(column)).toString(); };
    s.smtpport = rs.value(0, QStringLiteral("smtpport")).toInt();
    s.smtphost = text("smtphost");
    s.smtpusername = text("smtpusername");
    s.smtppassword = text("smtppassword");
    s.smtpfromemailaddress = text("smtpfromemailaddress");
    s.smtptemplatefr = text("smtptemplatefr");
    s.smtptemplateen = text("smtptemplateen");
    s.smtpdebugemailaddress = text("smtpdebugemailaddress");
    s.smtpbccemailaddress = text("smtpbccemailaddress");
    s.smtpattachmentfile = text("smtpattachmentfile");
    s.smtpattachmentfileen = text("smtpattachmentfileen");
    return s;
}

QString statementEmailAddress(const StatementEmailCompany &company, const StatementEmailPayee &payee,
                              bool toTestAddress)
{
    // An address made only of spaces counts as none, so that payee's e-mail goes to the test
    // address even when `toTestAddress` is false.
    const QString own = payee.email.trimmed();
    if (toTestAddress || own.isEmpty())
        return company.smtpdebugemailaddress.trimmed();
    return own;
}

QString statementEmailAttributes(const StatementEmailCompany &company, const StatementEmailPayee &payee,
                                 const QString &subject, bool toTestAddress)
{
    // The ordered variant keeps members in the order they are assigned, where plain nlohmann::json
    // would sort them by key. Moving an assignment below therefore moves the member in the stored
    // text.
    nlohmann::ordered_json a = nlohmann::ordered_json::object();
    a["smtp.port"] = company.smtpport;
    a["smtp.host"] = utf8(company.smtphost);
    a["smtp.username"] = utf8(company.smtpusername);
    a["smtp.password"] = utf8(company.smtppassword);
    a["smtp.from"] = utf8(company.smtpfromemailaddress);
    a["smtp.subject"] = utf8(subject);
    a["smtp.message"] = utf8(payee.enanglais ? company.smtptemplateen : company.smtptemplatefr);
    a["smtp.to"] = utf8(payee.nom + QStringLiteral(" <") +
                        statementEmailAddress(company, payee, toTestAddress) + QLatin1Char('>'));
    const QString bcc = company.smtpbccemailaddress.trimmed();
    // Without a blind copy the member is absent altogether, not present with an empty text.
    if (!toTestAddress && !bcc.isEmpty())
        a["smtp.bcc"] = utf8(bcc);
    // The id and the language flag are stored as JSON strings, "True" or "False" with a capital,
    // whereas the port above is a JSON number.
    a["benef.id"] = std::to_string(payee.idbeneficiaire);
    a["benef.english"] = payee.enanglais ? "True" : "False";
    return QString::fromStdString(a.dump());
}

int QueueStatementEmail(db::Connection &c, const StatementEmailCompany &company,
                        const StatementEmailPayee &payee, const QString &subject, const QString &pdfPath,
                        bool toTestAddress)
{
    const QString attributes = statementEmailAttributes(company, payee, subject, toTestAddress);

    Attachment companyFile;
    const QString setting = payee.enanglais ? company.smtpattachmentfileen : company.smtpattachmentfile;
    // isFile() is false for a missing path and for a folder alike. Neither stops the e-mail, which
    // then goes with the PDF alone.
    if (!setting.isEmpty() && QFileInfo(setting).isFile()) {
        QFile f(setting);
        // A company file that cannot be read is left out like a missing one.
        if (f.open(QIODevice::ReadOnly)) {
            companyFile.bytes = f.readAll();
            companyFile.fileName = QFileInfo(setting).fileName();
            companyFile.present = true;
        }
    }

    Attachment pdf;
    QFile f(pdfPath);
    // The statement itself is required: a failure here throws before the insert, so no row is left
    // without its PDF.
    if (!f.open(QIODevice::ReadOnly))
        throw StatementEmailError(
            QStringLiteral("Impossible de lire le fichier PDF « %1 » : %2").arg(pdfPath, f.errorString()));
    pdf.bytes = f.readAll();
    pdf.fileName = QFileInfo(pdfPath).fileName();
    pdf.present = true;

    // The slots are fixed: the PDF is second even when there is no company file, and the first
    // pair is then NULL. RETURNING makes the insert yield a value, which is why it goes through
    // selectValue().
    return c
        .selectValue(
            QStringLiteral("INSERT INTO tasks (tasktype, attributes, attachment1, attachment1filename,"
                           " attachment2, attachment2filename, attachment3, attachment3filename)"
                           " VALUES ('EMAIL', :attributes, decode(:a1, 'base64'), :n1,"
                           " decode(:a2, 'base64'), :n2, NULL, NULL) RETURNING idtask"),
            {{QStringLiteral("attributes"), attributes},
             {QStringLiteral("a1"), base64(companyFile)},
             {QStringLiteral("n1"), fileName(companyFile)},
             {QStringLiteral("a2"), base64(pdf)},
             {QStringLiteral("n2"), fileName(pdf)}})
        .toInt();
}

int QueueStatementEmail(db::Connection &c, const StatementRow &row, const QString &subject,
                        const QString &pdfPath, bool toTestAddress)
{
    // The values fill the struct by position, so they must follow the order of its fields;
    // swapping `nom` and `email`, both QString, would still compile.
    const StatementEmailPayee payee{row.idbeneficiaire, row.nom, row.email, row.enanglais};
    // The settings are read again on each call. A caller with many payees of one company can load
    // them once and use the other overload.
    return QueueStatementEmail(c, StatementEmailCompany::load(c, row.idsociete), payee, subject, pdfPath,
                               toTestAddress);
}

} // namespace zelmo::royaltystatements
