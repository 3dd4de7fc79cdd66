/*
 * Puts each bound text in place at once and again whenever LanguageController reports a change,
 * asking LanguageManager directly and not the holders of ResourceStrings.cpp.
 */
#include "appcore/translation/TranslatedTexts.h"

#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"

namespace zelmo
{

TranslatedTexts::TranslatedTexts(QObject *parent) : QObject(parent)
{
    connect(&LanguageController::instance(), &LanguageController::languageChanged, this,
            &TranslatedTexts::retranslate);
}

void TranslatedTexts::bind(const QString &key, const QString &french, Setter setter)
{
    // Called before the next line moves the setter into the binding; after that the parameter must
    // not be used.
    setter(LanguageManager::instance().lookup(key, french));
    m_bindings.push_back({key, french, std::move(setter)});
}

void TranslatedTexts::retranslate()
{
    const LanguageManager &manager = LanguageManager::instance();
    for (const Binding &binding : m_bindings)
        binding.setter(manager.lookup(binding.key, binding.french));
}

} // namespace zelmo
