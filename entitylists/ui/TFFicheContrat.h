#pragma once

#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardContext.h"

#include <QList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace zelmo
{
class Dataset;
class MemoryRowSource;
class ResultRowSource;
class TranslatedTexts;
namespace ui
{
class DataEditors;
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

class ContractCardData;

// The record card of one contract: its own columns (rates, reserves,
// advertising campaigns, equivalences), its payees and their shares, its
// abatements by release category, its equivalence coefficients, its
// provisions, its castings, its titles with their ratio, its sales channels
// and its tier tables. Releases, payees, channels and titles are linked by
// dropping rows on it. Made with the contract's key, or -1 for a new
// contract (then startNewRecord()); a new contract is saved together with
// its default tier.
class TFFicheContrat : public ui::RecordCard, public ui::DropTarget
{
    Q_OBJECT
public:
    TFFicheContrat(const CardContext &context, qint64 AIdContrat, QWidget *parent = nullptr);
    ~TFFicheContrat() override;

    // Drops on the card, on any of its grids or on its tab of the main
    // window: releases, payees, sales channels or titles, by the first of
    // those key columns the rows carry; refused while the contract is new.
    bool acceptsRows(const ui::DraggedRows &rows) const override;
    void dropRows(const ui::DraggedRows &rows) override;
    void dropRows(const ui::DraggedRows &rows, Qt::KeyboardModifiers modifiers);

    // The commands; errors are shown.
    void aSaveExecute();
    void aValiderExecute();
    void aAnnulerExecute();
    void aEqualSharesExecute();
    void aFullRatioExecute();
    void aAjouterEquivalenceExecute();
    void aSupprimerEquivalenceExecute();
    void aRattacherSupportExecute();
    void aDetacherSupportExecute();
    void aDupliquerCanalExecute();

    // The contract's data, rules and write hooks; tests reach the widgets
    // by their object names.
    ContractCardData &data() const { return *m_data; }

    int bEqualShares = -1; // custom button of the payees' navigator
    int bFullRatio = -1;   // custom button of the titles' navigator
    int bDupliquer = -1;   // custom button of the channels' navigator

    enum Tab {
        TabGeneral = 0,
        TabCanaux = 1,
        TabComplements = 2,
        TabCampagnes = 3,
        TabEquivalences = 4,
        TabProvisions = 5,
        TabSupports = 6,
        TabTitres = 7
    };
    // The price base whose coefficient is a plain amount, not a percentage.
    static constexpr int kPriceBaseAmount = 4;

private:
    QLineEdit *ENumero;
    QTabWidget *LCOnglets;
    QComboBox *CBSociete;
    QLineEdit *ELettrage;
    QCheckBox *CBActif;
    QComboBox *CBContratParent;
    QComboBox *CBArtiste;
    QComboBox *CBNature;
    QLabel *LDerniereCloture;
    QLineEdit *ETauxMini;
    QPlainTextEdit *MNotes;
    QPlainTextEdit *MMemoContrat;
    QLabel *LIdContrat;
    ui::GridView *vBeneficiaires;
    ui::GridNavigator *navBeneficiaires;
    ui::GridView *vPaliers;
    ui::GridNavigator *navPaliers;
    // The focused tier's table: rate and limit of lines 1 to 10 (line 10
    // has no limit).
    QList<QLineEdit *> ETauxPaliers;
    QList<QSpinBox *> SELimitesPaliers;
    ui::GridView *vCategories;
    ui::GridNavigator *navCategories;
    ui::GridView *vEquivalences;
    ui::GridView *vProvisions;
    ui::GridNavigator *navProvisions;
    ui::GridView *VSupports;
    ui::GridView *vTitres;
    ui::GridNavigator *navTitres;
    ui::GridView *vCanaux;
    ui::GridNavigator *navCanaux;
    QPushButton *BSave;
    QPushButton *BOk;
    QPushButton *Bannuler;
    QAction *aAjouterEquivalence;
    QAction *aSupprimerEquivalence;
    QAction *aRattacherSupport;
    QAction *aDetacherSupport;

    void buildDatasets();
    void buildForm();
    QWidget *buildGeneralTab();
    QWidget *buildTiersGroup(QWidget *parent);
    QWidget *buildComplementsTab();
    QWidget *buildCampaignsTab();
    QWidget *buildEquivalencesTab();
    void buildGrids();
    void buildChannelGrids();
    void bindTexts();
    void registerCloseQuestions();
    void contractStateChanged();
    void tabChosen(int index);
    void updateCaption();
    void saveAll();
    qint64 contractKey() const;
    void dropReleases(const ui::DraggedRows &rows);
    void dropPayees(const ui::DraggedRows &rows);
    void dropChannels(const ui::DraggedRows &rows, Qt::KeyboardModifiers modifiers);
    void dropTitles(const ui::DraggedRows &rows);
    void installCardDrops(QWidget *widget);

    CardContext m_context;
    ContractCardData *m_data = nullptr;
    ui::DataEditors *m_editors = nullptr;
    ui::DataEditors *m_tierEditors = nullptr;
    ResultRowSource *m_releaseTypes = nullptr;
    ResultRowSource *m_categories = nullptr;
    ResultRowSource *m_distributorTypes = nullptr;
    ResultRowSource *m_distributors = nullptr;
    TranslatedTexts *m_texts = nullptr;
    int m_lastTab = TabGeneral;
};

} // namespace zelmo::entitylists
