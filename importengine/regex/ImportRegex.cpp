/*
 * Compiles the patterns of import definitions and scripts, tests texts against them and expands
 * their replacements. The factory functions turn prefixes or script options into PCRE2 options and
 * a negation flag, which the private constructor stores. test() applies the negation to what
 * found() reports, while replaceAll() ignores it and builds its result from expandReplacement(),
 * one match at a time.
 */
#include "importengine/regex/ImportRegex.h"

namespace zelmo::importengine
{

namespace
{

const QString caseBlindPrefix = QStringLiteral("/i/");

} // namespace

ImportRegex::ImportRegex(const QString &pattern, QRegularExpression::PatternOptions options, bool negated)
    : m_re(pattern, options), m_negated(negated)
{
}

ImportRegex ImportRegex::plain(const QString &pattern, bool ignoreCase)
{
    // The two options exclude each other: a pattern that ignores case does not let "." match a
    // line break.
    return ImportRegex(pattern,
                       ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                  : QRegularExpression::DotMatchesEverythingOption,
                       false);
}

ImportRegex ImportRegex::fromDefinition(const QString &text, Prefixes prefixes)
{
    QString pattern = text;
    bool negated = false;
    if (prefixes == Prefixes::Exclusive) {
        // "!/i/ab" looks here for the literal text "/i/ab", negated; under Combined it becomes
        // "ab", negated and ignoring case. A lone "!" is the negated empty pattern here, but a
        // plain "!" under Combined.
        if (pattern.startsWith(QLatin1Char('!')))
            return ImportRegex(pattern.mid(1), QRegularExpression::DotMatchesEverythingOption, true);
    } else if (pattern.size() >= 2 && pattern.startsWith(QLatin1Char('!'))) {
        negated = true;
        pattern = pattern.mid(1);
    }
    if (pattern.startsWith(caseBlindPrefix))
        return ImportRegex(pattern.mid(caseBlindPrefix.size()), QRegularExpression::CaseInsensitiveOption,
                           negated);
    return ImportRegex(pattern, QRegularExpression::DotMatchesEverythingOption, negated);
}

ImportRegex ImportRegex::withScriptOptions(const QString &pattern, const QString &options)
{
    return plain(pattern, options.contains(QLatin1Char('i')));
}

bool ImportRegex::found(const QString &subject) const
{
    return m_re.isValid() && m_re.match(subject).hasMatch();
}

bool ImportRegex::test(const QString &subject) const
{
    // Without this check a negated invalid pattern would pass every text, since found() gives
    // false for it.
    if (!m_re.isValid())
        return false;
    return found(subject) != m_negated;
}

QString ImportRegex::replaceAll(const QString &subject, const QString &replacement, GroupRefs refs) const
{
    if (!m_re.isValid())
        return subject;
    QString out;
    // `last` is the end of the previous match, so the text between matches is copied unchanged:
    // with \d+ and "#", "a1b22c" becomes "a#b#c".
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = m_re.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(subject).mid(last, m.capturedStart() - last);
        out += expandReplacement(m, replacement, refs);
        last = m.capturedEnd();
    }
    out += QStringView(subject).mid(last);
    return out;
}

QString expandReplacement(const QRegularExpressionMatch &match, const QString &replacement,
                          ImportRegex::GroupRefs refs)
{
    const QChar marker = refs == ImportRegex::GroupRefs::Dollar ? QLatin1Char('$') : QLatin1Char('\\');
    const int groups = match.regularExpression().captureCount();
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // A marker that ends the text has nothing to refer to and stays as it is.
        if (c != marker || i + 1 >= replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement.at(i + 1);
        if (next == marker) {
            out += marker;
            ++i;
            continue;
        }
        if (refs == ImportRegex::GroupRefs::Dollar && next == QLatin1Char('{')) {
            // Braces separate a group from digits that follow: "${1}0" is group 1 and then "0".
            // When the number is unreadable or above the group count, only the "$" is copied here
            // and the rest follows as plain text.
            const qsizetype close = replacement.indexOf(QLatin1Char('}'), i + 2);
            bool ok = false;
            const int n = close > 0 ? replacement.mid(i + 2, close - i - 2).toInt(&ok) : -1;
            if (ok && n >= 0 && n <= groups) {
                out += match.captured(n);
                i = close;
                continue;
            }
            out += c;
            continue;
        }
        if (!next.isDigit() || next.unicode() > '9') {
            out += c;
            continue;
        }
        // Two digits when that group exists, else one.
        int n = next.unicode() - '0';
        // With 12 groups "$12" is group 12; with 3 groups it is group 1 followed by "2".
        qsizetype used = 1;
        if (i + 2 < replacement.size()) {
            const QChar second = replacement.at(i + 2);
            if (second.unicode() >= '0' && second.unicode() <= '9') {
                const int two = n * 10 + (second.unicode() - '0');
                if (two <= groups) {
                    n = two;
                    used = 2;
                }
            }
        }
        // A reference to a group the pattern lacks vanishes: "$5" with two groups adds nothing,
        // whereas "${5}" would stay as written.
        if (n <= groups)
            out += match.captured(n);
        i += used;
    }
    return out;
}

} // namespace zelmo::importengine
