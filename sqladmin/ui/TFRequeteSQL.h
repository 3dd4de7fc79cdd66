#pragma once

// moc reads headers as C++17 and stops at <compare>; it needs none of these.
#ifndef Q_MOC_RUN
#include "appcore/db/Connection.h"
#include "sqladmin/QueryCatalogue.h"
#include "sqladmin/QueryModel.h"
#include "sqladmin/QueryRunner.h"
#endif

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zelmo::ui
{
class PivotView;
}

namespace zelmo::sqladmin
{

class ConsoleChart;
class QueryResultsView;
class SqlEditor;

// "Requête SQL": the SQL console. The user types a statement or loads one
// of the query files, runs it (with the file's parameters) on a session of
// the console's own and looks at the result as a grid, a pivot or a chart;
// also exports and prints it, browses the tables and runs a text as a
// script. In single-query mode it only shows one query file, run at once.
class TFRequeteSQL : public QWidget
{
    Q_OBJECT
public:
    using DoubleClickFunc = std::function<void(const QString &column, const Variant &value)>;
    using LookupQueriesFunc = std::function<QString(const QString &typ)>;

    // The window as an MDI child (the caller adds it to its area), or as a
    // sizeable dialog centred on its owner. `AFormStorage` is the settings
    // group of its placement. Throws std::runtime_error "Erreur: la requête
    // %s n'existe pas" for a missing single query file and db::DbError when
    // the console's session cannot be opened.
    static TFRequeteSQL *CreateMDI(QWidget *AOwner, db::Connection &AConnection,
                                   DoubleClickFunc ADoubleClickFunc, LookupQueriesFunc ALookupQueriesFunc,
                                   const QString &AFormStorage, const QString &AOfficialPrefix,
                                   const QString &ASingleQueryFileName, const QString &AQueriesPath,
                                   const QString &AUserQueriesPath = userQueriesFolder());
    static TFRequeteSQL *create(QWidget *AOwner, db::Connection &AConnection,
                                DoubleClickFunc ADoubleClickFunc, LookupQueriesFunc ALookupQueriesFunc,
                                const QString &AFormStorage, const QString &AOfficialPrefix,
                                const QString &ASingleQueryFileName, const QString &AQueriesPath,
                                const QString &AUserQueriesPath = userQueriesFolder());
    ~TFRequeteSQL() override;

    // The query list of the two query folders.
    void RefreshQueryList();
    // Loads a query file (a name of the query folders, or a path).
    void LoadQueryFile(const QString &fileName);
    // "Effacer".
    void Clear();
    // "Exécuter".
    void BExecuterClick();
    // "Exécuter comme script".
    void BExecuteScriptClick();
    // "Interrompre".
    void Interrupt();
    void ResetResultViews();
    void FillTableList();
    // "Graphique".
    void BuildChart();
    void setPivotShown(bool shown);
    void exportExcel(const QString &fileName);
    void exportCsv(const QString &fileName);

    bool isExecuting() const { return m_runner->isExecuting(); }
    bool isChild() const { return f_blChild; }
    bool isSingleQuery() const { return !m_singleQueryFile.isEmpty(); }
    const QString &singleQueryFile() const { return m_singleQueryFile; }
    TSqlParamList &SQLparams() { return m_requete.FParams; }
    TSqlColumnList &SQLcolumns() { return m_requete.FColumns; }
    const std::vector<QueryCatalogueRow> &queryList() const { return m_queries; }
    QString panelText(int panel) const;
    // The console's own session (not to be used during a run).
    db::Connection &consoleConnection() { return m_runner->connection(); }

    // Test seams for what would otherwise wait for a person.
    std::function<std::optional<db::Params>(TSqlParamList &params, const QString &sql)> askParams;
    std::function<QString(const QString &title, const QString &extension)> askFileName;
    // Milliseconds of a steady clock, for the run time.
    std::function<qint64()> clock;

