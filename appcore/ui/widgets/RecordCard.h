#pragma once

#include "appcore/services/CardOpeners.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QSettings;

namespace zelmo
{
class Dataset;
}

namespace zelmo::ui
{

// The base of every record card: created with the record's key, or -1 for
// a new record; its size and position stored per user under the form's name
// (FFicheTitre, FFicheContrat, ...); and the close questions. Each pending
// change registers a close question; closing asks Yes (save), No (discard)
// or Cancel (keep the window open), one question per modified part or one
// for all, as the card chooses.
class RecordCard : public QWidget
{
    Q_OBJECT
public:
    enum class CloseQuestions { PerPart, OneForAll };

    struct ClosePart {
        QString question;                 // asked when this part is modified
        std::function<bool()> isModified; // required
        std::function<void()> save;       // may throw; the window then stays open
        std::function<void()> discard;    // optional
        std::function<void()> reveal;     // shows the page holding the part; optional
        bool bringToFront = true;
    };

    RecordCard(const QString &formName, qint64 key, QWidget *parent = nullptr);
    ~RecordCard() override;

    const QString &formName() const { return m_formName; }
    qint64 key() const { return m_key; }
    bool isNewRecord() const { return m_key == -1; }

    // The card's own record. A card made with -1 opens it empty; the caller
    // then calls startNewRecord().
    void setMainDataset(Dataset *dataset, QWidget *firstEditor = nullptr);
    Dataset *mainDataset() const;
    // Puts the main dataset into insert mode, sets the presets (a foreign
    // key) and moves the focus to the first editor. Throws what the insert
    // throws.
    virtual void startNewRecord(const CardPresets &presets = {});
    // Moves the focus to the first editor (the name).
    void focusFirstEditor();

    void addClosePart(ClosePart part);
    // A dataset as a close part: modified while it is being edited or
    // inserted; Yes posts it, No cancels it.
    void addDataset(Dataset *dataset, const QString &question, std::function<void()> reveal = {},
                    bool bringToFront = true);
    void setCloseQuestions(CloseQuestions mode, const QString &oneForAllQuestion = QString());
    bool isModified() const;

    // Asks the close questions; false when the close is refused (a Cancel
    // or a failed save). Every question is asked even after a Cancel.
    bool confirmClose();

    // Placement under the form's name (the sub-window's geometry when the
    // card is an MDI child).
    void savePlacement(QSettings &settings) const;
    bool restorePlacement(QSettings &settings);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Reports a failed save; by default through userInteraction().
    virtual void reportSaveError(const QString &message);

private:
    QWidget *placementWidget() const;
    bool saveOne(ClosePart &part);

    QString m_formName;
    qint64 m_key;
    QPointer<Dataset> m_main;
    QPointer<QWidget> m_firstEditor;
    QList<ClosePart> m_parts;
    CloseQuestions m_mode = CloseQuestions::PerPart;
    QString m_oneForAll;
    bool m_placementRestored = false;
};

} // namespace zelmo::ui
