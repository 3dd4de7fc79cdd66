#include "importengine/model/ValueParsingFastPaths.h"

#include "appcore/core/DateTimeValue.h"

#include <QDate>

#include <cstdint>

namespace zelmo::importengine
{

namespace
{

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Adds the run of digits from `i` to the mantissa; false past 19 digits in all,
// where the mantissa could overflow.
bool addDigits(const char16_t *p, qsizetype n, qsizetype &i, std::uint64_t &mantissa, int &digits)
{
    for (; i < n && isAsciiDigit(p[i]); ++i) {
        if (++digits > 19)
            return false;
        mantissa = mantissa * 10 + (p[i] - u'0');
    }
    return true;
}

bool readAsciiDigits(QStringView text, qsizetype from, qsizetype count, int *out)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (!isAsciiDigit(c))
            return false;
        value = value * 10 + (c - u'0');
    }
    *out = value;
    return true;
}

} // namespace

bool ReadPlainDecimal(QStringView text, double *out)
{
    // Every power of ten up to 1e22 is exact in a double, and so is every
    // integer up to 2^53: one division of two exact values is then rounded
    // once, to the nearest, which is the correctly rounded decimal value the
    // general reader gives too.
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t exactLimit = std::uint64_t(1) << 53;
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (p[i] == u'-' || p[i] == u'+')) {
        negative = p[i] == u'-';
        ++i;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;
    const qsizetype integerStart = i;
    if (!addDigits(p, n, i, mantissa, digits) || i == integerStart)
        return false;
    int fractionDigits = 0;
    if (i < n && (p[i] == u',' || p[i] == u'.')) {
        ++i;
        const qsizetype fractionStart = i;
        if (!addDigits(p, n, i, mantissa, digits))
            return false;
        fractionDigits = static_cast<int>(i - fractionStart);
        if (fractionDigits == 0)
            return false;
    }
    if (i != n || mantissa > exactLimit)
        return false;
    const double magnitude = static_cast<double>(mantissa) / powersOfTen[fractionDigits];
    *out = negative ? -magnitude : magnitude;
    return true;
}

bool ReadPlainDate(QStringView text, double *days)
{
    qsizetype year = 0, month = 0, day = 0;
    if (text.size() == 8 && text.startsWith(u"20")) {
        month = 4;
        day = 6;
    } else if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        month = 5;
        day = 8;
    } else if (text.size() == 10 && text[2] == u'/' && text[5] == u'/') {
        year = 6;
        month = 3;
    } else {
        return false;
    }
    int y = 0, m = 0, d = 0;
    if (!readAsciiDigits(text, year, 4, &y) || !readAsciiDigits(text, month, 2, &m) ||
        !readAsciiDigits(text, day, 2, &d))
        return false;
    qint64 serial = 0;
    if (!datetime::daysFromCivil(y, m, d, &serial))
        return false;
    *days = static_cast<double>(serial);
    return true;
}

} // namespace zelmo::importengine
