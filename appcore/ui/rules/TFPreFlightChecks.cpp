#include "appcore/ui/rules/TFPreFlightChecks.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/data/ResultRowSource.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/QueryHelpers.h"
#include "appcore/rules/RuleFileLocation.h"
#include "appcore/startup/TDM.h"
#include "appcore/translation/TranslatedTexts.h"
#include "appcore/ui/rules/TfrmQueryBot.h"
#include "appcore/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QSplitter>

#include <exception>

namespace zelmo
{

TFPreFlightChecks::TFPreFlightChecks(QWidget *AOwner, const QString &AFileName,
                                     TDoubleClickFunc ADoubleClickFunc)
    : QWidget(AOwner), DoubleClickFunc(std::move(ADoubleClickFunc))
{
    if (!DM)
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("Pas de module de données"));
    build(DM->PgConnection1(), AFileName);
}

TFPreFlightChecks::TFPreFlightChecks(db::Connection &connection, const QString &AFileName,
                                     TDoubleClickFunc ADoubleClickFunc, QWidget *parent)
    : QWidget(parent), DoubleClickFunc(std::move(ADoubleClickFunc))
{
    build(connection, AFileName);
}

void TFPreFlightChecks::build(db::Connection &connection, const QString &fileName)
{
    setObjectName(QStringLiteral("FPreFlightChecks"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_connection = &connection;
    m_texts = new TranslatedTexts(this);
    m_texts->bind(QStringLiteral("@TFPreFlightChecks.Caption"), QStringLiteral("Pre flight checks"),
                  [this](const QString &t) { setWindowTitle(t); });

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

    frmQueryBot1->Setup(connection, ruleFileInProgramFolder(fileName), QString(), -1,
                        [this](TfrmQueryBot *sender, const QString &param, const QString &sql) {
                            queryBotCte(sender, param, sql);
                        });
}

void TFPreFlightChecks::queryBotCte(TfrmQueryBot *, const QString &param, const QString &sql)
{
    if (param != QLatin1String("list"))
        return;
    try {
        m_qList->setResult(m_connection->exec(sql));
    } catch (const db::DbError &e) {
        QueryHelpers::showSqlError(sql, e.message());
    }
}

void TFPreFlightChecks::vListDblClick()
{
    const int row = vList->focusedSourceRow();
    if (!DoubleClickFunc || row < 0)
        return;
    try {
        for (int column : vList->visibleColumns())
            DoubleClickFunc(m_qList->field(column).name, m_qList->value(row, column));
    } catch (const std::exception &e) {
        userInteraction().showMessage(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TFPreFlightChecks::plsController1LanguageChanged()
{
    // The frame and this window's texts follow the language controller themselves.
    m_texts->retranslate();
}

} // namespace zelmo
