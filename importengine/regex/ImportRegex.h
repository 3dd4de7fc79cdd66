#pragma once

#include <QRegularExpression>
#include <QString>

namespace zelmo::importengine
{

// The pattern conventions of import definitions, on QRegularExpression
// (PCRE2): a leading "!" negates the test, a leading "/i/" makes it ignore
// case, and otherwise the pattern runs in single-line mode ("." also matches
// line breaks).
class ImportRegex
{
public:
    // How "!" and "/i/" meet.
    enum class Prefixes {
        // Header, cell and transformer tests: either "!" or "/i/"; after a
        // "!", "/i/" is part of the pattern, after "/i/" a "!" is plain.
        Exclusive,
        // A field's check pattern: a "!" (when the text has at least two
        // characters) and then "/i/", so the two combine.
        Combined
    };
    // Replacement syntax: "$1" in definitions, "\1" in scripts.
    enum class GroupRefs { Dollar, Backslash };

    ImportRegex() = default;
    // Reads the prefixes of a definition's pattern text. An empty text is the
    // empty pattern, which every text matches.
    static ImportRegex fromDefinition(const QString &text, Prefixes prefixes = Prefixes::Exclusive);
    // A pattern without prefixes: ignoring case, or in single-line mode.
    static ImportRegex plain(const QString &pattern, bool ignoreCase = false);
    // Scripts' options: an "i" anywhere ignores case, else single-line mode.
    static ImportRegex withScriptOptions(const QString &pattern, const QString &options);

    bool isValid() const { return m_re.isValid(); }
    QString errorString() const { return m_re.errorString(); }
    bool isNegated() const { return m_negated; }
    bool ignoresCase() const { return m_re.patternOptions() & QRegularExpression::CaseInsensitiveOption; }
    QString pattern() const { return m_re.pattern(); }
    const QRegularExpression &expression() const { return m_re; }

    // Whether the pattern is found somewhere in `subject`, negation applied.
    // An invalid pattern matches nothing.
    bool test(const QString &subject) const;
    // Whether the pattern is found, negation not applied.
    bool found(const QString &subject) const;
    // `subject` with every match replaced by `replacement`, in which group
    // references (and "$$" or "\\" for the character itself) are expanded.
    QString replaceAll(const QString &subject, const QString &replacement,
                       GroupRefs refs = GroupRefs::Dollar) const;

private:
    ImportRegex(const QString &pattern, QRegularExpression::PatternOptions options, bool negated);

    QRegularExpression m_re;
    bool m_negated = false;
};

// Expands the group references of `replacement` for one match.
QString expandReplacement(const QRegularExpressionMatch &match, const QString &replacement,
                          ImportRegex::GroupRefs refs);

} // namespace zelmo::importengine