    SqlEditor *sqlEditor() const { return m_editor; }
    QueryResultsView *results() const { return m_results; }
    ui::PivotView *pivot() const { return m_pivot; }
    ConsoleChart *chartView() const { return m_chart; }
    QTabWidget *levels() const { return m_levels; }
    QComboBox *queryChooser() const { return m_chooser; }
    QComboBox *categoryList() const { return m_category; }
    QComboBox *series1List() const { return m_series1; }
    QComboBox *series2List() const { return m_series2; }
    QTreeWidget *tableList() const { return m_tables; }
    QWidget *mainBar() const { return m_mainBar; }
    QWidget *chartBar() const { return m_chartBar; }
    QWidget *titlePanel() const { return m_titlePanel; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QToolButton *tablesButton() const { return m_tablesButton; }
    QToolButton *pivotButton() const { return m_pivotButton; }
    QPushButton *interruptButton() const { return m_interrupt; }

signals:
    // A run or a script ended (success, error or interruption).
    void runEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TFRequeteSQL(QWidget *AOwner, bool MakeMDI, db::Connection &AConnection, DoubleClickFunc ADoubleClickFunc,
                 LookupQueriesFunc ALookupQueriesFunc, const QString &AFormStorage,
                 const QString &AOfficialPrefix, const QString &ASingleQueryFileName,
                 const QString &AQueriesPath, const QString &AUserQueriesPath);
    void InitConsole();
    void buildLayout();
    QWidget *buildMainBar();
    QWidget *buildToolsBar();
    QWidget *buildChartBar();
    QWidget *buildTitlePanel();
    QWidget *buildStatusBar();
    void fillChooser();
    void chooseQuery(int row);
    QString queryFilePath(const QString &fileName) const;
    void startRun(const QString &sql, const db::Params &params, bool asScript = false);
    void startNextScriptStatement();
    void onRunEnded();
    void showResult();
    void fillChartLists();
    void showError(const QString &message);
    void setPanel(int panel, const QString &text);
    void setRunning(bool running);
    QString exportFileName(const QString &title, const QString &extension);
    void print();
    void tableClicked(QTreeWidgetItem *item);
    void restorePlacement();
    void savePlacement();
    qint64 now() const;

    enum class RunKind { None, Statement, Script };

    bool f_blChild = false;
    QString m_officialPrefix;
    QString m_singleQueryFile;
    QString m_queriesPath;
    QString m_userQueriesPath;
    QString m_formStorage;
    DoubleClickFunc DoubleClickFunc_;
    LookupQueriesFunc LookupQueriesFunc_;
    TqelRequete m_requete;
    std::vector<QueryCatalogueRow> m_queries;
    std::unique_ptr<QueryRunner> m_runner;
    RunKind m_runKind = RunKind::None;
    QString m_runSql;
    db::Params m_runParams;
    QStringList m_script;
    int m_scriptNext = 0;
    qint64 m_started = 0;
    QString m_fullMessage;

    QWidget *m_mainBar = nullptr;
    QWidget *m_toolsBar = nullptr;
    QWidget *m_chartBar = nullptr;
    QWidget *m_titlePanel = nullptr;
    QWidget *m_status = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QComboBox *m_chooser = nullptr;
    SqlEditor *m_editor = nullptr;
    QStackedWidget *m_resultArea = nullptr;
    QTabWidget *m_levels = nullptr;
    QueryResultsView *m_results = nullptr;
    ConsoleChart *m_chart = nullptr;
    ui::PivotView *m_pivot = nullptr;
    QTreeWidget *m_tables = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_series1 = nullptr;
    QComboBox *m_series2 = nullptr;
    QToolButton *m_tablesButton = nullptr;
    QToolButton *m_pivotButton = nullptr;
    QPushButton *m_interrupt = nullptr;
    QList<QWidget *> m_runButtons;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
};

} // namespace zelmo::sqladmin
