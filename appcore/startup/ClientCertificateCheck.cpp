/*
 * Checks certificate and key files with OpenSSL and reports only true or false. Each file is read
 * through Qt into a memory BIO, parsed as PEM and held by smart pointers with OpenSSL's own free
 * functions. Both public functions end by emptying OpenSSL's error queue.
 */
#include "appcore/startup/ClientCertificateCheck.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace zelmo
{

namespace
{

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};

std::unique_ptr<BIO, BioFree> openFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = f.readAll();
    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio)
        return nullptr;
    // The memory BIO takes its own copy, so the byte array may go when this function returns.
    BIO_write(bio, data.constData(), int(data.size()));
    return std::unique_ptr<BIO, BioFree>(bio);
}

std::unique_ptr<X509, X509Free> readCertificate(const QString &file)
{
    auto bio = openFile(file);
    if (!bio)
        return nullptr;
    return std::unique_ptr<X509, X509Free>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// Hands OpenSSL the pass phrase; an empty one makes an encrypted key fail
// instead of prompting on the terminal.
int passPhraseCallback(char *buf, int size, int, void *userdata)
{
    const QByteArray *phrase = static_cast<const QByteArray *>(userdata);
    // A phrase longer than OpenSSL's buffer is refused rather than cut short. The size is counted
    // in UTF-8 bytes.
    if (phrase->isEmpty() || phrase->size() > size)
        return -1;
    std::memcpy(buf, phrase->constData(), size_t(phrase->size()));
    return int(phrase->size());
}

} // namespace

bool isReadableCertificate(const QString &file)
{
    const bool ok = readCertificate(file) != nullptr;
    // The queue belongs to the thread; entries left here could be taken for errors of a later
    // OpenSSL call.
    ERR_clear_error();
    return ok;
}

bool importClientCertificate(const QString &certificateFile, const QString &keyFile,
                             const QString &passPhrase)
{
    auto certificate = readCertificate(certificateFile);
    auto bio = openFile(keyFile);
    bool ok = false;
    if (certificate && bio) {
        QByteArray phrase = passPhrase.toUtf8();
        std::unique_ptr<EVP_PKEY, PkeyFree> key(
            PEM_read_bio_PrivateKey(bio.get(), nullptr, passPhraseCallback, &phrase));
        // The key is null when it cannot be parsed or decrypted; otherwise its public part must
        // match the certificate's.
        ok = key && X509_check_private_key(certificate.get(), key.get()) == 1;
        // Overwrites the UTF-8 copy as soon as the key has been read.
        phrase.fill('\0');
    }
    ERR_clear_error();
    return ok;
}

} // namespace zelmo
