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

    // What the dialog shows of the sales line being identified.
    struct LineFacts {
        QString title{};
        QString artists{};
        QString releaseTitle{};
        QString label{};
        QString isrc{};
        QString upc{};
        QString codeType{};
        QString code{};
    };
    // Shows the line: its number ("12/40") and facts; `soundcloud` adds the
    // "Voir sur Soundcloud" mark to its code.
    void showLine(const QString &number, const LineFacts &line, bool soundcloud);

protected:
    void setupColumns() override;

private:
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
};

} // namespace zelmo::entitylists
