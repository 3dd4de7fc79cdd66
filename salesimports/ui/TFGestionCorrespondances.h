#pragma once

#include "salesimports/CorrespondenceTables.h"

#include <QWidget>

#include <functional>

class QLineEdit;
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

namespace zelmo::salesimports
{

// The review of the codes learned for titles or for releases: empty until
// "Rechercher", limited to a signature when one is given; "Supprimer"
// deletes the current row's code, "Export Excel" writes the filtered rows
// and a double click opens the entry's card. The two windows below differ
// only in their entry and columns.
class TFGestionCorrespondancesCodes : public QWidget
{
    Q_OBJECT
public:
    void BSearchClick();
    void BSupprimerClick();
    void BExportExcelClick();
    void vCorrespDblClick();

    // The window's parts stay private: tests reach a widget by its object
    // name and the rows behind the grid here.
    ResultRowSource *codes() const { return qCorresp; }

    // Asks for the workbook's name (empty: cancelled); a file dialog unless replaced.
    std::function<QString()> askFileName;

protected:
    TFGestionCorrespondancesCodes(db::Connection &connection, CorrespondenceKind kind,
                                  const QString &formName, QWidget *parent);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *eSignature = nullptr;
    QPushButton *bSearch = nullptr;
    QPushButton *bSupprimer = nullptr;
    QPushButton *bExportExcel = nullptr;
    ui::GridView *vCorresp = nullptr;
    ResultRowSource *qCorresp = nullptr;

    void updateButtons();

    db::Connection &m_connection;
    CorrespondenceKind m_kind;
    QString m_formName;
    bool m_placed = false;
};

// "Gestion des correspondances de titres".
class TFGestionCorrespondancesTitres : public TFGestionCorrespondancesCodes
{
    Q_OBJECT
public:
    explicit TFGestionCorrespondancesTitres(db::Connection &connection, QWidget *parent = nullptr);
};

// "Gestion des correspondances de supports".
class TFGestionCorrespondancesSupports : public TFGestionCorrespondancesCodes
{
    Q_OBJECT
public:
    explicit TFGestionCorrespondancesSupports(db::Connection &connection, QWidget *parent = nullptr);
};

} // namespace zelmo::salesimports
