#pragma once

#include "appcore/ui/widgets/DropTarget.h"
#include "appcore/ui/widgets/RecordCard.h"
#include "entitylists/ui/CardContext.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zelmo
{
class Dataset;
class LookupList;
class ResultRowSource;
class TranslatedTexts;
namespace ui
{
class DataEditors;
class GridColumnSetup;
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::entitylists
{

class ReleaseCardData;

// The record card of one release: its columns and release categories, its
// UPC kept in step with its "UPC" code row, its castings (contracts paying on
// it, dropped on their grid, rebuilt from the titles' contracts), the
// releases it holds when it is a box set, its track listing (titles dropped
// on it), its outside codes, its sales lines, the box sets holding it, and a
// printed cross table of its titles' contract ratios. Made with the
// release's key, or -1 for a new release (then startNewRecord()).
class TFFicheSupport : public ui::RecordCard, public ui::DropTarget
{
    Q_OBJECT
public:
    TFFicheSupport(const CardContext &context, qint64 AIdSupport, QWidget *parent = nullptr);
    ~TFFicheSupport() override;

    // A drop on the card's tab of the main window: titles, contracts or
    // releases (for the box set).
    bool acceptsRows(const ui::DraggedRows &rows) const override;
    void dropRows(const ui::DraggedRows &rows) override;

    void dropTitles(const ui::DraggedRows &rows);
    void dropContracts(const ui::DraggedRows &rows);
    void dropBoxSetReleases(const ui::DraggedRows &rows);

    // The commands; errors are shown.
    void aSaveExecute();
    void aValiderExecute();
    void aAnnulerExecute();
    void aRattacherContratExecute();
    void aDetacherContratExecute();
    void aRecalcParTitresExecute();
    void aInfoCastingsExecute();
    void aOuvrirContratExecute();
    // The castings report written as a PDF file; false when it cannot be written.
    bool saveCastingsReportPdf(const QString &path);

    // The release's data, rules and write hooks; tests reach the widgets by
    // their object names.
    ReleaseCardData &data() const { return *m_data; }

    enum Tab {
        TabGeneral = 0,
        TabCoffret = 1,
        TabTitres = 2,
        TabCodes = 3,
        TabVentes = 4,
        TabCoffretsLies = 5
    };
    // Registry key of the sales grid's layout.
    static const QString kSalesLayoutKey;

signals:
    // The castings were rebuilt from the track listing (after a title drop
    // or "Recalcul des castings").
    void castingsRebuilt();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *ENom;
    QLineEdit *EInterprete;
    QLineEdit *ELabel;
    QLineEdit *ERef;
    QLineEdit *ECodeEan;
    QCheckBox *CBDeclarSppf;
    QLineEdit *EUniqueSppfIdGood;
    QLineEdit *EUniqueSppfId;
    QCheckBox *CBDeclarSdrm;
    QComboBox *CBTypeSupport;
    QComboBox *CBProjet;
    QSpinBox *SENbTitres;
    QSpinBox *SEForcer;
    QCheckBox *CBTitresDecomptes;
    QCheckBox *CBCompil;
    QLineEdit *EEditeurCompil;
    QComboBox *CBCategPrix;
    QCheckBox *CBIsCoffret;
    QLabel *LIdSupport;
    QTabWidget *LCOnglets;
    ui::GridView *vCategories;
    ui::GridNavigator *navCategories;
    ui::GridView *vCastings;
    ui::GridView *vCoffrets;
    ui::GridNavigator *navCoffrets;
    QPushButton *BNouveauCoffret;
    ui::GridView *VTitres;
    ui::GridNavigator *navTitres;
    ui::GridView *vCodes;
    ui::GridNavigator *navCodes;
    ui::GridView *VVentes;
    ui::GridNavigator *navVentes;
    ui::GridView *vCoffretsLies;
    QPushButton *BSave;
    QPushButton *BValider;
    QPushButton *Bannuler;
    QAction *aRattacherContrat;
    QAction *aDetacherContrat;
    QAction *aRecalcParTitres;
    QAction *aInfoCastings;
    QAction *aOuvrirContrat;

    void buildDatasets();
    void buildForm();
    QWidget *buildGeneralTab();
    void buildGrids();
    void bindTexts();
    void tabChosen(int index);
    void updateCaption();
    // What follows each load and save of the release row.
    void afterReleaseLoaded();
    // The castings' commands need a stored release.
    void releaseActionsFollowKey();
    void saveAll();
    void rebuildCastings();
    void chooseSalesColumns();
    qint64 releaseKey() const;

    CardContext m_context;
    ReleaseCardData *m_data = nullptr;
    ui::DataEditors *m_editors = nullptr;
    ResultRowSource *m_projects = nullptr;
    ResultRowSource *m_releaseTypes = nullptr;
    ResultRowSource *m_categories = nullptr;
    ResultRowSource *m_distributorTypes = nullptr;
    TranslatedTexts *m_texts = nullptr;
    QLabel *m_trackCount = nullptr;
};

} // namespace zelmo::entitylists
