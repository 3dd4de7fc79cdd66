/*
 * Shows a RuleChecker's tests in a three-column grid and turns clicks into calls on it. Setup must
 * come first: it stores the host's callback and loads the file, and until then the Tester and
 * Recharger handlers return at once. Loading and running both end in showTests, which rebuilds the
 * rows from the checker's list, so that list stays the source of what is displayed. m_running
 * guards the stretch in which a test run lets the event loop turn, keeping reloads and actions
 * out.
 */
#include "appcore/ui/rules/TfrmQueryBot.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/translation/LanguageController.h"
#include "appcore/translation/LanguageManager.h"
#include "appcore/translation/TranslatedTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zelmo
{

namespace
{

// The values index both the grid's columns and the headers array in the constructor, so their
// orders must match.
enum Column { ColQueryName, ColTestResult, ColActions, ColumnCount };

QIcon testIcon(TestIcon state)
{
    QStyle *style = QApplication::style();
    switch (state) {
    case TestIcon::Clean:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case TestIcon::Defects:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TestIcon::NotRun:
        break;
    }
    // Reached for a test not yet run, which gets the question mark.
    return style->standardIcon(QStyle::SP_MessageBoxQuestion);
}

} // namespace

TfrmQueryBot::TfrmQueryBot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmQueryBot1"));
    bTester = new QPushButton(this);
    BReload = new QPushButton(this);
    lErrors = new QLabel(this);
    lErrors->setWordWrap(true);
    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(ColQueryName, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(ColTestResult, QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(ColActions, QHeaderView::ResizeToContents);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bTester);
    buttons->addWidget(BReload);
    buttons->addWidget(lErrors, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);

    m_texts = new TranslatedTexts(this);
    m_texts->bind(QStringLiteral("@TfrmQueryBot.bTester"), QStringLiteral("Tester"),
                  [this](const QString &t) { bTester->setText(t); });
    m_texts->bind(QStringLiteral("@TfrmQueryBot.BReload"), QStringLiteral("Recharger"),
                  [this](const QString &t) { BReload->setText(t); });
    const std::pair<const char *, const char *> headers[] = {
        {"colQueryName", "Requête"}, {"colTestResult", "Défauts"}, {"colActions", "Actions"}};
    for (int c = 0; c < ColumnCount; ++c) {
        // The item has to exist before its text is bound, because the setter dereferences it.
        m_grid->setHorizontalHeaderItem(c, new QTableWidgetItem);
        m_texts->bind(QStringLiteral("@TfrmQueryBot.") + QLatin1String(headers[c].first),
                      QString::fromUtf8(headers[c].second),
                      [this, c](const QString &t) { m_grid->horizontalHeaderItem(c)->setText(t); });
    }

    m_checker.onMessageChanged = [this](const QString &message) { lErrors->setText(message); };
    connect(bTester, &QPushButton::clicked, this, &TfrmQueryBot::bTesterClick);
    connect(BReload, &QPushButton::clicked, this, &TfrmQueryBot::BReloadClick);
    connect(&LanguageController::instance(), &LanguageController::languageChanged, this,
            &TfrmQueryBot::plsLanguageChanged);
}

void TfrmQueryBot::Setup(db::Connection &APgCnx, const QString &ARuleFilesName, const QString &AKeyFieldName,
                         int AKeyValue, TQueryBot_CteCallback ExecCallBack)
{
    m_onCte = std::move(ExecCallBack);
    // Language and interaction are set before setup, which reads the file. If that throws,
    // showTests is skipped and the grid is unchanged.
    m_checker.setLanguage(LanguageManager::instance().language());
    m_checker.setInteraction(userInteraction());
    m_checker.setup(APgCnx, ARuleFilesName, AKeyFieldName, AKeyValue,
                    [this](const QString &param, const QString &sql) {
                        if (m_onCte)
                            m_onCte(this, param, sql);
                        else
                            userInteraction().showMessage(QStringLiteral("OnQueryBotCte not assigned !"));
                    });
    showTests();
}

void TfrmQueryBot::LoadRules()
{
    // Taken afresh at each load, so a reload after a language change uses the new one.
    // RuleFileError passes to the caller.
    m_checker.setLanguage(LanguageManager::instance().language());
    m_checker.loadRules();
    showTests();
}

void TfrmQueryBot::BReloadClick()
{
    if (!initialized() || m_running)
        return;
    try {
        LoadRules();
    } catch (const RuleFileError &e) {
        userInteraction().showMessage(e.message(), MessageKind::Error);
    }
}

void TfrmQueryBot::plsLanguageChanged()
{
    // Before Setup or during a run this does nothing, because of the checks in BReloadClick.
    BReloadClick();
}

void TfrmQueryBot::bTesterClick()
{
    if (!initialized() || m_running)
        return;
    // Set before the run because processEvents below delivers clicks and language changes in the
    // middle of it. Disabling the two buttons stops their clicks; the flag also stops the action
    // buttons in the grid and reloads.
    m_running = true;
    bTester->setEnabled(false);
    BReload->setEnabled(false);
    const bool done = m_checker.runTests([] { QCoreApplication::processEvents(); });
    m_running = false;
    bTester->setEnabled(true);
    BReload->setEnabled(true);
    showTests();
    // Only a run reported as done moves the selection to the first test.
    if (done && m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, ColQueryName);
}

void TfrmQueryBot::ExecuteRuleAction(int actionId)
{
    // An action queued before a run may arrive during it and is dropped.
    if (!m_running)
        m_checker.executeAction(actionId);
}

void TfrmQueryBot::showTests()
{
    const QVector<RuleTestRow> &tests = m_checker.tests();
    m_grid->clearContents();
    m_grid->setRowCount(int(tests.size()));
    for (int r = 0; r < tests.size(); ++r) {
        const RuleTestRow &row = tests[r];
        auto *name = new QTableWidgetItem(testIcon(row.icon), row.test.name);
        name->setToolTip(row.test.hint);
        name->setData(Qt::UserRole, row.test.testId);
        m_grid->setItem(r, ColQueryName, name);
        auto *result = new QTableWidgetItem;
        // Stored as a number, not as text; text() still gives the digits that sizeHint measures.
        result->setData(Qt::DisplayRole, qlonglong(row.result));
        result->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, ColTestResult, result);

        auto *cell = new QWidget;
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(2);
        for (const RuleAction &action : row.test.actions) {
            auto *button = new QPushButton(action.caption, cell);
            button->setToolTip(action.hint);
            button->setProperty("tag", action.id);
            // Eight pixels per character: a ten-character caption gets at least 80.
            button->setMinimumWidth(8 * int(action.caption.size()));
            // Copied, since the action belongs to the checker's list, which a reload may replace
            // before the click.
            const int id = action.id;
            // Queued: the action may reload the tests and with them this button.
            connect(button, &QPushButton::clicked, this,
                    [this, id] { QTimer::singleShot(0, this, [this, id] { ExecuteRuleAction(id); }); });
            cellLayout->addWidget(button);
        }
        cellLayout->addStretch();
        // The grid takes ownership of the cell widget, and the buttons go with it.
        m_grid->setCellWidget(r, ColActions, cell);
    }
    m_grid->resizeRowsToContents();
    // The new rows may change sizeHint, so the layout is told to ask again.
    updateGeometry();
}

