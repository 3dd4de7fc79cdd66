#pragma once

#include <QList>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace zelmo
{
class Dataset;
}

namespace zelmo::entitylists
{

// The commands of a card over its datasets, in the card's order:
// "Enregistrer sans fermer" posts each one being edited or inserted,
// "Valider" does the same and closes, "Annuler" discards them and closes.
// A failed save shows the error and keeps the card open.
struct CardCommands {
    QPushButton *BSaveNoClose = nullptr;
    QPushButton *BValider = nullptr;
    QPushButton *BAnnuler = nullptr;
};
CardCommands addCardCommands(QWidget *card, QBoxLayout *layout, const QList<Dataset *> &datasets);

// Posts each dataset being edited or inserted, in order; throws what a post throws.
void postEditing(const QList<Dataset *> &datasets);

} // namespace zelmo::entitylists
