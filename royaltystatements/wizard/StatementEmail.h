#pragma once

#include "royaltystatements/wizard/StatementServices.h"

#include <QString>

#include <stdexcept>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::royaltystatements
{

// The payee of a statement e-mail, as the summary row holds it.
struct StatementEmailPayee {
    int idbeneficiaire = 0;
    QString nom;
    QString email;
    bool enanglais = false;
};

// The company settings a statement e-mail is written from (`societes`).
struct StatementEmailCompany {
    int smtpport = 0; // 0 when not set
    QString smtphost;
    QString smtpusername;
    // The stored, protected value: the mail queue turns it back when sending.
    QString smtppassword;
    QString smtpfromemailaddress;
    QString smtptemplatefr;
    QString smtptemplateen;
    QString smtpdebugemailaddress;
    QString smtpbccemailaddress;
    QString smtpattachmentfile;   // empty when not set
    QString smtpattachmentfileen; // empty when not set

    static StatementEmailCompany load(db::Connection &c, int idsociete);
};

class StatementEmailError : public std::runtime_error
{
public:
    explicit StatementEmailError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The recipient address: the company's test address unless the e-mails go
// to the real address and the payee has one.
QString statementEmailAddress(const StatementEmailCompany &company, const StatementEmailPayee &payee,
                              bool toTestAddress);

// The same for a summary row: its company's settings read from `societes`,
// the payee as the row holds it (name, e-mail, language).
int QueueStatementEmail(db::Connection &c, const StatementRow &row, const QString &subject,
                        const QString &pdfPath, bool toTestAddress);

// The `attributes` object of a statement e-mail, members in the order the
// mail queue and its editor show them.
QString statementEmailAttributes(const StatementEmailCompany &company, const StatementEmailPayee &payee,
                                 const QString &subject, bool toTestAddress);

// Queues the statement e-mail of one payee as one EMAIL row of `tasks`: the
// company's attachment (when set and present), then the statement PDF.
// Nothing is sent here. Throws StatementEmailError when the PDF cannot be
// read, DbError when the row cannot be written. Returns the new idtask.
int QueueStatementEmail(db::Connection &c, const StatementEmailCompany &company,
                        const StatementEmailPayee &payee, const QString &subject, const QString &pdfPath,
                        bool toTestAddress);

} // namespace zelmo::royaltystatements
