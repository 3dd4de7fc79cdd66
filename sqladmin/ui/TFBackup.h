#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelmo
{
class TDM;
}

namespace zelmo::sqladmin
{

// "Sauvegarde": one backup of the database, after which the window closes.
class TFBackup : public QWidget
{
    Q_OBJECT
public:
    explicit TFBackup(TDM &dm, QWidget *parent = nullptr);

    // Makes one backup (empty name: the default name) and closes the
    // window, also when the backup fails. Returns whether it was written.
    bool DoBackup(const QString &fileName);

    QPushButton *BGo() const { return m_go; }
    QLabel *lab() const { return m_lab; }
    QProgressBar *pb() const { return m_pb; }

private:
    TDM &m_dm;
    QPushButton *m_go;
    QLabel *m_lab;
    QProgressBar *m_pb;
};

} // namespace zelmo::sqladmin
