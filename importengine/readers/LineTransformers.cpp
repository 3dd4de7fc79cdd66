#include "importengine/readers/LineTransformers.h"

namespace zelmo::importengine
{

namespace
{

// "$1" in a definition's replacement is the group reference "\1".
QString groupReferences(const QString &replacement)
{
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        if (replacement[i] == u'$' && i + 1 < replacement.size() && replacement[i + 1].isDigit())
            out += u'\\';
        else
            out += replacement[i];
    }
    return out;
}

} // namespace

LineTransformers::LineTransformers(const TImpTransformerList &transformers)
{
    for (int i = 0; i < transformers.Count(); ++i) {
        const TImpTransformer *t = transformers.GetItem(i);
        if (t->AFind.isEmpty())
            continue;
        QString pattern = t->AFind;
        bool negated = false;
        QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
        if (pattern.startsWith(u'!')) {
            negated = true;
            pattern = pattern.mid(1);
            options |= QRegularExpression::DotMatchesEverythingOption;
        } else if (pattern.startsWith(QLatin1String("/i/"))) {
            pattern = pattern.mid(3);
            options |= QRegularExpression::CaseInsensitiveOption;
        } else {
            options |= QRegularExpression::DotMatchesEverythingOption;
        }
        const QString replacePattern = negated ? t->AFind : pattern;
        m_rules.push_back({t, QRegularExpression(pattern, options), negated,
                           QRegularExpression(replacePattern, options), groupReferences(t->AReplace)});
    }
}

QString LineTransformers::apply(const QString &line, bool headerPhase, impTransformerActions &action) const
{
    action = itaNone;
    QString out = line;
    for (const Rule &rule : m_rules) {
        const impSectionType section = rule.transformer->ASection;
        const bool applies =
            section == istHeadersOrBody || (headerPhase ? section == istHeaders : section == istBody);
        if (!applies)
            continue;
        if (rule.test.match(out).hasMatch() == rule.negated)
            continue;
        if (rule.transformer->Action != itaNone)
            action = rule.transformer->Action;
        else if (!rule.transformer->AReplace.isEmpty())
            out.replace(rule.replace, rule.replacement);
        else
            out = rule.transformer->AReplaceAll;
    }
    return out;
}

} // namespace zelmo::importengine
