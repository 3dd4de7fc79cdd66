#pragma once

#include "appcore/core/Variant.h"

#include <QString>

namespace zelmo::importengine
{

// The text of a value for logs, checks, save tests and the reading of a value
// as its field's type: texts unchanged, numbers in the locale-free form of
// numbertext (1500.25, whatever the user's locale), Booleans as
// "true"/"false", dates as "yyyy-mm-dd"; Null and empty give "".
QString VariantToLogText(const Variant &value);

// The same text, borrowed from a text value instead of copied: checks and
// conversions run on every field of every line.
class LogText
{
public:
    explicit LogText(const Variant &value) : m_held(value.textIf())
    {
        if (!m_held)
            m_made = VariantToLogText(value);
    }
    LogText(const LogText &) = delete;
    LogText &operator=(const LogText &) = delete;

    const QString &text() const { return m_held ? *m_held : m_made; }

private:
    const QString *m_held;
    QString m_made;
};

} // namespace zelmo::importengine
