#pragma once

#include "appcore/db/SqlFragment.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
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

// What the title and release merge dialogs share: the caller sets `idlist`
// (the list's selection, "12,5,40") and shows the dialog modally; "Fusionner"
// merges into the focused row (the first row when none is focused), shows
// "Fusion effectuée." and closes with Accepted, `idKept` then holding the
// kept key. A failed merge changes nothing, shows "Erreur pendant la fusion :
// " and the error, and closes with Rejected.
class MergeDialog : public QDialog
{
    Q_OBJECT
public:
    QString idlist;
    qint64 idKept = -1;

    // Loads the grid (done when the dialog is shown).
    void FormShow();
    void BMergeClick();

    ui::GridView *grid() const { return m_grid; }
    QPushButton *BMerge() const { return m_merge; }

protected:
    using MergeFunction = std::function<void(db::Connection &, const QVector<qint64> &, qint64)>;
    MergeDialog(db::Connection &connection, const QString &caption, const QString &explanation,
                const QString &sql, const QString &keyField, MergeFunction merge, QWidget *parent);
    // Columns shown, after the rows are read.
    virtual void setupColumns() = 0;
    void showEvent(QShowEvent *event) override;

private:
    db::Connection &m_connection;
    QString m_sql;
    QString m_keyField;
    MergeFunction m_mergeFunction;
    ResultRowSource *m_rows = nullptr;
    ui::GridView *m_grid = nullptr;
    QPushButton *m_merge = nullptr;
    bool m_loaded = false;
};

} // namespace zelmo::entitylists
