#pragma once

#include "appcore/rules/RuleChecker.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zelmo
{

class TranslatedTexts;

namespace db
{
class Connection;
}

class TfrmQueryBot;

// The host's handler of "cte" actions: the frame, the action's `param` and its statement.
using TQueryBot_CteCallback =
    std::function<void(TfrmQueryBot *sender, const QString &param, const QString &sql)>;

// The rule checker frame: the tests of a rule file with their defect counts
// and, per test, one button per action; "Tester" runs the tests,
// "Recharger" reads the file again. A host creates it and calls Setup once.
class TfrmQueryBot : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmQueryBot(QWidget *parent = nullptr);

    // Keeps the arguments and loads the rule file; a file that cannot be
    // read throws RuleFileError, so the host window does not open.
    void Setup(db::Connection &APgCnx, const QString &ARuleFilesName, const QString &AKeyFieldName,
               int AKeyValue, TQueryBot_CteCallback ExecCallBack);
    bool initialized() const { return m_checker.isInitialized(); }

    void LoadRules();
    void BReloadClick();
    void bTesterClick();
    // Runs the action whose id a button carries.
    void ExecuteRuleAction(int actionId);
    // Reads the rule file again in the new language (once set up).
    void plsLanguageChanged();

    // Wide enough for every test's name, its count and its action buttons.
    QSize sizeHint() const override;

    const RuleChecker &checker() const { return m_checker; }
    QTableWidget *grid() const { return m_grid; }
    QLabel *lErrors = nullptr;
    QPushButton *bTester = nullptr;
    QPushButton *BReload = nullptr;

private:
    void showTests();

    RuleChecker m_checker;
    TQueryBot_CteCallback m_onCte;
    QTableWidget *m_grid = nullptr;
    TranslatedTexts *m_texts = nullptr;
    bool m_running = false;
};

} // namespace zelmo
