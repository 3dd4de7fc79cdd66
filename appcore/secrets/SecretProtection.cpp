/*
 * Encrypts short texts with AES-256-GCM and turns them into prefixed Base64 strings, and back. The
 * file-key functions load the key through readKey and then hand over to the WithKey functions,
 * which do the actual cipher work for any caller holding a key. Encryption reports failure as an
 * empty string and decryption as nullopt, so callers must test the result before storing or using
 * it.
 */
#include "appcore/secrets/SecretProtection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <unistd.h>

#include <memory>

namespace zelmo
{

namespace
{

constexpr int KeySize = 32;
// 12 bytes is the default IV length of GCM in OpenSSL, so neither direction has to set it on the
// context.
constexpr int IvSize = 12;
constexpr int TagSize = 16;
const QString Prefix = QStringLiteral("enc1:");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<QByteArray> readKey(const QString &keyFile, bool create)
{
    QFile file(keyFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        // A file of any other length is refused and left in place, even with create set: a new key
        // is made only when the file cannot be opened.
        if (key.size() == KeySize)
            return key;
        return std::nullopt;
    }
    if (!create)
        return std::nullopt;
    QByteArray key(KeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeySize) != 1)
        return std::nullopt;
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    // The key is written whole to a file of its own (owner's rights only),
    // then linked under its name: link() never replaces an existing file, so
    // of two programs starting together one wins and the other reads the
    // winner's key instead of failing and losing what it was saving.
    QTemporaryFile temp(keyFile + QStringLiteral(".XXXXXX"));
    if (!temp.open() || temp.write(key) != KeySize || !temp.flush())
        return std::nullopt;
    // The temporary file lies beside keyFile because a hard link cannot cross file systems. Its
    // own name goes away with the QTemporaryFile object, while the data stay reachable as keyFile.
    // On EEXIST the winner's key is read with create off, so the recursion ends after one step.
    if (::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(keyFile).constData()) != 0)
        return errno == EEXIST ? readKey(keyFile, false) : std::nullopt;
    return key;
}

} // namespace

QString protectSecret(const QString &plain, const QString &keyFile)
{
    const auto key = readKey(keyFile, true);
    if (!key)
        return QString(); // better nothing than the secret in the clear
    return protectSecretWithKey(plain, *key, Prefix);
}

std::optional<QString> unprotectSecret(const QString &stored, const QString &keyFile)
{
    if (!stored.startsWith(Prefix))
        return stored;
    // No key is created here, since a fresh one could not decrypt text that already exists.
    const auto key = readKey(keyFile, false);
    if (!key)
        return std::nullopt;
    return unprotectSecretWithKey(stored, *key, Prefix);
}

QString protectSecretWithKey(const QString &plain, const QByteArray &keyBytes, const QString &prefix)
{
    // OpenSSL gets only a pointer and reads 32 bytes from it, so a shorter array would be read
    // past its end.
    if (keyBytes.size() != KeySize)
        return QString();
    QByteArray iv(IvSize, '\0');
    // Never encrypt under a nonce that is not random (all zeros on failure).
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), IvSize) != 1)
        return QString();
    const QByteArray in = plain.toUtf8();
    QByteArray out(in.size() + 16, '\0');
    QByteArray tag(TagSize, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(keyBytes.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                          reinterpret_cast<const unsigned char *>(in.constData()),
                          static_cast<int>(in.size())) != 1)
        return QString();
    total = len;
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + total, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag.data()) != 1)
        return QString();
    total += len;
    out.truncate(total);
    // The IV and tag travel with the cipher text, because decryption needs both. GCM adds no
    // padding: 5 bytes of UTF-8 give 12 + 5 + 16 = 33 bytes, or 44 Base64 characters after the
    // prefix.
    return prefix + QString::fromLatin1((iv + out + tag).toBase64());
}

std::optional<QString> unprotectSecretWithKey(const QString &stored, const QByteArray &keyBytes,
                                              const QString &prefix)
{
    if (!stored.startsWith(prefix))
        return stored;
    if (keyBytes.size() != KeySize)
        return std::nullopt;
    const QByteArray blob = QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1());
    // The shortest valid blob is 28 bytes, the encrypted form of an empty text.
    if (blob.size() < IvSize + TagSize)
        return std::nullopt;
    const QByteArray iv = blob.left(IvSize);
    QByteArray tag = blob.right(TagSize);
    const QByteArray in = blob.mid(IvSize, blob.size() - IvSize - TagSize);
    QByteArray out(in.size() + 16, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(keyBytes.constData()),
                           reinterpret_cast<const unsigned char *>(iv.constData())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                          reinterpret_cast<const unsigned char *>(in.constData()),
                          static_cast<int>(in.size())) != 1)
        return std::nullopt;
    int total = len;
    // The tag must be set before the final call, which compares it with the one computed from the
    // data. Until that succeeds the bytes in out are unverified, so a wrong key or altered text
    // yields nullopt and no partial text.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + total, &len) != 1)
        return std::nullopt;
    total += len;
    out.truncate(total);
    return QString::fromUtf8(out);
}

} // namespace zelmo
