/*
 * Applies a definition's find-and-replace rules to raw text lines. The constructor prepares one
 * rule per transformer that has a search pattern; apply() runs them in list order, each on the
 * line as the rules before it left it. Rules point at the transformers of the list, which must
 * outlive this object.
 */
#include "importengine/readers/LineTransformers.h"

namespace zelmo::importengine
{

namespace
{

// "$1" in a definition's replacement is the group reference "\1".
QString groupReferences(const QString &replacement)
{
    // "$1-$" becomes "\1-$": only a $ before a digit changes, and the digit itself is copied on
    // the next turn.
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
        const ImportRegex test = ImportRegex::fromDefinition(t->AFind);
        // A negated test replaces with its whole text, "!" included.
        const QRegularExpression replace =
            test.isNegated() ? ImportRegex::plain(t->AFind).expression() : test.expression();
        m_rules.push_back({t, test, replace, groupReferences(t->AReplace)});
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
        // A plain rule is skipped when its pattern is absent, a negated one when it is present.
        if (rule.test.found(out) == rule.test.isNegated())
            continue;
        // An action leaves the line as it is and later rules still run, so the last action met
        // wins.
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
