/*
 * Converts a task's JSON attributes to a list of name and value texts and back, and looks up one
 * value in that list. Types are lost on the way: a number 12 read and written again becomes the
 * string "12", and a null becomes an empty string.
 */
#include "royaltystatements/mail/EmailTaskAttributes.h"

#include "appcore/core/TextRoutines.h"
#include "royaltystatements/mail/MailMessage.h"
#include "royaltystatements/mail/MailTextRoutines.h"

#include <nlohmann/json.hpp>

namespace zelmo::royaltystatements
{

std::vector<TaskAttribute> readTaskAttributes(const QString &attributes)
{
    // The ordered variant keeps the members in the order of the text; the library's default object
    // type would sort them by name.
    nlohmann::ordered_json object;
    try {
        object = nlohmann::ordered_json::parse(attributes.toStdString());
    } catch (const nlohmann::json::exception &e) {
        throw MailError(QStringLiteral("Attributs JSON invalides : ") + QString::fromUtf8(e.what()));
    }
    // An array or a bare number parses as valid JSON, so it has to be refused separately.
    if (!object.is_object())
        throw MailError(QStringLiteral("Les attributs de la tâche ne sont pas un objet JSON"));
    std::vector<TaskAttribute> out;
    out.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Each value is read as its JSON text, then unescaped: a number and
        // the same digits in a string read alike.
        const std::string raw = it.value().is_null() ? std::string() : it.value().dump();
        out.push_back({QString::fromStdString(it.key()), UnescapeJsonString(QString::fromStdString(raw))});
    }
    return out;
}

QString writeTaskAttributes(const std::vector<TaskAttribute> &attributes)
{
    QString out = QStringLiteral("{");
    for (const TaskAttribute &a : attributes) {
        // Anything beyond the opening brace means a member was already written. Even an empty name
        // and value add quotes and a colon, so the test holds for them too.
        if (out.size() > 1)
            out += QLatin1Char(',');
        out += QLatin1Char('"') + EscapeJsonString(a.name) + QStringLiteral("\":\"") +
               EscapeJsonString(a.value) + QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

// The first match wins and names compare case-sensitively. `found` is what tells an absent
// attribute from one whose value is empty.
QString taskAttribute(const std::vector<TaskAttribute> &attributes, const QString &name, bool *found)
{
    for (const TaskAttribute &a : attributes)
        if (a.name == name) {
            if (found)
                *found = true;
            return a.value;
        }
    if (found)
        *found = false;
    return QString();
}

} // namespace zelmo::royaltystatements
