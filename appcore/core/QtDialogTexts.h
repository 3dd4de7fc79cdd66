#pragma once

#include <QString>

namespace zelmo
{

// The path of Qt's translation of its own texts for `language`, empty for
// English (Qt is written in English).
QString qtTranslationFile(const QString &language);

// Installs Qt's own translation of its dialog texts (the Yes/No/Cancel of
// message boxes, file dialogs) for `language`, French when it is empty,
// in place of the one installed before. A program calls it at start-up,
// before its first question. False when no translation was installed
// (English, or Qt's translations are missing).
bool installQtDialogTexts(const QString &language);

// Makes the locale of the widgets created from here on follow `language`:
// calendars and date editors name months and days in French (France) for
// French, also when it is empty, and in English (United Kingdom) for
// English. A program calls it at start-up, before its first window.
void setInterfaceLocale(const QString &language);

} // namespace zelmo
