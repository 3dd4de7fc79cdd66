/*
 * Encrypts and decrypts secrets under a 32-byte key fetched from the database, using the shared
 * AES-GCM helpers with a prefix of its own. Both directions get the key from key(), which keeps
 * the fetched copy for later calls. They report failure differently: protect throws, while reveal
 * answers nullopt.
 */
#include "appcore/secrets/DatabaseSecrets.h"

#include "appcore/db/Connection.h"
#include "appcore/secrets/SecretProtection.h"

#include <stdexcept>

namespace zelmo
{

namespace
{

const QString Prefix = QStringLiteral("dbenc1:");

} // namespace

DatabaseSecrets::DatabaseSecrets(db::Connection &connection) : m_connection(connection)
{
}

bool DatabaseSecrets::isProtected(const QString &stored)
{
    return stored.startsWith(Prefix);
}

std::optional<QByteArray> DatabaseSecrets::key()
{
    if (m_key.isEmpty()) {
        // Read as Base64: the key never passes through the text form of bytea.
        const QString text =
            m_connection.selectValue(QStringLiteral("SELECT encode(programsecretkey(), 'base64')"))
                .toString();
        m_key = QByteArray::fromBase64(text.toLatin1());
    }
    // A non-empty key of the wrong size stays in m_key, so later calls fail without a query; an
    // empty one is fetched again.
    if (m_key.size() != 32)
        return std::nullopt;
    return m_key;
}

QString DatabaseSecrets::protect(const QString &plain)
{
    if (plain.isEmpty())
        return plain;
    const std::optional<QByteArray> k = key();
    const QString out = k ? protectSecretWithKey(plain, *k, Prefix) : QString();
    // A missing key and a failed encryption both arrive here as an empty string.
    if (out.isEmpty())
        throw std::runtime_error("La clé de protection des mots de passe de la base est introuvable");
    return out;
}

std::optional<QString> DatabaseSecrets::reveal(const QString &stored)
{
    if (!isProtected(stored))
        return stored;
    try {
        const std::optional<QByteArray> k = key();
        if (!k)
            return std::nullopt;
        return unprotectSecretWithKey(stored, *k, Prefix);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace zelmo
