/*
 * Keeps the current text of each registered key in one shared table that starts out French.
 * Readers only look a key up; UpdateResourceStrings alone rewrites the texts and has to be called
 * after LanguageManager::setLanguage, which does not reach this table by itself.
 */
#include "appcore/translation/ResourceStrings.h"

#include "appcore/translation/LanguageManager.h"
#include "appcore/translation/RegisteredTexts.h"

#include <QHash>
#include <QVector>

namespace zelmo
{

namespace
{

// The holders: the current text of every registered key, by lower-case key.
struct Holders {
    QHash<QString, int> indexByKey;
    QVector<QString> current;

    Holders()
    {
        const QVector<RegisteredText> &texts = registeredTexts();
        current.reserve(texts.size());
        for (const RegisteredText &text : texts) {
            // The size before the append is the position the text is about to take, so these two
            // steps must stay in this order.
            indexByKey.insert(text.key().toLower(), int(current.size()));
            current.append(text.french);
        }
    }
};

Holders &holders()
{
    static Holders h;
    return h;
}

} // namespace

std::optional<QString> findResourceString(const QString &key)
{
    const Holders &h = holders();
    const auto found = h.indexByKey.constFind(key.toLower());
    if (found == h.indexByKey.constEnd())
        return std::nullopt;
    return h.current.at(*found);
}

QString resourceString(const QString &key)
{
    return findResourceString(key).value_or(key);
}

QString resourceString(const QString &unit, const QString &name)
{
    return resourceString(QLatin1Char('@') + unit + QLatin1Char('.') + name);
}

void UpdateResourceStrings()
{
    Holders &h = holders();
    const LanguageManager &manager = LanguageManager::instance();
    const QVector<RegisteredText> &texts = registeredTexts();
    // Every key was indexed from this same list, so value() never falls back to 0, which would
    // overwrite the first text.
    for (qsizetype i = 0; i < texts.size(); ++i)
        h.current[h.indexByKey.value(texts[i].key().toLower())] =
            manager.lookup(texts[i].key(), texts[i].french);
}

} // namespace zelmo
