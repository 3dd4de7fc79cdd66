#pragma once

#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardCommands.h"
#include "entitylists/ui/CardContext.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zelmo
{
class Dataset;
class ResultRowSource;
namespace ui
{
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

class PayeeCardData;

// The record card of a payee: its details, its contracts and shares, its
// balances per contract and closing, and its financial movements. Made with
// `idbeneficiaire`, or -1: the payees list then only focuses the name
// (focusFirstEditor()), and the first edit starts the new row.
class TFFicheBeneficiaire : public ui::RecordCard
{
    Q_OBJECT
public:
    TFFicheBeneficiaire(const CardContext &context, qint64 AIdBeneficiaire, QWidget *parent = nullptr);

    // Tool bar commands of the balances and movements tabs.
    void aAddSoldeExecute();
    void aDeleteSoldeExecute();
    void aAddMvtExecute();
    void aDeleteMvtExecute();
    void aDuplicateMvtExecute();
    // Copies the focused link's contract (CloneContrat); the copy keeps the
    // payee links, so it shows in the list.
    void aCloneContractExecute();

    // The payee's data and copies; tests reach the widgets by their object
    // names.
    PayeeCardData &data() const { return *m_data; }
    int bDupliquerContrat = -1; // navigator button index of "Dupliquer ce contrat"

    enum Tab { TabCoordonnees = 0, TabContrats = 1, TabSoldes = 2, TabMouvements = 3 };

private:
    QLineEdit *ENom;
    QLabel *LIdBeneficiaire;
    QTabWidget *lgOnglets;
    QLineEdit *EAdr[5];
    QLineEdit *EEmail;
    QLineEdit *EPseudo;
    QComboBox *CBArtiste;
    QLineEdit *EProrataN;
    QLineEdit *EProrataD;
    QCheckBox *CBSociete;
    QCheckBox *CBChargesSociales;
    QCheckBox *CBCalcTva;
    QCheckBox *CBAnglais;
    QLineEdit *EPeriodicite;
    QCheckBox *CBEtranger;
    QLineEdit *EPrelevementSource;
    QLineEdit *ENumeroComptable;
    QLineEdit *ENumSecu;
    QLineEdit *ENumTva;
    QLineEdit *EObjet;
    ui::GridView *tvContrats;
    ui::GridNavigator *navContrats;
    ui::GridView *tvSoldes;
    QPushButton *BAddSolde;
    QPushButton *BDeleteSolde;
    ui::GridView *tvMvts;
    QPushButton *BAddMvt;
    QPushButton *BDeleteMvt;
    QPushButton *BDuplicateMvt;
    CardCommands m_commands;

    void buildDatasets();
    void buildForm();
    void buildContracts();
    void buildBalances();
    void buildMovements();
    void tabChosen(int index);
    void reveal(int tab);

    CardContext m_context;
    PayeeCardData *m_data = nullptr;
};

} // namespace zelmo::entitylists
