#pragma once

#include "importengine/regex/ImportRegex.h"

#include <QHash>
#include <QString>

namespace zelmo::importengine
{

// One pattern's test that remembers its answer for the short texts it has
// already seen. A field's check runs on every line of a statement, and the
// values it checks (quantities, codes, countries) come back again and again;
// the answer for a text never changes, and looking it up costs a fraction of
// a match. Memory stays bounded: only short texts are kept, and the memory
// starts over once it holds `Limit` of them.
class RememberedRegexTest
{
public:
    RememberedRegexTest() = default;
    explicit RememberedRegexTest(const ImportRegex &re) : m_re(&re) {}

    bool test(const QString &subject)
    {
        if (subject.size() > LongestKept)
            return m_re->test(subject);
        const auto it = m_seen.constFind(subject);
        if (it != m_seen.constEnd())
            return *it;
        const bool result = m_re->test(subject);
        if (m_seen.size() >= Limit)
            m_seen.clear();
        m_seen.insert(subject, result);
        return result;
    }

private:
    static constexpr qsizetype LongestKept = 64;
    static constexpr qsizetype Limit = 4096;

    const ImportRegex *m_re = nullptr;
    QHash<QString, bool> m_seen;
};

} // namespace zelmo::importengine
