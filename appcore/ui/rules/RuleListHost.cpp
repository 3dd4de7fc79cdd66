/*
 * Pairs a rule checker frame with a read-only grid in one window. A "cte" action in the frame
 * calls back into the derived class's queryBotCte, which can use listRows or clearList to replace
 * the content of the grid's single row source. A double click then goes the other way, passing the
 * focused row's values to DoubleClickFunc.
 */
#include "appcore/ui/rules/RuleListHost.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/rules/RuleFileLocation.h"
#include "appcore/translation/TranslatedTexts.h"
#include "appcore/ui/rules/TfrmQueryBot.h"
#include "appcore/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QSplitter>

#include <exception>

namespace zelmo
{

RuleListHost::RuleListHost(db::Connection &connection, const QString &fileName,
                           TDoubleClickFunc doubleClickFunc, const QString &objectName,
                           const QString &captionKey, const QString &caption, QWidget *parent)
    : QWidget(parent), DoubleClickFunc(std::move(doubleClickFunc)), m_connection(&connection)
{
    setObjectName(objectName);
    // Closing deletes the object, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    m_texts = new TranslatedTexts(this);
    m_texts->bind(captionKey, caption, [this](const QString &t) { setWindowTitle(t); });

    auto *splitter = new QSplitter(this);
    frmQueryBot1 = new TfrmQueryBot(splitter);
    vList = new ui::GridView(splitter);
    vList->setObjectName(QStringLiteral("vList"));
    vList->setReadOnly(true);
    vList->setDragEnabled(true);
    m_qList = new ResultRowSource(this);
    vList->setSource(m_qList);
    splitter->addWidget(frmQueryBot1);
    splitter->addWidget(vList);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(vList, &ui::GridView::cellDoubleClicked, this, [this](int, int) { vListDblClick(); });

    // The lambda ends in a function that is pure virtual in this class, so it must not run before
    // the derived constructor has finished.
    frmQueryBot1->Setup(connection, ruleFileInProgramFolder(fileName), QString(), -1,
                        [this](TfrmQueryBot *sender, const QString &param, const QString &sql) {
                            queryBotCte(sender, param, sql);
                        });
}

void RuleListHost::listRows(const QString &sql)
{
    // exec comes first: when it throws, the rows already listed stay.
    m_qList->setResult(m_connection->exec(sql));
}

void RuleListHost::clearList()
{
    m_qList->setResult(db::ResultSet());
}

void RuleListHost::vListDblClick()
{
    // A negative row means that none is focused.
    const int row = vList->focusedSourceRow();
    if (!DoubleClickFunc || row < 0)
        return;
    try {
        // Only the grid's visible columns are passed, and an exception from one of them ends the
        // loop before the later ones.
        for (int column : vList->visibleColumns())
            DoubleClickFunc(m_qList->field(column).name, m_qList->value(row, column));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void RuleListHost::plsController1LanguageChanged()
{
    // The frame and this window's texts follow the language controller themselves.
    m_texts->retranslate();
}

} // namespace zelmo
