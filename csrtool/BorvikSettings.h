#pragma once

#include <QString>

namespace zelmo::borvik {

// The values a deployment gives the tool: the fixed part of the certificate
// subject and the address the request is to be sent to. They are read from
// "Borvik.ini" beside the program; what the file does not set keeps the
// defaults below.
struct BorvikSettings {
    QString state = QStringLiteral("Ile-de-France");
    QString locality = QStringLiteral("Paris");
    QString organisation = QStringLiteral("Qel");
    QString supportAddress = QStringLiteral("support@qel.fr");

    static BorvikSettings load(const QString &programDir);
};

} // namespace zelmo::borvik
