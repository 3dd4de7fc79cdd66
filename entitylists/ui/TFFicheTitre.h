#pragma once

#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardContext.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace zelmo
{
class Dataset;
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

class TitleCardData;

// The record card of one title: its columns, its ISRC kept in step with its
// "ISRC" code row, its contracts (linked by dropping contracts on their
// grid, with their ratio), its sales lines, its outside codes and the
// releases carrying it (linked by dropping releases). Made with the title's
// key, or -1 for a new title (then startNewRecord()).
class TFFicheTitre : public ui::RecordCard, public ui::DropTarget
{
    Q_OBJECT
public:
    TFFicheTitre(const CardContext &context, qint64 AIdTitre, QWidget *parent = nullptr);
    ~TFFicheTitre() override;

    // A drop on the card's tab of the main window: contracts or releases.
    bool acceptsRows(const ui::DraggedRows &rows) const override;
    void dropRows(const ui::DraggedRows &rows) override;

    // The drops on the contracts grid and on the releases grid.
    void dropContracts(const ui::DraggedRows &rows);
    void dropReleases(const ui::DraggedRows &rows);

    // The commands; errors are shown.
    void aValExecute();
    void aCancelExecute();
    void aValNoCloseExecute();
    void aRefreshExecute();

    // The title's data, rules and write hooks; tests reach the widgets by
    // their object names.
    TitleCardData &data() const { return *m_data; }

    enum Tab { TabGeneral = 0, TabVentes = 1, TabCodes = 2, TabSupports = 3 };

private:
    // Editors, tabs, grids and buttons.
    QLineEdit *ENom;
    QLineEdit *EVersion;
    QLineEdit *EInterprete;
    QLineEdit *EIsrc;
    QTimeEdit *EMinutage;
    QLineEdit *EUpc;
    QLineEdit *EUniqueSppfId;
    QLineEdit *ELabel;
    QComboBox *CBProjet;
    QLineEdit *EProjet;
    QPlainTextEdit *MNotes;
    QLabel *LIdTitre;
    QTabWidget *lgOnglets;
    QGroupBox *GContrats;
    ui::GridView *tvContrats;
    ui::GridNavigator *navContrats;
    ui::GridView *tvVentes;
    ui::GridView *tvCodes;
    ui::GridNavigator *navCodes;
    ui::GridView *tvSupports;
    QPushButton *BValider;
    QPushButton *BAnnuler;
    QPushButton *BValiderSansFermer;
    QAction *aRefresh;

    void buildForm();
    void buildDatasets();
    void buildGrids();
    void bindTexts();
    void tabChosen(int index);
    void updateCaption();
    void updateContractsEnabled();
    void contractDoubleClicked(int row, int column);
    qint64 titleKey() const;

    CardContext m_context;
    TitleCardData *m_data = nullptr;
    ui::DataEditors *m_editors = nullptr;
    ResultRowSource *m_projects = nullptr;
    TranslatedTexts *m_texts = nullptr;
    int m_shownTab = 0;
    bool m_revealing = false;
};

} // namespace zelmo::entitylists
