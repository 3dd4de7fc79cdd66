#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QFormLayout;
class QPushButton;

namespace zelmo
{
class ResultRowSource;
namespace db
{
class Connection;
}
namespace ui
{
class GridView;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// What the release and title identification dialogs share: a group of
// read-only facts of the sales line, a list of every record with a filter
// row ("*" as wildcard, any case, contains) and incremental search, and
// buttons whose result tells the matching window what to do.
class IdentifyDialog : public QDialog
{
    Q_OBJECT
public:
    // exec()'s result; Escape gives Abort.
    enum Result { Abort = QDialog::Rejected, Ok = QDialog::Accepted, Yes = 2, Ignore = 3 };

    // Public so that the caller can set them, as for the other fields.
    int Resultat = -1;
    QString Sig;

    // Reads the list (every record); errors are thrown.
    void openList();
    // Focuses the row of that key; false when the list does not hold it.
    bool focusKey(qint64 key);
    // Key of the focused row; -1 without one.
    qint64 focusedKey() const;

    ui::GridView *grid() const { return m_grid; }

protected:
    IdentifyDialog(db::Connection &connection, const QString &formName, const QString &caption,
                   const QString &groupCaption, const QString &createCaption, const QString &sql,
                   const QString &keyField, QWidget *parent);
    // The list's columns, once its rows are read.
    virtual void setupColumns() = 0;
    // Replaces the filter by "`field` equals `value`".
    void filterOn(const QString &field, const QString &value);

    db::Connection &m_connection;
    QGroupBox *m_group = nullptr;
    QFormLayout *m_facts = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *BCreate = nullptr;
    QPushButton *BSkip = nullptr;
    QPushButton *BOk = nullptr;
    QPushButton *BCancel = nullptr;

private:
    QString m_sql;
    QString m_keyField;
    ResultRowSource *m_rows = nullptr;
    ui::GridView *m_grid = nullptr;
    bool m_columnsDone = false;
};

} // namespace zelmo::entitylists
