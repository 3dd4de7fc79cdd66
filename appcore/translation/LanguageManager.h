#pragma once

#include <QHash>
#include <QString>

namespace zelmo
{

// The interface language ("fr" or "en") and the texts of its language
// data. The data of a language lives beside the program in
// "lang/<code>.tsv", UTF-8, one "key<TAB>text" per line; "#" starts a
// comment line; in the text "\n", "\t" and "\\" stand for a line break, a
// tab and a backslash. Keys are compared without regard to case. French,
// the language the program is written in, needs no data.
class LanguageManager
{
public:
    static LanguageManager &instance();

    const QString &language() const { return m_language; }
    bool isEnglish() const { return m_language == QLatin1String("en"); }

    // Folder of the language data; by default "lang/" in the program folder.
    void setDataFolder(const QString &folder) { m_folder = folder; }
    QString dataFolder() const;

    // Makes `language` current and loads its data. A language without a
    // data file keeps no texts (every lookup gives its default); false then.
    bool setLanguage(const QString &language);

    // The text of `key` in the current language; otherwise `defaultText`
    // with the two-character sequences "\n" and "\t" turned into a line
    // break (CR LF) and a tab.
    QString lookup(const QString &key, const QString &defaultText) const;
    bool contains(const QString &key) const { return m_texts.contains(key.toLower()); }

    // The texts of a data file by lower-case key; empty when it cannot be read.
    static QHash<QString, QString> readDataFile(const QString &path, bool *ok = nullptr);

private:
    QString m_language = QStringLiteral("fr");
    QString m_folder;
    QHash<QString, QString> m_texts;
};

} // namespace zelmo
