#pragma once

#include "appcore/core/Money.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QAction;
class QMenu;
class QToolBar;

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

namespace zelmo::salesimports
{

// "Liste des imports": every import, newest first, with what its lines still
// lack and their amounts; un-importing, locking, the counter value, the sale
// and origin dates, and the matching window of one import. An MDI child that
// frees itself when closed.
class TFImports : public QWidget
{
    Q_OBJECT
public:
    explicit TFImports(db::Connection &connection, QWidget *parent = nullptr);

    // The window's parts stay private: tests reach a widget or an action by
    // its object name and the rows behind the list here.
    ResultRowSource &qImports() { return *m_qImports; }

    // Closes and reopens the list, keeping the focused import.
    void Refresh();
    void UpdateActions();

    void DesimporterClick();
    void VerrouillerClick();
    // Asks for the amount, then applyCounterValue.
    void ContreValeurClick();
    void applyCounterValue(Money amount);
    void CorrespondancesClick();
    // Asks for a file name, then exportList.
    void ExporterClick();
    // Returns the file written (".xlsx" added to a name without a dot).
    QString exportList(const QString &fileName);
    void DateVentesClick();
    void DateOrigineClick();
    void applySalesDate(const QDate &date);
    void applyOriginDate(const QDate &date);

    // The import of a list row.
    int importAt(int row) const;
    QList<int> selectedImports() const;

private:
    ui::GridView *VImports = nullptr;
    QToolBar *toolBar = nullptr;
    QAction *aActualiser = nullptr;
    QAction *aDesimporter = nullptr;
    QAction *aVerrouiller = nullptr;
    QAction *aContreValeur = nullptr;
    QAction *aCorrespondances = nullptr;
    QAction *aExporter = nullptr;
    QMenu *gridMenu = nullptr;
    QAction *aDateVentes = nullptr;
    QAction *aDateOrigine = nullptr;

    // Names the parts after their fields.
    void nameParts();
    bool isLocked(int row) const;
    QString status(int row) const;
    QList<int> selectedRows() const;

    db::Connection &m_connection;
    ResultRowSource *m_qImports = nullptr;
};

// Where "Exporter la liste" writes: ".xlsx" appended when the file's own
// name (not its folder) has no dot.
QString importsExportFileName(const QString &chosen);

} // namespace zelmo::salesimports
