#pragma once

#include <QString>

#include <vector>

namespace zelmo::royaltystatements
{

// One member of a task's `attributes` object as the editor shows it: name
// and value as text (a number reads as its digits, a string as its content).
struct TaskAttribute {
    QString name;
    QString value;
};

// The members of an `attributes` text, in their order. Throws MailError when
// the text is no JSON object.
std::vector<TaskAttribute> readTaskAttributes(const QString &attributes);

// The members back as one JSON object, every value written as a string.
QString writeTaskAttributes(const std::vector<TaskAttribute> &attributes);

// The value of `name`; empty, with `found` false, when it is absent.
QString taskAttribute(const std::vector<TaskAttribute> &attributes, const QString &name,
                      bool *found = nullptr);

} // namespace zelmo::royaltystatements
