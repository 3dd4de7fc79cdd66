/*
 * Builds the three buttons of a card and ties them to its datasets. Both saving buttons go through
 * postEditing inside runCardCommand, whose result decides whether the card may close.
 */
#include "entitylists/ui/CardCommands.h"

#include "appcore/data/Dataset.h"
#include "entitylists/ui/CardPages.h"

#include <QBoxLayout>
#include <QPushButton>

namespace zelmo::entitylists
{

void postEditing(const QList<Dataset *> &datasets)
{
    // A post that throws ends the loop: later datasets stay in editing, and earlier ones are not
    // undone here.
    for (Dataset *ds : datasets) {
        if (ds->isEditing())
            ds->post();
    }
}

CardCommands addCardCommands(QWidget *card, QBoxLayout *layout, const QList<Dataset *> &datasets)
{
    CardCommands c;
    auto button = [card, layout](const QString &text, const char *name) {
        auto *b = new QPushButton(text, card);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        return b;
    };
    c.BSaveNoClose = button(QStringLiteral("Enregistrer sans fermer"), "BSaveNoClose");
    c.BValider = button(QStringLiteral("Valider"), "BValider");
    c.BAnnuler = button(QStringLiteral("Annuler"), "BAnnuler");
    // The list is captured by value because the caller's reference may be gone by the time of a
    // click; the datasets themselves must still exist.
    QObject::connect(c.BSaveNoClose, &QPushButton::clicked, card,
                     [datasets] { runCardCommand([&] { postEditing(datasets); }); });
    QObject::connect(c.BValider, &QPushButton::clicked, card, [card, datasets] {
        if (runCardCommand([&] { postEditing(datasets); }))
            card->close();
    });
    QObject::connect(c.BAnnuler, &QPushButton::clicked, card, [card, datasets] {
        for (Dataset *ds : datasets)
            ds->cancel();
        card->close();
    });
    return c;
}

} // namespace zelmo::entitylists
