#include "salesimports/catalogue/KeyStore.h"
#include "tests/support/QStringPrinter.h"

#include <QString>

#include <gtest/gtest.h>

using zelmo::salesimports::KeyStore;

// Keys stay valid and unchanged while the store grows past its blocks, and
// UTF-8 outside ASCII is decoded.
TEST(KeyStore, KeysOutliveNewBlocksAndUtf8IsDecoded)
{
    KeyStore store;
    std::vector<QStringView> keys;
    for (int i = 0; i < 20000; ++i)
        keys.push_back(store.addUtf8(QByteArray("376000000") + QByteArray::number(i) + "+FRQEL"));
    const QStringView accented = store.addUtf8(QByteArrayView("\xC3\xA9t\xC3\xA9"));
    const QStringView empty = store.add(QString());
    const QStringView copied = store.add(QStringLiteral("REF 12"));
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(keys[size_t(i)].toString(), QStringLiteral("376000000%1+FRQEL").arg(i));
    EXPECT_EQ(accented.toString(), QStringLiteral("été"));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(copied.toString(), QStringLiteral("REF 12"));
}
