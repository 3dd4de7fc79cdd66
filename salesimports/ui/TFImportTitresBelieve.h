#pragma once

#include "salesimports/ui/ImportWindowParts.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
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

// "Import des Titres (Believe+IDOL+Universal)": imports a distributor's
// catalogue export (Believe workbook or text, IDOL XML, Universal workbook)
// on a private connection; its size, place and file box are kept per user.
class TFImportTitresBelieve : public QWidget
{
    Q_OBJECT
public:
    explicit TFImportTitresBelieve(db::Connection &connection, QWidget *parent = nullptr);
    ~TFImportTitresBelieve() override;

    void BImportClick();
    void bInterruptClick();
    void eFileNamePropertiesButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void saveSettings() const;

    // The window's parts stay private: tests reach a widget by its object name.
    FileBox *eFileName = nullptr;
    QComboBox *cbTypeImport = nullptr;
    QCheckBox *ckUpdate = nullptr;
    QPushButton *BImport = nullptr;
    QLabel *LCount = nullptr;
    QProgressBar *pb = nullptr;
    QPushButton *bInterrupt = nullptr;
    QPlainTextEdit *mLog = nullptr;

    db::Connection &m_connection;
    std::unique_ptr<WindowFeedback> m_feedback;
    RunGuard m_run;
    bool m_placed = false;
};

} // namespace zelmo::salesimports
