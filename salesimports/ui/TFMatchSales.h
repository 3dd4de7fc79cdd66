#pragma once

#include "salesimports/SalesMatching.h"
#include "salesimports/TerritoryMatching.h"

#include <QVector>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace zelmo
{
class CodeCaches;
class LookupList;
class MemoryRowSource;
class ResultRowSource;
namespace db
{
class Connection;
}
namespace ui
{
class GridNavigator;
class GridView;
} // namespace ui
} // namespace zelmo

namespace zelmo::salesimports
{

// "Match sales": links the sales lines of one import to releases, titles
// and countries. A new window per call, for the import given; an MDI child
// that frees itself when closed.
class TFMatchSales : public QWidget
{
    Q_OBJECT
public:
    // On the data module's connection and code caches.
    TFMatchSales(QWidget *AOwner, int AIdImport);
    TFMatchSales(db::Connection &connection, CodeCaches &caches, int AIdImport, QWidget *parent = nullptr);

    int idImport() const { return m_import.idImport; }
    int idDistributeur() const { return m_import.idDistributeur; }

    void bReleasesMatchAutoClick();
    void bTitlesMatchAutoClick();
    // The sender picks the mode: manual for BReleasesManualMatch / BTitlesManualMatch.
    void BReleasesMatchAndCreateClick(QObject *Sender);
    void BTitlesMatchAndCreateClick(QObject *Sender);
    // Undo of the focused code of either list (its navigator's Delete).
    void vPrevReleasesMatchDelete();
    void vPrevWorksMatchDelete();
    void dxLayoutGroup1TabChanged();
    // "Close", in the main window's area too.
    void closeWindow();

    void LoadTerritories();
    void bGuessTerritoriesClick();
    void bForceTerritoriesClick();
    void bApplyTerritoriesMatchClick();

    void CountTerritoriesLeft();
    void CountReleasesLeft();
    void CountTitlesLeft();
    void ShowMatchesLeft();

    const QVector<TerritoryRow> &territories() const { return m_territories; }

    // The window's parts stay private: tests reach a widget by its object
    // name and the rows behind the grids here (the territories, the codes
    // learned for releases and titles, the entries created).
    MemoryRowSource *territoryRows() const { return mdTerritories; }
    ResultRowSource *releaseCodes() const { return qPrevReleasesMatch; }
    ResultRowSource *titleCodes() const { return qPrevTitlesMatch; }
    ResultRowSource *createdReleases() const { return qCreatedReleases; }
    ResultRowSource *createdTitles() const { return qCreatedTitles; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class LoopHost;

    int nbTerritoriesMatchLeft = 0;
    int nbReleasesMatchLeft = 0;
    int nbTitlesMatchLeft = 0;

    QLabel *lCaption = nullptr;
    QTabWidget *pages = nullptr;
    QLabel *lMatchesLeft = nullptr;
    QPushButton *bClose = nullptr;
    // Territories
    ui::GridView *vTerritories = nullptr;
    ui::GridNavigator *navTerritories = nullptr;
    MemoryRowSource *mdTerritories = nullptr;
    QGroupBox *gbForce = nullptr;
    QComboBox *cbForce = nullptr;
    QPushButton *bForceTerritories = nullptr;
    QPushButton *bGuessTerritories = nullptr;
    QPushButton *bApplyTerritoriesMatch = nullptr;
    QLabel *lTerritoriesMatchLeft = nullptr;
    // Supports
    ui::GridView *vPrevReleasesMatch = nullptr;
    ui::GridNavigator *navPrevReleasesMatch = nullptr;
    ResultRowSource *qPrevReleasesMatch = nullptr;
    QProgressBar *pbReleases = nullptr;
    QPushButton *bReleasesMatchAuto = nullptr;
    QPushButton *BReleasesMatchAndCreate = nullptr;
    QPushButton *BReleasesManualMatch = nullptr;
    QLabel *lReleasesMatchLeft = nullptr;
    // Match titles
    ui::GridView *vPrevTitlesMatch = nullptr;
    ui::GridNavigator *navPrevTitlesMatch = nullptr;
    ResultRowSource *qPrevTitlesMatch = nullptr;
    QProgressBar *pbTitles = nullptr;
    QPushButton *bTitlesMatchAuto = nullptr;
    QPushButton *BTitlesMatchAndCreate = nullptr;
    QPushButton *BTitlesManualMatch = nullptr;
    QLabel *lTitlesMatchLeft = nullptr;
    // Created entries
    ui::GridView *vCreatedReleases = nullptr;
    ResultRowSource *qCreatedReleases = nullptr;
    ui::GridView *vCreatedTitles = nullptr;
    ResultRowSource *qCreatedTitles = nullptr;

    // Names the parts after their fields.
    void nameParts();
    void build();
    QWidget *buildTerritoriesPage();
    QWidget *buildReleasesPage();
    QWidget *buildTitlesPage();
    void FormCreate();
    void FormShow();
    void readCodeLists();
    void showTerritories();
    void territoryRowsFromGrid();
    void undoCode(ResultRowSource *list, ui::GridView *grid);
    void setBusy(bool busy);
    void updateManualButtons();

    db::Connection &m_connection;
    CodeCaches &m_caches;
    MatchingImport m_import;
    QVector<TerritoryRow> m_territories;
    ResultRowSource *m_countries = nullptr;
    LookupList *m_countryLookup = nullptr;
    bool m_busy = false;
    bool m_shown = false;
    bool m_closeAtOnce = false;
};

} // namespace zelmo::salesimports
