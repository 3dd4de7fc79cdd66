#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// "Import de provisions pour retours": provisions per contract and
// constitution date from a workbook. Modal, owned by the main window.
class TFImportProvisions : public QDialog
{
    Q_OBJECT
public:
    explicit TFImportProvisions(db::Connection &connection, QWidget *parent = nullptr);

    void chooseFile();
    void BImportClick();

private:
    // The window's parts stay private: tests reach a widget by its object name.
    QLineEdit *EFilename = nullptr;
    QToolButton *bChoose = nullptr;
    QPushButton *BImport = nullptr;

    db::Connection &m_connection;
};

} // namespace zelmo::salesimports
