#pragma once

#include "csrtool/BorvikSettings.h"

#include <QString>

namespace zelmo::borvik {

struct RequestSubject {
    QString societe;  // OU
    QString fullName; // CN
    QString email;    // emailAddress
};

// A value as OpenSSL's configuration syntax reads it back unchanged:
// backslash, "$" (variable expansion), quotes and "#" (comment) are escaped.
QString escapeConfigValue(const QString &value);

// The request configuration "cfg", line by line, lines ending with "\n".
QString requestConfigText(const BorvikSettings &settings, const RequestSubject &subject);

} // namespace zelmo::borvik
