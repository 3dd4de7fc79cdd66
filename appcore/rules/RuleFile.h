#pragma once

#include <QString>
#include <QVector>

#include <stdexcept>

namespace zelmo
{

// One action of a rule file: a repair run by the rule checker ("exec") or a
// statement handed to the hosting window ("cte").
struct RuleAction {
    int id = 0;     // number of the action in the whole file, from 1
    int testId = 0; // TestID of its test
    QString caption;
    QString hint;
    QString sql;
    QString type;  // "cte" or "exec"
    QString param; // empty when absent
};

// One test of a rule file: a statement returning the number of defects in
// a column `cnt`, and its actions in file order.
struct RuleTest {
    int testId = 0; // number of the `query` element, from 1 (dropped ones count)
    QString name;
    QString hint;
    QString sql;
    QVector<RuleAction> actions;
};

// A rule file that cannot be read, is not well-formed or lacks a required
// attribute. The message names the file and what is wrong.
class RuleFileError : public std::runtime_error
{
public:
    explicit RuleFileError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Reads a rule file:
//   <queries><query><search name=".." name_en=".." hint=".." hint_en="..">SQL</search>
//                   <action caption=".." type="exec|cte" param="..">SQL</action>...</query>...</queries>
// With the language "en" the attributes ending in "_en" are used when they
// are given and not empty. A `query` holding several `search` elements keeps
// the last; one without `search`, or whose name is blank, is dropped (its
// actions too) but still counts for the numbering of tests and actions.
// Texts keep their full Unicode content. Throws RuleFileError.
QVector<RuleTest> loadRuleFile(const QString &path, const QString &language);

} // namespace zelmo
