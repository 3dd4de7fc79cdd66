/*
 * Reads and writes per-user values through QSettings, opening a new settings object in each call,
 * so the two functions share no state of their own. Both build the key the same way and send the
 * one secret name through encryption, with a key file path derived from the settings' own file
 * name.
 */
#include "appcore/settings/UserConfig.h"

#include "appcore/secrets/SecretProtection.h"

#include <QFileInfo>
#include <QSettings>

namespace zelmo
{

namespace
{

const QString Group = QStringLiteral("userconfig");

// QSettings reads a backslash as a group separator on Windows only; make
// "Form\ActiveTemplate" the same sub-key everywhere.
QString keyFor(const QString &name)
{
    QString key = name;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return Group + QLatin1Char('/') + key;
}

bool isSecret(const QString &name)
{
    return name.compare(QLatin1String("MantisToken"), Qt::CaseInsensitive) == 0;
}

QString keyFileFor(const QSettings &settings)
{
    return QFileInfo(settings.fileName()).absolutePath() + QStringLiteral("/Zelmo.userkey");
}

} // namespace

QString readUserConfig(const QString &name)
{
    QSettings settings(QStringLiteral("Qel"), QStringLiteral("Zelmo"));
    const QVariant value = settings.value(keyFor(name));
    // A value stored with another type than string counts as missing.
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return QString();
    const QString text = value.toString();
    if (!isSecret(name))
        return text;
    // A secret that cannot be decrypted reads as "", so the caller sees no difference from a
    // missing one.
    return unprotectSecret(text, keyFileFor(settings)).value_or(QString());
}

void writeUserConfig(const QString &name, const QString &value)
{
    QSettings settings(QStringLiteral("Qel"), QStringLiteral("Zelmo"));
    // An empty secret is stored as plain "", which is how a token is cleared.
    if (isSecret(name) && !value.isEmpty())
        settings.setValue(keyFor(name), protectSecret(value, keyFileFor(settings)));
    else
        settings.setValue(keyFor(name), value);
    settings.sync();
}

} // namespace zelmo
