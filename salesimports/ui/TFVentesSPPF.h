#pragma once

#include "appcore/core/Variant.h"
#include "salesimports/sppf/SppfAnalysis.h"
#include "salesimports/sppf/SppfRepairs.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace zelmo
{
class CodeCaches;
class Dataset;
class TDM;
} // namespace zelmo

namespace zelmo::ui
{
class GridView;
}

namespace zelmo::salesimports
{

class FileBox;

// "Ventes SPPF": reads SPPF's releases and titles workbooks, shows the
// program's releases and titles sold in the French territories next to
// SPPF's rows so that the matching can be repaired, fills the quantities
// into the workbooks and exports a review workbook. Its size, place and the
// two file names are kept per user.
class TFVentesSPPF : public QWidget
{
    Q_OBJECT
public:
    explicit TFVentesSPPF(TDM &dm, QWidget *parent = nullptr);
    ~TFVentesSPPF() override;

    void BAnalyserClick();
    void BRemplirClick();
    void bExportClick();
    void BCopyUPCFromSPPFToZelmoClick();
    void BCopyCodeSPPF_SupportsClick();
    void BAddISRCFromSPPFClick();
    void BCopyCodeSPPF_TitresClick();
    void BCopyISRCToXLSFileClick();

    // The window's parts stay private: tests reach a widget by its object
    // name and the rows behind the grids here.
    Dataset &qSupports() { return *m_qSupports; }
    Dataset &qSupportsSPPF() { return *m_qSupportsSPPF; }
    Dataset &qTitres() { return *m_qTitres; }
    Dataset &qTitresSPPF() { return *m_qTitresSPPF; }
    const SppfAnalysisResult &lastAnalysis() const { return m_analysis; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class Feedback;

    FileBox *ESPPFSupports = nullptr;
    FileBox *ESPPFTitres = nullptr;
    QSpinBox *EAnnee = nullptr;
    QPushButton *BAnalyser = nullptr;
    QCheckBox *CBOverwrite = nullptr;
    QPushButton *BRemplir = nullptr;
    QPushButton *bExport = nullptr;
    QProgressBar *pbTitres = nullptr;
    QLabel *LInfo = nullptr;

    ui::GridView *GSupZelmo = nullptr;
    ui::GridView *vSupSPPF = nullptr;
    ui::GridView *GTitresZelmo = nullptr;
    ui::GridView *VTitresSPPF = nullptr;
    QPushButton *BCopyUPCFromSPPFToZelmo = nullptr;
    QPushButton *BCopyCodeSPPF_Supports = nullptr;
    QPushButton *BAddISRCFromSPPF = nullptr;
    QPushButton *BCopyCodeSPPF_Titres = nullptr;
    QPushButton *BCopyISRCToXLSFile = nullptr;

    // Names the parts after their fields.
    void nameParts();
    // The analysis proper; throws what it meets.
    void analyse();
    // The matching queries of a work table just loaded.
    void openReleases();
    void openTitles();
    void buildGrids();
    void followLine(ui::GridView *sppfGrid, Dataset &sppfRows, Dataset &programRows, int programRow);
    void openCard(Dataset &rows, const QString &keyField, int row);
    // Runs `work` with the hourglass and the buttons disabled; errors are
    // shown; the information line is emptied at the end.
    void run(const std::function<void()> &work);
    // Values of the focused rows; Null when a grid has no focused row.
    Variant focused(ui::GridView *grid, Dataset &rows, const QString &field) const;
    bool haveFocusedPair(ui::GridView *program, ui::GridView *sppf) const;
    void saveSettings() const;

    TDM &m_dm;
    std::unique_ptr<Dataset> m_qSupports;
    std::unique_ptr<Dataset> m_qSupportsSPPF;
    std::unique_ptr<Dataset> m_qTitres;
    std::unique_ptr<Dataset> m_qTitresSPPF;
    std::unique_ptr<CodeCaches> m_ownCodes;
    CodeCaches *m_codes = nullptr;
    SppfUpcCodes m_upcCodes;
    SppfAnalysisResult m_analysis;
    bool m_busy = false;
    bool m_placed = false;
};

} // namespace zelmo::salesimports
