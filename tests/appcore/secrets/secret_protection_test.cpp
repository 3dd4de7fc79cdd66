#include "appcore/secrets/SecretProtection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zelmo;

// Programs started together each save a secret before any key exists: every
// one of them must be able to read its secret back with the one key that
// stays, none may end up with nothing saved.
TEST(SecretProtection, ConcurrentFirstUsesShareOneKey)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("sub/secret.key"));
    constexpr int Writers = 8;
    std::vector<QString> stored(Writers);
    std::vector<std::thread> threads;
    for (int i = 0; i < Writers; ++i)
        threads.emplace_back(
            [&, i] { stored[i] = protectSecret(QStringLiteral("token-%1").arg(i), keyFile); });
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < Writers; ++i) {
        ASSERT_TRUE(stored[i].startsWith(QStringLiteral("enc1:"))) << i;
        const auto back = unprotectSecret(stored[i], keyFile);
        ASSERT_TRUE(back.has_value()) << i;
        EXPECT_EQ(*back, QStringLiteral("token-%1").arg(i));
    }
    // Only the key remains in the folder: no half-written temporary files.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files),
              QStringList{QStringLiteral("secret.key")});
}

// The random generator fails once the key exists: nothing is written rather
// than a secret under an all-zero nonce.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rand.h>

namespace
{

int failingBytes(unsigned char *, int)
{
    return 0;
}
int failingStatus()
{
    return 0;
}

} // namespace

TEST(SecretProtection, AFailedRandomNonceSavesNothing)
{
    QTemporaryDir dir;
    const QString keyFile = dir.filePath(QStringLiteral("secret.key"));
    ASSERT_TRUE(protectSecret(QStringLiteral("first"), keyFile).startsWith(QStringLiteral("enc1:")));
    RAND_METHOD failing{};
    failing.bytes = failingBytes;
    failing.status = failingStatus;
    const RAND_METHOD *previous = RAND_get_rand_method();
    RAND_set_rand_method(&failing);
    const QString stored = protectSecret(QStringLiteral("second"), keyFile);
    RAND_set_rand_method(previous);
    EXPECT_EQ(stored, QString());
}
