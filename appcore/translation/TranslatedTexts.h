#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace zelmo
{

// The texts of one window that follow the interface language: each is
// bound with its key, its French text and how to put a text in place
// ([label](const QString &t) { label->setText(t); }); the text is put in
// place at once and again at every language change, for as long as this
// object lives (make it a child of the window). Keys follow the registered
// texts' form, "@" + window class + "." + name.
class TranslatedTexts : public QObject
{
    Q_OBJECT
public:
    using Setter = std::function<void(const QString &)>;

    explicit TranslatedTexts(QObject *parent = nullptr);

    void bind(const QString &key, const QString &french, Setter setter);
    // Puts every bound text in place in the current language.
    void retranslate();

private:
    struct Binding {
        QString key;
        QString french;
        Setter setter;
    };
    std::vector<Binding> m_bindings;
};

} // namespace zelmo
