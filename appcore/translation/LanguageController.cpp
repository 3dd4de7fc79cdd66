/*
 * Applies a language change in a fixed order: Qt's texts, the language data, the registered texts,
 * and last the signal, so that its receivers read texts already switched.
 */
#include "appcore/translation/LanguageController.h"

#include "appcore/translation/LanguageManager.h"
#include "appcore/translation/ResourceStrings.h"

#include <QCoreApplication>

namespace zelmo
{

LanguageController::LanguageController(QObject *parent) : QObject(parent)
{
}

LanguageController &LanguageController::instance()
{
    // The first call must come after the application object exists, or the controller gets no
    // parent.
    static LanguageController *controller = new LanguageController(QCoreApplication::instance());
    return *controller;
}

QString LanguageController::language() const
{
    return LanguageManager::instance().language();
}

bool LanguageController::setLanguage(const QString &language)
{
    // Qt's own dialog texts first, as message boxes built from here on read them.
    installQtDialogTexts(language.isEmpty() ? QStringLiteral("en") : language);
    const bool found = LanguageManager::instance().setLanguage(language);
    UpdateResourceStrings();
    // Sent even when `found` is false, with the language actually in force.
    emit languageChanged(LanguageManager::instance().language());
    return found;
}

} // namespace zelmo
