#pragma once

#include "entitylists/ui/IdentifyDialog.h"

class QLabel;
class QLineEdit;

namespace zelmo::entitylists
{

// "Identification du titre": the matching window fills the line's facts
// (LTitre, LArtistes, LRelease, lLabel, LISRC, LUpc, LCodeType, Ecode,
// LNumLigne), calls openList() (and focusKey() when it has a guess) and runs
// exec(); on Ok it reads focusedKey(). The dialog writes nothing. "Créer le
// titre" returns Yes, "Passer" Ignore, "Ok" Ok, "Annuler" and Escape Abort.
class TFAskIdentifieTitre : public IdentifyDialog
{
    Q_OBJECT
public:
    explicit TFAskIdentifieTitre(db::Connection &connection, QWidget *parent = nullptr);

    // The "ISRC" button: the list filtered on the line's ISRC.
    void BISRCClick();

    QLabel *LTitre;
    QLabel *LArtistes;
    QLabel *LRelease;
    QLabel *lLabel;
    QLabel *LISRC;
    QLabel *LUpc;
    QLabel *LCodeType;
    QLineEdit *Ecode;
    QLabel *LNumLigne;
    QPushButton *BISRC;

protected:
    void setupColumns() override;
};

} // namespace zelmo::entitylists
