/*
 * Loads the texts of one language from its data file and answers lookups by key, falling back to
 * the caller's default. setLanguage replaces the whole table, so lookup sees one language at a
 * time, while readDataFile is static and leaves that table alone. Code that keeps looked-up texts
 * must fetch them again after setLanguage, which notifies nobody.
 */
#include "appcore/translation/LanguageManager.h"

#include "appcore/startup/StartupValues.h"

#include <QFile>

namespace zelmo
{

namespace
{

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash before another character, or at the very end, is kept as it stands. Taking a
        // double backslash as one unit makes \\n in the file a backslash and an n, not a line
        // break.
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == QLatin1Char('n')) {
                out += QStringLiteral("\r\n");
                ++i;
                continue;
            }
            if (next == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

LanguageManager &LanguageManager::instance()
{
    static LanguageManager manager;
    return manager;
}

QString LanguageManager::dataFolder() const
{
    if (!m_folder.isEmpty())
        return withTrailingSlash(m_folder);
    return startupValues().ProgramDir + QStringLiteral("lang/");
}

QHash<QString, QString> LanguageManager::readDataFile(const QString &path, bool *ok)
{
    QHash<QString, QString> texts;
    QFile file(path);
    if (ok)
        *ok = file.open(QIODevice::ReadOnly);
    else
        file.open(QIODevice::ReadOnly);
    if (!file.isOpen())
        return texts;
    const QString content = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(content).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        // A key that occurs twice keeps its last text. Only the key is trimmed; spaces and further
        // tabs after the first tab belong to the text.
        texts.insert(line.left(tab).trimmed().toString().toLower(), unescape(line.mid(tab + 1)));
    }
    return texts;
}

bool LanguageManager::setLanguage(const QString &language)
{
    m_language = language.toLower();
    // Cleared before loading, so a failed load leaves no texts of the previous language, though
    // m_language has already changed.
    m_texts.clear();
    if (m_language == QLatin1String("fr"))
        return true;
    bool ok = false;
    m_texts = readDataFile(dataFolder() + m_language + QStringLiteral(".tsv"), &ok);
    return ok;
}

QString LanguageManager::lookup(const QString &key, const QString &defaultText) const
{
    const auto found = m_texts.constFind(key.toLower());
    if (found != m_texts.constEnd())
        return *found;
    QString text = defaultText;
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    text.replace(QLatin1String("\\t"), QLatin1String("\t"));
    return text;
}

} // namespace zelmo
