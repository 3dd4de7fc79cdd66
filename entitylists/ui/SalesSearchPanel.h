#pragma once

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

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

class TSLStatementBuilder;

// The search panel of the sales list: each control filled in becomes a
// condition of the list's statement (AddFilterCallback), typed texts always
// as bound parameters.
class SalesSearchPanel : public QWidget
{
    Q_OBJECT
public:
    SalesSearchPanel(db::Connection &connection, const GlobalTables *lookups, QWidget *parent = nullptr);

    // Reads `qImports` and `qPaysEtGroupes` again.
    void openLists();
    void AddFilterCallback(TSLStatementBuilder &Sender) const;
    // Dates to the widest range, distributor, distributor type, project,
    // import, country and performer emptied; title, release, tag and the
    // three choices stay.
    void bResetSearchClick();

    // A date edit with no date: shows nothing and adds no condition.
    static bool isNullDate(const QDateTimeEdit *edit);
    static void setNullDate(QDateTimeEdit *edit);
    // Selects the entry of that key (-1 or 0: none).
    static void selectKey(QComboBox *combo, int key);
    static int selectedKey(const QComboBox *combo);

signals:
    // "Search" was clicked.
    void searchRequested();

private:
    QComboBox *lcbImports = nullptr;
    QDateTimeEdit *EDateMin = nullptr;
    QDateTimeEdit *EDateMax = nullptr;
    QComboBox *cbDistributeur = nullptr;
    QComboBox *cbPays = nullptr;
    QLineEdit *EInterprete = nullptr;
    QComboBox *cbProjet = nullptr;
    QRadioButton *rbTSLesDeux = nullptr;
    QRadioButton *rbTSSupports = nullptr;
    QRadioButton *rbTSTitres = nullptr;
    QLineEdit *ETitre = nullptr;
    QLineEdit *ESupport = nullptr;
    QComboBox *ETag = nullptr;
    QComboBox *cbTypeDistributeur = nullptr;
    QRadioButton *rbStreamAll = nullptr;
    QRadioButton *rbStreamOui = nullptr;
    QRadioButton *rbStreamNon = nullptr;
    QRadioButton *rbSyncAll = nullptr;
    QRadioButton *rbsyncYes = nullptr;
    QRadioButton *rbSyncNo = nullptr;
    QPushButton *bResetSearch = nullptr;
    QPushButton *bSearch = nullptr;

    db::Connection &m_connection;
};

} // namespace zelmo::entitylists
