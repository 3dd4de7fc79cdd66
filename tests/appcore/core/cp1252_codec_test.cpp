#include "appcore/core/Cp1252Codec.h"

#include <gtest/gtest.h>

using namespace zelmo;

TEST(Cp1252Codec, DecodesEveryByte)
{
    const QByteArray bytes("caf\xe9 \x80 \x9c\x8c \x93q\x94 \x85 \xff", 17);
    EXPECT_EQ(Cp1252Codec::decode(bytes), QString::fromUtf16(u"café € œŒ “q” … ÿ"));
    // the five undefined bytes read as the control characters of the same value
    const QByteArray undefined("\x81\x8d\x8f\x90\x9d", 5);
    EXPECT_EQ(Cp1252Codec::decode(undefined), QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d"));

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString strict = Cp1252Codec::decodeStrict(all);
    ASSERT_EQ(strict.size(), 256);
    EXPECT_EQ(Cp1252Codec::encode(strict), all);
    EXPECT_TRUE(Cp1252Codec::canEncode(strict));
}

TEST(Cp1252Codec, CharactersOutsideTheCodePageAreCarriedUnchanged)
{
    const QString text = QString::fromUtf16(u"Łódź – 東京 €5 😀 ÆØÅ");
    EXPECT_FALSE(Cp1252Codec::canEncode(text));
    const QByteArray bytes = Cp1252Codec::encode(text);
    // what the code page holds is one byte each
    EXPECT_TRUE(bytes.contains("\xf3"));   // ó
    EXPECT_TRUE(bytes.contains(" \x96 ")); // en dash
    EXPECT_TRUE(bytes.contains("\x80"
                               "5"));
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_EQ(Cp1252Codec::decode(bytes), text);
}

TEST(Cp1252Codec, StrictReadingTakesEveryByteAlone)
{
    const QByteArray pair("\xc4\x85", 2);
    EXPECT_EQ(Cp1252Codec::decodeStrict(pair), QString::fromUtf16(u"Ä…"));
    EXPECT_EQ(Cp1252Codec::decode(pair), QString::fromUtf16(u"ą"));
    // UTF-8 for characters the code page holds is not taken as carried text
    const QByteArray mojibake("\xc3\xa9", 2);
    EXPECT_EQ(Cp1252Codec::decode(mojibake), QString::fromUtf16(u"Ã©"));
    // broken sequences read byte by byte
    const QByteArray broken("\xe6\x9d", 2);
    EXPECT_EQ(Cp1252Codec::decode(broken), QString::fromUtf16(u"æ\u009d"));
}