QSize TfrmQueryBot::sizeHint() const
{
    const QSize own = QWidget::sizeHint();
    const QHeaderView *header = m_grid->horizontalHeader();
    const QFontMetrics metrics(m_grid->font());
    // A cell's text sits between margins, after its picture.
    const int margin = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
    // With a focus margin of 2, margin is 2 * (2 + 1) = 6; a 16-pixel icon then makes picture 22,
    // and a name needs 28 pixels plus its text.
    const int picture = m_grid->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_grid) + margin;
    int columns[ColumnCount];
    // Headings set the least width, which also covers an empty grid.
    for (int c = 0; c < ColumnCount; ++c)
        columns[c] = header->sectionSizeHint(c);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (const QTableWidgetItem *name = m_grid->item(r, ColQueryName))
            columns[ColQueryName] =
                qMax(columns[ColQueryName], picture + margin + metrics.horizontalAdvance(name->text()));
        if (const QTableWidgetItem *result = m_grid->item(r, ColTestResult))
            columns[ColTestResult] =
                qMax(columns[ColTestResult], margin + metrics.horizontalAdvance(result->text()));
        if (const QWidget *buttons = m_grid->cellWidget(r, ColActions))
            columns[ColActions] = qMax(columns[ColActions], buttons->sizeHint().width());
    }
    // Room for the vertical scroll bar is counted even while it is hidden.
    int width = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int c : columns)
        width += c;
    // The layout's own hint is the lower bound for the width and alone decides the height.
    return QSize(qMax(own.width(), width), own.height());
}

} // namespace zelmo
