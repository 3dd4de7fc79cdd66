#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zelmo
{

// Reversible protection of a per-user secret kept in the settings file:
// AES-256-GCM with a random key stored in `keyFile` (created on first use,
// readable by the user only). Protected text starts with "enc1:".
QString protectSecret(const QString &plain, const QString &keyFile);
// The secret back; text without the prefix is returned unchanged (a value
// written in the clear by hand); nullopt when it cannot be decrypted.
std::optional<QString> unprotectSecret(const QString &stored, const QString &keyFile);

// The same protection with a 32-byte key held by the caller and its own
// prefix: `prefix` + Base64(IV, cipher text, tag). protectSecretWithKey gives
// "" when the key is not 32 bytes; unprotectSecretWithKey returns text
// without the prefix unchanged and nullopt when it cannot be decrypted.
QString protectSecretWithKey(const QString &plain, const QByteArray &key, const QString &prefix);
std::optional<QString> unprotectSecretWithKey(const QString &stored, const QByteArray &key,
                                              const QString &prefix);

} // namespace zelmo
