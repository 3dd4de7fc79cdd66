/*
 * Turns text into typed values, for import definitions and for the lines of a file. The float and
 * date parsers try the narrow fast reader first, then the "null" test, then the general reader.
 * TypedValueFromText and ReadLineValue both choose a parser by field type but differ on failure:
 * the first lets EConvertError through, the second turns it into Null and a reason for the caller.
 */
#include "importengine/model/ValueParsing.h"

#include "appcore/core/DateTimeValue.h"
#include "appcore/core/NumberText.h"
#include "importengine/model/EImporterException.h"
#include "importengine/model/ValueParsingFastPaths.h"

#include <QDate>

#include <cmath>

namespace zelmo::importengine
{

namespace
{

// Base 10 is explicit, so "010" is ten and "0x10" is refused. A number outside the range of int
// fails as well, and `out` is then left as it was.
bool readInteger(const QString &text, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

// `text` serves the message only. The 30th of February or a month 0 is invalid and raises.
Variant dateFromParts(int year, int month, int day, const QString &text)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' n'est pas une date correcte").arg(text));
    return Variant::fromDate(datetime::fromDate(d));
}

} // namespace

bool IsNullText(const QString &text)
{
    // Compared in place: every typed read of every field asks.
    if (text.size() != 4)
        return false;
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t c = text.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != u"null"[i])
            return false;
    }
    return true;
}

// "null" raises here like any other non-number; callers that accept it must test for it first.
int IntegerFromText(const QString &text)
{
    int v = 0;
    if (!readInteger(text, &v))
        throw EConvertError(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(text));
    return v;
}

Variant ParseFloatValue(const QString &text)
{
    // "12,5" is read here as 125 divided by 10. "null" holds no digit, so trying this before the
    // null test cannot hide it.
    double plain = 0;
    if (ReadPlainDecimal(text, &plain))
        return Variant(plain);
    if (IsNullText(text))
        return Variant::null();
    const std::optional<double> v = numbertext::toDouble(text);
    return v ? Variant(*v) : Variant::null();
}

Variant ParseIntegerValue(const QString &text)
{
    if (IsNullText(text))
        return Variant::null();
    int v = 0;
    // "12a" and "3000000000", which is too large for int, both give Null without raising.
    if (!readInteger(text, &v))
        return Variant::null();
    return Variant(v);
}

Variant ParseBooleanValue(const QString &text)
{
    if (IsNullText(text))
        return Variant::null();
    // The null test above saw the untrimmed text, so " null " ends up here and gives False. So
    // does every text outside the list, the empty one included.
    const QString t = text.toLower().trimmed();
    static const QStringList yes = {QStringLiteral("x"),    QStringLiteral("y"),   QStringLiteral("o"),
                                    QStringLiteral("true"), QStringLiteral("mfe"), QStringLiteral("yes"),
                                    QStringLiteral("1")};
    return Variant(yes.contains(t));
}

Variant ParseDateValue(const QString &text)
{
    // A false answer may also mean a day that does not exist; the general forms below then raise
    // for it.
    double days = 0;
    if (ReadPlainDate(text, &days))
        return Variant::fromDate(days);
    if (IsNullText(text))
        return Variant::null();
    if (text.size() == 8 && text.startsWith(QLatin1String("20"))) {
        // StrToIntOrZero gives 0 for a part that is no number, which makes the date invalid:
        // "2024ab01" has month 0 and raises instead of giving Null.
        return dateFromParts(StrToIntOrZero(text.mid(0, 4)), StrToIntOrZero(text.mid(4, 2)),
                             StrToIntOrZero(text.mid(6, 2)), text);
    }
    if (text.size() == 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        return dateFromParts(StrToIntOrZero(text.mid(0, 4)), StrToIntOrZero(text.mid(5, 2)),
                             StrToIntOrZero(text.mid(8, 2)), text);
    }
    if (text.size() == 10 && text.at(2) == QLatin1Char('/') && text.at(5) == QLatin1Char('/')) {
        return dateFromParts(StrToIntOrZero(text.mid(6, 4)), StrToIntOrZero(text.mid(3, 2)),
                             StrToIntOrZero(text.mid(0, 2)), text);
    }
    // A text in none of the three forms, such as "19991231", gives Null without raising.
    return Variant::null();
}

Variant TypedValueFromText(impFieldType type, const QString &text)
{
    // Tested before the switch because IntegerFromText would raise on "null". It also makes a
    // string "null" a Null, whereas ReadLineValue keeps it as text.
    if (IsNullText(text))
        return Variant::null();
    switch (type) {
    case iftString:
        return Variant(text);
    case iftInteger:
        return Variant(IntegerFromText(text));
    case iftFloat:
        return ParseFloatValue(text);
    case iftBoolean:
        return ParseBooleanValue(text);
    case iftDate:
        // Read in the forms the run accepts, so that a date default or
        // forced value of a definition takes effect.
        return ParseDateValue(text);
    case iftNull:
        break;
    }
    return Variant::null();
}

QString UnreadableValueMessage(const QString &text)
{
    return QStringLiteral("\"%1\" n'est pas une valeur valide").arg(text);
}

// `unreadable` is written on failure only, so the caller must pass it cleared to tell an error
// from a plain Null.
Variant ReadLineValue(impFieldType type, const QString &text, QString *unreadable)
{
    Variant out;
    try {
        switch (type) {
        case iftInteger:
            out = ParseIntegerValue(text);
            break;
        case iftFloat:
            out = ParseFloatValue(text);
            break;
        case iftBoolean:
            // Returns at once: any text other than "null" gives True or False, so there is no
            // failure to report.
            return ParseBooleanValue(text);
        case iftDate:
            // The one parser here that raises EConvertError; its own message becomes the reason.
            out = ParseDateValue(text);
            break;
        default:
            return Variant(text);
        }
    } catch (const EConvertError &e) {
        *unreadable = e.message();
        return Variant::null();
    }
    // The parsers give Null both for "no value" and for "cannot read". Blank text and "null" are
    // the first case; "12a" in an integer field is the second.
    if (out.isNull() && !text.trimmed().isEmpty() && !IsNullText(text))
        *unreadable = UnreadableValueMessage(text);
    return out;
}

} // namespace zelmo::importengine
