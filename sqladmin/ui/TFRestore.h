#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zelmo
{
class TDM;
}

namespace zelmo::sqladmin
{

// "Restaurer une sauvegarde": replaces the database's contents with a
// backup; stays open to restore again.
class TFRestore : public QWidget
{
    Q_OBJECT
public:
    explicit TFRestore(TDM &dm, QWidget *parent = nullptr);

    // "Restaurer" on the file named in EBackupFile.
    void BRestoreClick();

    QLineEdit *EBackupFile() const { return m_file; }
    QLabel *LStatus() const { return m_status; }
    QPlainTextEdit *m() const { return m_memo; }
    QPushButton *BRestore() const { return m_restore; }

private:
    void browse();

    TDM &m_dm;
    QLineEdit *m_file;
    QLabel *m_status;
    QProgressBar *m_pb;
    QPushButton *m_restore;
    QPlainTextEdit *m_memo;
};

} // namespace zelmo::sqladmin
