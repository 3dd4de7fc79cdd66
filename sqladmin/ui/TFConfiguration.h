/*
 * Ties a set of named datasets to the pages of one window. The build methods each return one page
 * widget, grids made on the way are recorded in m_grids under their dataset's name, and Edited
 * joins a dataset to the question and the page that go with it. Widgets and row sources that later
 * calls need again, such as the version box or the filter rows, are kept as members that stay null
 * until their page is built.
 */
#pragma once

#include "sqladmin/ui/ConfigPageParts.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace zelmo
{
class Dataset;
class LookupList;
class MemoryRowSource;
class TDM;
} // namespace zelmo

namespace zelmo::sqladmin
{

class ConfigurationData;
class TfrmConfigSocietes;
class TfrmConfigTags;
class TfrmConfigTaskScheduler;

// "Configuration": the program-wide settings and the reference tables, one
// page each behind a navigation bar. Rows are written when posted;
// "Valider" posts what is pending, "Annuler" cancels it, and closing asks
// about what is still pending.
class TFConfiguration : public QWidget
{
    Q_OBJECT
public:
    // Numbered from 0 by position, so General is 0, TaskScheduler 14 and PageCount 15. PageCount
    // gives the number of pages only while it stays last.
    enum Page {
        General,
        Societes,
        TypesSupports,
        Decomptes,
        Distributeurs,
        CategoriesSupports,
        GroupesPays,
        CategoriesPrix,
        Translations,
        Devises,
        Pays,
        Permissions,
        TypesDistributeurs,
        Tags,
        TaskScheduler,
        PageCount
    };

    explicit TFConfiguration(TDM &dm, QWidget *parent = nullptr);
    ~TFConfiguration() override;

    void BOkClick();
    void BAnnulerClick();
    // Asks about every pending dataset; true when the window may close.
    bool FormCloseQuery();
    void showPage(int index);
    int currentPage() const;
    bool isPageItemVisible(int index) const;

    // The statements-script versions of the program folder.
    void FillStatementsVersions();
    void duplicateDistributor();
    void refreshFilterList();
    void exportPriceCategories();
    void importPriceCategories();

    Dataset *dataset(const QString &name) const;
    QComboBox *cbVersion() const { return m_version; }
    QLineEdit *EMantisToken() const { return m_token; }
    QLineEdit *EUserDir() const { return m_userDir; }
    TfrmConfigSocietes *frmSocietes() const { return m_societes; }
    TfrmConfigTags *frmTags() const { return m_tags; }
    TfrmConfigTaskScheduler *frmTaskScheduler() const { return m_taskScheduler; }
    ConfigGrid grid(const QString &datasetName) const;

    // Public and replaceable, so a caller can put another chooser in place of the dialog. The
    // import and the export take an empty result as a cancelled choice.
    FileChooser openFile = defaultOpenFileChooser();
    FileChooser saveFile = defaultSaveFileChooser();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Edited {
        Dataset *dataset;
        QString name;
        QString question;
        int page;
    };

    void refreshShared(const QString &lookup);
    void openPage(int index);
    void storeAlwaysSaved();
    QWidget *buildGeneral();
    QWidget *buildDecomptes();
    QWidget *buildDistributeurs();
    QWidget *buildGroupesPays();
    QWidget *buildCategoriesPrix();
    QWidget *gridPage(const QString &datasetName, const QList<ConfigColumn> &columns,
                      const QList<int> &buttons);
    // Both orders are returned as new vectors, so neither call disturbs the order of m_datasets.
    std::vector<Edited> postingOrder() const;
    std::vector<Edited> questionOrder() const;

    TDM &m_dm;
    ConfigurationData *m_data = nullptr;
    std::vector<Edited> m_datasets;
    std::vector<std::pair<QString, ConfigGrid>> m_grids;
    QListWidget *m_nav;
    QStackedWidget *m_pages;
    // Set by buildDecomptes. FillStatementsVersions uses it without a null check, so the page has
    // to be built first.
    QComboBox *m_version = nullptr;
    QLineEdit *m_token = nullptr;
    QLineEdit *m_userDir = nullptr;
    TfrmConfigSocietes *m_societes = nullptr;
    TfrmConfigTags *m_tags = nullptr;
    TfrmConfigTaskScheduler *m_taskScheduler = nullptr;
    MemoryRowSource *m_categories = nullptr;
    // Set by buildDistributeurs before its first call to refreshFilterList, which writes its rows
    // here.
    MemoryRowSource *m_filters = nullptr;
    bool m_placed = false;
};

} // namespace zelmo::sqladmin
