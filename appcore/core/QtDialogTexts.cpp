/*
 * Chooses the language of Qt's built-in texts and the default locale. The installed translator is
 * remembered between calls, so a new choice replaces the earlier one.
 */
#include "appcore/core/QtDialogTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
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

bool installQtDialogTexts(const QString &language)
{
    // The pointer clears itself if the application object, the translator's parent, deletes it
    // first, so a later call does not delete it twice.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString file = qtTranslationFile(language.isEmpty() ? QStringLiteral("fr") : language);
    // The earlier translator is already gone here, which is how switching to English brings back
    // Qt's own texts.
    if (file.isEmpty())
        return false;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(file) && QCoreApplication::installTranslator(translator)) {
        installed = translator;
        return true;
    }
    delete translator;
    return false;
}

void setInterfaceLocale(const QString &language)
{
    // Any language other than "en" takes the French locale, the empty text included.
    if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    else
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

} // namespace zelmo
