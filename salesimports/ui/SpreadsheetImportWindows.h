#pragma once

#include "salesimports/ui/ImportWindowParts.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// What the three workbook import windows share: the connection, the run
// guard (a close waits for the end of the run) and the progress shown.
class SpreadsheetImportWindow : public QWidget
{
    Q_OBJECT
public:
    SpreadsheetImportWindow(db::Connection &connection, QWidget *parent);
    ~SpreadsheetImportWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Disables `button` while `run` works on the connection and the feedback.
    void runDisabling(QPushButton *button,
                      const std::function<void(db::Connection &, CatalogueFeedback &)> &run);
    // `log` shows the lines of the run (what it found already there).
    void setFeedback(QProgressBar *bar, QLabel *count, QPlainTextEdit *log);
    // A read-only pane for the run's log lines.
    QPlainTextEdit *makeLogPane();

private:
    db::Connection &m_connection;
    std::unique_ptr<WindowFeedback> m_feedback;
    RunGuard m_run;
};

// "Import de titres": titles from a plain workbook (columns A to I).
class TFImportTitres : public SpreadsheetImportWindow
{
    Q_OBJECT
public:
    explicit TFImportTitres(db::Connection &connection, QWidget *parent = nullptr);
    void BimportClick();
    void BFilenamePropertiesButtonClick();

private:
    // The window's parts stay private: tests reach a widget by its object name.
    FileBox *EFilename = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *Bimport = nullptr;
    QPlainTextEdit *mLog = nullptr;
};

// "Import des Titres - SPPF": SPPF's titles export.
class TFImportTitresSppf : public SpreadsheetImportWindow
{
    Q_OBJECT
public:
    explicit TFImportTitresSppf(db::Connection &connection, QWidget *parent = nullptr);
    void cxButton1Click();
    void cxButtonEdit1PropertiesButtonClick();

private:
    // The window's parts stay private: tests reach a widget by its object name.
    FileBox *EFile = nullptr;
    QCheckBox *ckUpdate2 = nullptr;
    QLabel *liCount = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPlainTextEdit *mLog = nullptr;
};

// "Import de bénéficiaires/artistes/contrats": artists, contracts and payees.
class TFImportBeneficiaires : public SpreadsheetImportWindow
{
    Q_OBJECT
public:
    explicit TFImportBeneficiaires(db::Connection &connection, QWidget *parent = nullptr);
    void cxButton1Click();
    void cxButtonEdit1PropertiesButtonClick();

private:
    // The window's parts stay private: tests reach a widget by its object name.
    FileBox *EFile = nullptr;
    QCheckBox *ckSeparerContrats = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPlainTextEdit *mLog = nullptr;
};

} // namespace zelmo::salesimports
