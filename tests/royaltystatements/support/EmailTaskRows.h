/*
 * Builds the attributes JSON of a statement e-mail and inserts it with its attachments as an EMAIL
 * row of the tasks table. A test changes the fields of an EmailRow and passes it to
 * insertEmailTask, which either takes the JSON from attributes() or accepts a text supplied by the
 * caller. File bytes travel as base64 text and are decoded by PostgreSQL, and the new idtask comes
 * back so that the test can follow its row.
 */
#pragma once

#include "appcore/core/TextRoutines.h"
#include "appcore/db/Connection.h"

#include <QByteArray>
#include <QString>

namespace zelmo::test
{

// The values of one statement e-mail row, written the way the statement
// wizard queues it: "smtp.port" a JSON number, every other member a string.
struct EmailRow {
    int port = 0;
    QString host = QStringLiteral("127.0.0.1");
    QString username = QStringLiteral("mailer");
    QString password = QStringLiteral("secret");
    QString from = QStringLiteral("Label Records <royalties@label.example>");
    QString subject = QStringLiteral("Relevé de redevances - 1er semestre 2023");
    QString message = QStringLiteral("Bonjour,\nVeuillez trouver ci-joint votre relevé.");
    QString to = QStringLiteral("Hélène Dupont <helene@artist.example>");
    QString bcc;        // member written only when not empty
    bool withTo = true; // false: the member is left out
    QString benefId = QStringLiteral("42");
    QByteArray attachment1;
    QString attachment1filename; // empty: both columns null
    QByteArray pdf = QByteArrayLiteral("%PDF-1.4\n%statement\n");
    // The full path with its backslashes is stored in attachment2filename as it stands; an empty
    // name is stored as null while the PDF bytes are still written.
    QString pdfFilename = QStringLiteral("C:\\Exports\\Relevé 2023.pdf");

    QString attributes() const
    {
        // The two-argument arg() fills both places in one pass, so a "%1" inside a value is not
        // replaced again. The value is escaped first, which keeps the line break of the message
        // from breaking the JSON.
        auto member = [](const char *name, const QString &value) {
            return QStringLiteral("\"%1\":\"%2\"").arg(QString::fromLatin1(name), EscapeJsonString(value));
        };
        // The port is inserted without quotes, which makes it the one JSON number of the object.
        QStringList m{QStringLiteral("\"smtp.port\":%1").arg(port),
                      member("smtp.host", host),
                      member("smtp.username", username),
                      member("smtp.password", password),
                      member("smtp.from", from),
                      member("smtp.subject", subject),
                      member("smtp.message", message)};
        if (withTo)
            m << member("smtp.to", to);
        if (!bcc.isEmpty())
            m << member("smtp.bcc", bcc);
        m << member("benef.id", benefId) << member("benef.english", QStringLiteral("False"));
        return QLatin1Char('{') + m.join(QLatin1Char(',')) + QLatin1Char('}');
    }
};

// Inserts an EMAIL row with `attributes` as given; returns its idtask.
inline int insertEmailTask(db::Connection &c, const EmailRow &row, const QString &attributes)
{
    // An absent attachment becomes a null Variant, and decode() of NULL is NULL, so the column
    // stays null rather than holding zero bytes.
    auto bytes = [](const QByteArray &b, bool present) {
        return present ? Variant(QString::fromLatin1(b.toBase64())) : Variant();
    };
    auto name = [](const QString &n) { return n.isEmpty() ? Variant() : Variant(n); };
    return c
        .selectValue(
            QStringLiteral("INSERT INTO tasks (tasktype, attributes, attachment1, attachment1filename, "
                           "attachment2, attachment2filename, attachment3, attachment3filename) "
                           "VALUES ('EMAIL', :attributes, decode(:a1, 'base64'), :n1, "
                           "decode(:a2, 'base64'), :n2, NULL, NULL) RETURNING idtask"),
            {{QStringLiteral("attributes"), attributes},
             {QStringLiteral("a1"), bytes(row.attachment1, !row.attachment1filename.isEmpty())},
             {QStringLiteral("n1"), name(row.attachment1filename)},
             {QStringLiteral("a2"), bytes(row.pdf, true)},
             {QStringLiteral("n2"), name(row.pdfFilename)}})
        .toInt();
}

// Shorthand for a row whose JSON matches its fields; the three-argument form lets a test store
// other attributes beside the same attachments.
inline int insertEmailTask(db::Connection &c, const EmailRow &row)
{
    return insertEmailTask(c, row, row.attributes());
}

} // namespace zelmo::test
