#pragma once

#include "appcore/core/QtDialogTexts.h"

#include <QObject>
#include <QString>

namespace zelmo
{

// Switches the interface language of the whole program: Qt's own dialog
// texts (button captions of message boxes and file dialogs, from Qt's
// translations), the language data, every registered text, then tells the
// open windows through languageChanged() so they re-translate themselves.
class LanguageController : public QObject
{
    Q_OBJECT
public:
    static LanguageController &instance();

    // "fr" or "en" (any case). False when the language has no data file
    // (the texts then stay French).
    bool setLanguage(const QString &language);
    QString language() const;

signals:
    void languageChanged(const QString &language);

private:
    explicit LanguageController(QObject *parent = nullptr);
};

} // namespace zelmo
