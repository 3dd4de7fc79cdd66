#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelmo
{
namespace db
{
class Connection;
}

// Passwords the program keeps in the database (the companies' SMTP
// passwords, the task queue's override password): AES-256-GCM under the
// database's own key, which the set-up scripts create in the table
// `secretkey` that only the owner role can read, and which
// programsecretkey() (run as that role) hands to the program's users.
// Protected text starts with "dbenc1:".
class DatabaseSecrets
{
public:
    // Statements run on `connection` when the key is first needed.
    explicit DatabaseSecrets(db::Connection &connection);

    static bool isProtected(const QString &stored);

    // The protected form of `plain` ("" stays ""). Throws DbError when the
    // key cannot be read, std::runtime_error when encryption fails: a secret
    // is never stored in the clear instead.
    QString protect(const QString &plain);
    // The secret back; text stored in the clear comes back unchanged;
    // nullopt when it cannot be decrypted (another database's key, damaged
    // text, the key unreadable).
    std::optional<QString> reveal(const QString &stored);

private:
    std::optional<QByteArray> key();

    db::Connection &m_connection;
    QByteArray m_key;
};

} // namespace zelmo
