#include "appcore/db/SecretProtection.h"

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
