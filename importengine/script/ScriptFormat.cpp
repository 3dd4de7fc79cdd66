/*
 * Fills the placeholders of a format text with script values. The text is walked once from left to
 * right: plain characters are copied, and each placeholder takes the argument at a running
 * position, which an explicit index can move. The value is turned into text by its type letter and
 * then padded to the width. A malformed placeholder, a missing argument or one of the wrong kind
 * ends the call with a ScriptError that quotes the whole format.
 */
#include "importengine/script/ScriptErrors.h"
#include "importengine/script/ScriptLibrary.h"

namespace zelmo::script
{

namespace
{

[[noreturn]] void badFormat(const QString &format)
{
    throw ScriptError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

QString withThousands(const QString &fixed)
{
    // Groups the digits before the point, from the right so that the positions still to come do
    // not shift. The sign comes off first, or "-123456" would turn into "-,123,456". "-1234567.89"
    // goes through "1234,567" and "1,234,567" and leaves as "-1,234,567.89".
    const int dot = int(fixed.indexOf(QLatin1Char('.')));
    QString whole = dot < 0 ? fixed : fixed.left(dot);
    const QString rest = dot < 0 ? QString() : fixed.mid(dot);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative)
        whole.remove(0, 1);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

} // namespace

QString formatText(const QString &format, const std::vector<ScriptValue> &args)
{
    QString out;
    size_t next = 0;
    int i = 0;
    const int n = int(format.size());
    while (i < n) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]type
        auto readNumber = [&](int *value) {
            const int start = i;
            while (i < n && format.at(i).isDigit() && i - start < 6)
                ++i;
            if (i == start)
                return false;
            *value = format.mid(start, i - start).toInt();
            return true;
        };
        int number = 0;
        // The digits may be an index or the width, and only a colon tells which. In "%10s" no
        // colon follows, so the position goes back and 10 is read again as the width.
        const int save = i;
        if (readNumber(&number) && i < n && format.at(i) == QLatin1Char(':')) {
            // Later placeholders go on from here: "%1:s %s" prints arguments 1 and 2, counted from
            // 0.
            next = size_t(number);
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < n && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = -1, precision = -1;
        readNumber(&width);
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            if (!readNumber(&precision))
                badFormat(format);
        }
        if (i >= n || next >= args.size())
            badFormat(format);
        const QChar type = format.at(i).toLower();
        ++i;
        const ScriptValue &arg = args[next++];
        const bool isInt = arg.kind == ScriptValue::Kind::Integer;
        const bool isNum = arg.isNumber();
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u':
            if (!isInt)
                badFormat(format);
            // Negating as unsigned also gives the lowest integer its proper magnitude. The sign is
            // put on after the zeros, so -42 with precision 5 prints as -00042.
            text = QString::number(arg.i < 0 ? 0 - quint64(arg.i) : quint64(arg.i));
            if (precision > 0 && text.size() < precision)
                text = QString(precision - text.size(), QLatin1Char('0')) + text;
            if (arg.i < 0)
                text.prepend(QLatin1Char('-'));
            break;
        case 'x':
            if (!isInt)
                badFormat(format);
            text = QString::number(quint64(arg.i), 16).toUpper();
            if (precision > 0 && text.size() < precision)
                text = QString(precision - text.size(), QLatin1Char('0')) + text;
            break;
        case 'f':
        case 'n':
        case 'm':
            if (!isNum)
                badFormat(format);
            text = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : std::min(precision, 18));
            if (type != QLatin1Char('f'))
                text = withThousands(text);
            break;
        case 'e':
            if (!isNum)
                badFormat(format);
            // The precision counts all significant digits, while QString::number counts those
            // after the point, hence the minus one: precision 3 turns 1234.5 into 1.23E+03.
            text = QString::number(arg.toDouble(), 'E', (precision < 1 ? 15 : std::min(precision, 18)) - 1);
            break;
        case 'g':
            if (!isNum)
                badFormat(format);
            text = QString::number(arg.toDouble(), 'g', precision < 1 ? 15 : std::min(precision, 18));
            break;
        case 's':
            text = arg.toString();
            if (precision >= 0)
                text.truncate(precision);
            break;
        default:
            badFormat(format);
        }
        // The width is a minimum: 42 with width 5 gets three blanks, and a longer text is not cut.
        if (width > text.size()) {
            const QString padding(width - text.size(), QLatin1Char(' '));
            text = left ? text + padding : padding + text;
        }
        out += text;
    }
    return out;
}

} // namespace zelmo::script
