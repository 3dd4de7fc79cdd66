#pragma once

#include "importengine/regex/ImportRegex.h"
#include "importengine/model/TImpTransformer.h"

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace zelmo::importengine
{

// The definition's raw-line transformers with their patterns compiled once,
// since every read of a text line applies them again.
class LineTransformers
{
public:
    explicit LineTransformers(const TImpTransformerList &transformers);

    // The line after every transformer of its section (header lines before
    // the data of the sheet begins, body lines after); `action` receives the
    // action asked for (itaNone when none).
    QString apply(const QString &line, bool headerPhase, impTransformerActions &action) const;
    bool isEmpty() const { return m_rules.empty(); }

private:
    struct Rule {
        const TImpTransformer *transformer;
        ImportRegex test;
        QRegularExpression replace; // the pattern with a leading "!" kept
        QString replacement;        // group references as \1
    };
    std::vector<Rule> m_rules;
};

} // namespace zelmo::importengine
