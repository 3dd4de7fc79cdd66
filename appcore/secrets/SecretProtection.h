#pragma once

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

} // namespace zelmo
