#pragma once

#include "entitylists/ReleaseIdentification.h"
#include "entitylists/ui/IdentifyDialog.h"

class QLineEdit;

namespace zelmo
{
class CodeCaches;
}

namespace zelmo::entitylists
{

// "Identification du support": the matching window fills the line's facts
// (ETitre, EArtistes, ELabel, EEAN, ECodeType, ECode, ENumLigne), calls
// openList() (and focusKey() when it has a guess), sets Sig and runs exec().
// "Ok" registers the line's codes for the focused release and sets
// Resultat; "Ok + Documenter" then also fills the release's empty columns
// from the line. Both return Ok only once that succeeded: an error is shown
// and the dialog stays open. "Créer le support" returns Yes, "Passer"
// Ignore, "Annuler" and Escape Abort.
class TFAskIdentifieSupport : public IdentifyDialog
{
    Q_OBJECT
public:
    TFAskIdentifieSupport(db::Connection &connection, CodeCaches &codes, QWidget *parent = nullptr);

    // The "Ok" buttons; `document` for "Ok + Documenter".
    void BOkClick(bool document);
    // The "UPC" button: the list filtered on the line's UPC.
    void cxButton1Click();
    ReleaseLineFacts lineFacts() const;

    // Off when the caller registers the line's codes itself (the sales
    // matching does, under the distributor's signature and its import):
    // "Ok" then only sets Resultat (and documents the release).
    bool RegistersCodes = true;

    // Shows the sales line being identified: its number ("12/40"), its
    // facts and its label.
    void showLine(const QString &number, const ReleaseLineFacts &line, const QString &label);
    // "Ok" and "Ok + Documenter" with no focused row answer Ignore ("Passer").
    void okWithoutRowSkips();

protected:
    void setupColumns() override;

private:
    QLineEdit *ETitre;
    QLineEdit *EArtistes;
    QLineEdit *ELabel;
    QLineEdit *EEAN;
    QLineEdit *ECodeType;
    QLineEdit *ECode;
    QLineEdit *ENumLigne;
    QPushButton *BUpc;
    QPushButton *BOkDocument;
    CodeCaches &m_codes;
};

} // namespace zelmo::entitylists
