#pragma once

#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardCommands.h"
#include "entitylists/ui/CardContext.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace zelmo
{
class Dataset;
}

namespace zelmo::entitylists
{

class ArtistCardData;

// The record card of an artist or other rights holder. Made with `idad`, or
// -1 for a new one (then startNewRecord()).
class TFFicheAD : public ui::RecordCard
{
    Q_OBJECT
public:
    TFFicheAD(const CardContext &context, qint64 AIdAd, QWidget *parent = nullptr);

    // The artist's data; tests reach the widgets by their object names.
    ArtistCardData &data() const { return *m_data; }

private:
    ArtistCardData *m_data = nullptr;
    QLineEdit *ENom;
    QLineEdit *EPrenom;
    QCheckBox *CBEnSommeil;
    QLineEdit *EAdr1;
    QLineEdit *EAdr2;
    QLineEdit *EAdr3;
    QLineEdit *ETel;
    QLineEdit *EFax;
    QLineEdit *EEmail;
    QPlainTextEdit *MNotes;
    QLineEdit *EDerniereCloture;
    QTabWidget *lgOnglets;
    CardCommands m_commands;
};

} // namespace zelmo::entitylists
