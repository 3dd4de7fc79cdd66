#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;

namespace zelmo
{
class TDM;
}

namespace zelmo::sqladmin
{

// "Task scheduler": the SMTP values that override every queued e-mail,
// kept in four `settings` tokens; the password is stored protected.
class TfrmConfigTaskScheduler : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmConfigTaskScheduler(TDM &dm, QWidget *parent = nullptr);

    // Writes the four rows to their tokens (an empty row stores "").
    void Save();
    QLineEdit *row(int index) const { return m_rows.value(index); }

private:
    TDM &m_dm;
    QList<QLineEdit *> m_rows;
    QStringList m_loaded; // as stored, to keep an untouched password as it is
};

} // namespace zelmo::sqladmin
