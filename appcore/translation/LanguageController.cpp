#include "appcore/translation/LanguageController.h"

#include "appcore/translation/LanguageManager.h"
#include "appcore/translation/ResourceStrings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zelmo
{

QString qtTranslationFile(const QString &language)
{
    if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return QString();
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
           language.toLower() + QStringLiteral(".qm");
}

LanguageController::LanguageController(QObject *parent) : QObject(parent)
{
}

LanguageController &LanguageController::instance()
{
    static LanguageController *controller = new LanguageController(QCoreApplication::instance());
    return *controller;
}

QString LanguageController::language() const
{
    return LanguageManager::instance().language();
}

void LanguageController::installQtTranslations(const QString &language)
{
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    const QString file = qtTranslationFile(language);
    if (file.isEmpty())
        return;
    auto *translator = new QTranslator(this);
    if (translator->load(file) && QCoreApplication::installTranslator(translator))
        m_qtTranslator = translator;
    else
        delete translator;
}

bool LanguageController::setLanguage(const QString &language)
{
    // Qt's own dialog texts first, as message boxes built from here on read them.
    installQtTranslations(language);
    const bool found = LanguageManager::instance().setLanguage(language);
    UpdateResourceStrings();
    emit languageChanged(LanguageManager::instance().language());
    return found;
}

} // namespace zelmo
