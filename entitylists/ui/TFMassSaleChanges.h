#pragma once

#include "appcore/core/Variant.h"

#include <QDialog>
#include <QVector>

#include <functional>

class QLabel;
class QTableWidget;

namespace zelmo
{
class GlobalTables;
namespace db
{
class Connection;
}
} // namespace zelmo

namespace zelmo::entitylists
{

// "Modification de ventes": one row per column of the sales lines that can
// be set on many lines at once; a row left empty changes nothing.
class TFMassSaleChanges : public QDialog
{
    Q_OBJECT
public:
    TFMassSaleChanges(db::Connection &connection, const GlobalTables *lookups, QWidget *parent = nullptr);
    ~TFMassSaleChanges() override;

    // One row of the grid: its name, caption, the assignment and the value
    // set (Null while the row is left empty).
    struct Row {
        QString name;
        QString caption;
        QString assignment;
        QString param;
        Variant value;
    };
    const QVector<Row> &rows() const { return m_rows; }
    // Sets a row's value as its editor would (tests, and the editors).
    void setValue(const QString &rowName, const Variant &value);

    QLabel *Label1() const { return m_label; }
    QTableWidget *vg() const { return m_vg; }

    // Opens the two drop-down lists (done when shown).
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildEditors();

    db::Connection &m_connection;
    const GlobalTables *m_lookups;
    QVector<Row> m_rows;
    QLabel *m_label;
    QTableWidget *m_vg;
    bool m_opened = false;
};

// Sets the filled rows of `dialog` on the sales lines `keys` in one UPDATE.
// Throws std::invalid_argument when no row is filled or no line given.
void applyMassSaleChanges(db::Connection &connection, const QVector<TFMassSaleChanges::Row> &rows,
                          const QVector<qint64> &keys);

} // namespace zelmo::entitylists
