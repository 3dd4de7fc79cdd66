/*
 * Connects key columns to windows: the registered openers build a card, put it in the MDI area
 * when there is one, and show it. Record cards take a longer path, since opening an existing key
 * first checks that the card's main dataset found a row.
 */
#include "appcore/ui/services/CardWindows.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/Dataset.h"
#include "appcore/services/CardOpeners.h"
// MdiArea.h uses the sub-window type in a template.
#include <QMdiSubWindow>

#include "appcore/ui/widgets/MdiArea.h"
#include "appcore/ui/widgets/RecordCard.h"

#include <QPointer>

namespace zelmo::ui
{

void registerCardWindow(const QString &keyColumn, MdiArea &area, std::function<QWidget *(int key)> create)
{
    // A guarded pointer: once the area is destroyed, the opener does nothing.
    QPointer<MdiArea> target(&area);
    registerCardOpener(keyColumn, [target, create = std::move(create)](int key) {
        if (!target)
            return;
        QWidget *card = create(key);
        QMdiSubWindow *sub = target->addWindow(card);
        sub->show();
        target->setActiveSubWindow(sub);
    });
}

void showRecordCard(RecordCard *card, MdiArea *area)
{
    if (!area) {
        card->show();
        return;
    }
    QMdiSubWindow *sub = area->addWindow(card);
    sub->show();
    area->setActiveSubWindow(sub);
}

RecordCard *makeCardOfExistingRecord(const QString &noun, int key,
                                     const std::function<RecordCard *(int key)> &create)
{
    RecordCard *card = create(key);
    const Dataset *main = card->mainDataset();
    // A negative key stands for a new record and a card without a main dataset has nothing to
    // check, so both pass. For noun "Titre" and key 42 with no rows, the message is "Titre 42
    // introuvable".
    if (key < 0 || !main || main->rowCount() > 0)
        return card;
    delete card;
    userInteraction().showMessage(QStringLiteral("%1 %2 introuvable").arg(noun).arg(key),
                                  MessageKind::Warning);
    return nullptr;
}

void registerRecordCardWindows(const QString &keyColumn, const QString &noun, CardArea area,
                               std::function<RecordCard *(int key)> create)
{
    registerCardOpener(keyColumn, [noun, area, create](int key) {
        if (RecordCard *card = makeCardOfExistingRecord(noun, key, create))
            showRecordCard(card, area ? area() : nullptr);
    });
    registerNewCardOpener(keyColumn, [area, create](const CardPresets &presets) {
        RecordCard *card = create(-1);
        showRecordCard(card, area ? area() : nullptr);
        // The presets are applied once the card is already in its window.
        card->startNewRecord(presets);
    });
}

} // namespace zelmo::ui
