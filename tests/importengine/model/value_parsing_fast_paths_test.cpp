#include "importengine/model/EImporterException.h"
#include "importengine/model/ValueParsing.h"
#include "importengine/model/ValueParsingFastPaths.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>
#include <cstring>

using namespace zelmo;
using namespace zelmo::importengine;

namespace
{

// The general decimal reader, as ParseFloatValue reads any text.
bool generalDecimal(const QString &text, double *out)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whatever path ParseFloatValue takes, it gives what the general reader gives,
// to the bit (signed zero included); the fast path accepts only what the
// general reader accepts.
void expectSameAsGeneral(const QString &text)
{
    double general = 0;
    const bool generalOk = generalDecimal(text, &general);
    double fast = 0;
    if (ReadPlainDecimal(text, &fast)) {
        EXPECT_TRUE(generalOk) << qPrintable(text);
        EXPECT_TRUE(sameBits(fast, general))
            << qPrintable(text) << " fast " << fast << " general " << general;
    }
    const Variant v = ParseFloatValue(text);
    ASSERT_EQ(v.isNull(), !generalOk) << qPrintable(text);
    if (generalOk) {
        EXPECT_TRUE(sameBits(v.toDouble(), general)) << qPrintable(text);
    }
}

} // namespace

TEST(ValueParsingFastPaths, PlainDecimalsGiveTheGeneralReadersBits)
{
    const char *cases[] = {
        // the statement's forms
        "0,13048194",
        "1,36845624",
        "0",
        "157",
        "-3",
        "-0,01342130",
        "100",
        "0,00000001",
        // signs and zeros
        "-0",
        "+0",
        "-0,0",
        "+12,5",
        "0000000000000000012,5",
        "00,000",
        "--1",
        "+-1",
        "-",
        "+",
        // separators
        "12.",
        "12,",
        ".5",
        ",5",
        "1,2,3",
        "1.2.3",
        "1.234,56",
        "1,234.56",
        ",",
        ".",
        // where the exact path stops: 2^53 and its neighbours, 19 and 20 digits
        "9007199254740992",
        "9007199254740993",
        "9007199254740991",
        "900719925474099,3",
        "1234567890123456789",
        "12345678901234567890",
        "0,1234567890123456789",
        "0,12345678901234567890",
        "9999999999999999999",
        "99999999999999999,99",
        "0,30000000000000004",
        "0,3",
        "0,1",
        "0,7",
        "2,675",
        "1,005",
        "4,35",
        "0,000000000000000001",
        "1e5",
        "1E-3",
        "1,5e2",
        // anything else
        " 1,5",
        "1,5 ",
        "1 000",
        "١٢",
        "１２",
        "0x1F",
        "inf",
        "nan",
        "null",
        "",
        "abc",
        "12abc",
        "1,5€",
    };
    for (const char *c : cases)
        expectSameAsGeneral(QString::fromUtf8(c));
    // The statement's amounts take the exact path; exponents, blanks and
    // values past 2^53 are left to the general reader.
    double v = 0;
    for (const char *c : {"0,13048194", "-3", "+12,5", "1234567890123,456"})
        EXPECT_TRUE(ReadPlainDecimal(QString::fromUtf8(c), &v)) << c;
    for (const char *c : {"1e5", " 1,5", "12.", ".5", "9007199254740993", "12345678901234567890"})
        EXPECT_FALSE(ReadPlainDecimal(QString::fromUtf8(c), &v)) << c;
}

TEST(ValueParsingFastPaths, GeneratedDecimalsOfEveryLengthGiveTheGeneralReadersBits)
{
    QRandomGenerator random(20240605);
    for (int i = 0; i < 100000; ++i) {
        const int integerDigits = 1 + static_cast<int>(random.bounded(12));
        const int fractionDigits = static_cast<int>(random.bounded(12));
        QString text;
        if (random.bounded(4) == 0)
            text += QLatin1Char('-');
        for (int d = 0; d < integerDigits; ++d)
            text += QChar(u'0' + random.bounded(10));
        if (fractionDigits > 0) {
            text += random.bounded(2) ? QLatin1Char(',') : QLatin1Char('.');
            for (int d = 0; d < fractionDigits; ++d)
                text += QChar(u'0' + random.bounded(10));
        }
        expectSameAsGeneral(text);
        if (HasFailure())
            return;
    }
}

TEST(ValueParsingFastPaths, DatePartsReadInPlaceOrByTheLenientReader)
{
    struct Case {
        const char *text;
        const char *same; // the same date in another form, or null when the text raises
    } cases[] = {
        {"20250105", "2025-01-05"},
        {"05/01/2025", "2025-01-05"},
        {"2024-02-29", "29/02/2024"},
        // parts that are not plain digits go through the lenient reader
        {"2025-+1-05", "2025-01-05"},
        {"2025- 1-05", "2025-01-05"},
        {"20x1-01-05", nullptr},
        {"2025-01-٠٥", nullptr},
        {"2023-02-29", nullptr},
        {"2025-00-10", nullptr},
        {"00/01/2025", nullptr},
    };
    double days = 0;
    for (const char *t : {"20250105", "05/01/2025", "2024-02-29"})
        EXPECT_TRUE(ReadPlainDate(QString::fromUtf8(t), &days)) << t;
    // Parts that are no plain digits, and days that do not exist, are left to the general reader.
    for (const char *t : {"2025-+1-05", "2025- 1-05", "2023-02-29", "19990503", " 2025-01-05", "2025-01-٠٥"})
        EXPECT_FALSE(ReadPlainDate(QString::fromUtf8(t), &days)) << t;
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (!c.same) {
            EXPECT_THROW(ParseDateValue(text), EConvertError) << c.text;
            continue;
        }
        const Variant v = ParseDateValue(text);
        EXPECT_EQ(v.type(), Variant::Type::Date) << c.text;
        EXPECT_EQ(v.toDateTime(), ParseDateValue(QString::fromUtf8(c.same)).toDateTime()) << c.text;
    }
}

TEST(ValueParsingFastPaths, NullInAnyAsciiCaseOnly)
{
    for (const char *t : {"null", "NULL", "nUlL"})
        EXPECT_TRUE(IsNullText(QString::fromUtf8(t))) << t;
    for (const char *t : {"nul", "nulll", " null", "nuļl", "", "n\u0130ll"})
        EXPECT_FALSE(IsNullText(QString::fromUtf8(t))) << t;
}
