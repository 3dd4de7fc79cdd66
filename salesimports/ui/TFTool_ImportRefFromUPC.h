#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace zelmo::db
{
class Connection;
}

namespace zelmo::salesimports
{

// "Importer des références depuis des UPC": references of releases from a
// workbook of UPC/reference pairs. Modal, freed when closed; the file's path
// is kept per user.
class TFTool_ImportRefFromUPC : public QDialog
{
    Q_OBJECT
public:
    explicit TFTool_ImportRefFromUPC(db::Connection &connection, QWidget *parent = nullptr);
    ~TFTool_ImportRefFromUPC() override;

    void chooseFile();
    void bGoClick();

private:
    // The window's parts stay private: tests reach a widget by its object name.
    QLineEdit *eFileName = nullptr;
    QToolButton *bChoose = nullptr;
    QPushButton *bGo = nullptr;
    QProgressBar *pb = nullptr;
    QPlainTextEdit *m1 = nullptr;

    db::Connection &m_connection;
};

} // namespace zelmo::salesimports
