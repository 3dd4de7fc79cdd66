#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/Connection.h"
#include "sqladmin/QueryCatalogue.h"
#include "sqladmin/QueryModel.h"
#include "sqladmin/QueryRunner.h"
#endif

#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;

namespace zelmo::ui
{
class PivotView;
}

namespace zelmo::sqladmin
{

class QueryFieldsGrid;
class QueryParamsGrid;
class QueryResultsView;
class SqlEditor;

// "Éditeur de requêtes": lists the catalogued queries, edits the chosen one
// (statement, names, descriptions, categories, parameters, result columns),
// saves it and runs it on a connection of its own, showing the results in a
// grid and a pivot. In single-query mode it only shows and runs one file.
class TFqelQueryEditor : public QWidget
{
    Q_OBJECT
public:
    using DoubleClickFunc = std::function<void(const QString &column, const Variant &value)>;

    // Throws std::runtime_error "Erreur: la requête %s n'existe pas" for a
    // missing single query file and db::DbError when the window's own
    // connection cannot be opened. `AUserQueriesPath` is the user's folder
    // of query files, listed over `AQueriesPath` and where bare names are saved.
    TFqelQueryEditor(QWidget *AOwner, bool MakeMDI, db::Connection &AConnection,
                     DoubleClickFunc ADoubleClickFunc, const QString &AOfficialPrefix,
                     const QString &ASingleQueryFileName, const QString &AQueriesPath,
                     const QString &ADefaultExtension, bool AInEnglish,
                     const QString &AUserQueriesPath = userQueriesFolder());
    ~TFqelQueryEditor() override;

    // Registers a lookup kind ("lu_..."); a kind registered twice is refused
    // with "Lookup %s redeclared, ignored".
    void AddLookup(const QString &Atyp, const QString &Aname, const QString &Asql);
    // The list of parameter types: the five codes, then the lookups.
    void PrepareTypesCombo();
    const QList<QPair<QString, QString>> &types() const { return m_types; }

    void LoadQuery(const QString &AFilename);
    void RequeteToEditors();
    void EditorsToRequete();
    bool IsQueryModified() const;
    void ClearModified();
    // Returns whether the query was written.
    bool SaveQuery();
    // "Effacer": a new, empty query (asks first when the current one changed).
    void NewQuery();
    // "Exécuter".
    void Execute();
    // The navigator's refresh: the last run again, its values as bound then.
    void Refresh();
    void Interrupt();
    void LoadQueryCatalogue();
    void LoadTableStructure();
    void SyncPivotFields();

    bool isExecuting() const { return m_runner && m_runner->isExecuting(); }
    TqelRequete &requete() { return m_requete; }
    const std::vector<QueryCatalogueRow> &catalogue() const { return m_catalogue; }
    QString statusText() const;
    QString timeText() const;

    // Test seams for what would otherwise open a modal window.
    std::function<std::optional<db::Params>(TSqlParamList &params, const QString &sql)> askParams;
    std::function<QString(const QString &title, const QString &folder, const QString &extension)> askFileName;

    SqlEditor *sqlEditor() const { return m_editor; }
    QueryResultsView *results() const { return m_results; }
    ui::PivotView *pivot() const { return m_pivot; }
    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *chooser() const { return m_chooser; }
    QTableWidget *paramsGrid() const;
    QTableWidget *fieldsGrid() const;
    QLineEdit *infoEdit(const QString &name) const;
    QWidget *editBottom() const { return m_editBottom; }
    QPushButton *saveButton() const { return m_save; }
    QToolButton *exportButton() const { return m_export; }
    QPushButton *executeButton() const { return m_execute; }
    QPushButton *interruptButton() const { return m_interrupt; }
    QTreeWidget *structurePane() const { return m_tables; }

    void exportExcel(const QString &fileName);
    void exportCsv(const QString &fileName);

signals:
    // A run ended (success, error or interruption).
    void runEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void buildDesignPane(QWidget *pane);
    void chooseQuery(int row);
    void fillChooser();
    void setStatus(const QString &text);
    void StartQueryTask(const QString &sql, const db::Params &params);
    void onRunEnded();
    void updateSaveButton();
    void setEditorsModified();
    bool askToSave(const QString &question);
    bool handleKey(QKeyEvent *key);
    void chooseFileName();
    QString exportFileName(const QString &title, const QString &extension);
    void restorePlacement();
    void savePlacement();

    db::Connection &m_connection;
    DoubleClickFunc m_doubleClick;
    QString m_officialPrefix;
    QString m_singleQueryFile;
    QString QueriesPath;
    QString m_userQueriesPath;
    QString DefaultExtension;
    bool InEnglish = false;
    bool f_blChild = false;
    bool EditorsModified = false;
    bool m_loading = false;
    bool m_shownOnce = false;
    TqelRequete m_requete;
    TLookupList FLookups;
    QList<QPair<QString, QString>> m_types;
    std::vector<QueryCatalogueRow> m_catalogue;
    std::unique_ptr<QueryRunner> m_runner;
    QString m_runSql;
    db::Params m_runParams;
    ulong m_lastKeyStamp = 0;
    int m_lastKey = 0;
    int m_chosenRow = -1;

    QComboBox *m_chooser = nullptr;
    QTabWidget *m_tabs = nullptr;
    QueryResultsView *m_results = nullptr;
    ui::PivotView *m_pivot = nullptr;
    SqlEditor *m_editor = nullptr;
    QWidget *m_editBottom = nullptr;
    QWidget *m_design = nullptr;
    QueryParamsGrid *m_params = nullptr;
    QueryFieldsGrid *m_fields = nullptr;
    QTreeWidget *m_tables = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_structure = nullptr;
    QLabel *lStatus = nullptr;
    QLabel *lTime = nullptr;
    QPushButton *m_interrupt = nullptr;
    QPushButton *m_execute = nullptr;
    QToolButton *m_export = nullptr;
    QList<QLineEdit *> m_info;
};

} // namespace zelmo::sqladmin
