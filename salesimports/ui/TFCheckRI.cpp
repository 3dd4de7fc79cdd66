#include "salesimports/ui/TFCheckRI.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/Connection.h"
#include "appcore/db/DbError.h"
#include "appcore/db/TransactionGuard.h"
#include "appcore/setup/SqlScriptSplitter.h"

#include <exception>

namespace zelmo::salesimports
{

TFCheckRI::TFCheckRI(db::Connection &connection, TDoubleClickFunc doubleClickFunc, QWidget *parent)
    : RuleListHost(connection, QStringLiteral("CheckRI.xml"), std::move(doubleClickFunc),
                   QStringLiteral("FCheckRI"), QStringLiteral("@TFCheckRI.Caption"),
                   QStringLiteral("Test de l'intégrité référentielle"), parent)
{
}

void TFCheckRI::queryBotCte(TfrmQueryBot *, const QString &param, const QString &sql)
{
    try {
        if (param.isEmpty()) {
            // A listing that fails leaves the list closed, not the last result.
            clearList();
            listRows(sql);
        } else if (param == QLatin1String("setri")) {
            // Statement after statement, as the server reads the script, in
            // one transaction: a repair that fails half-way changes nothing.
            db::TransactionGuard transaction(connection());
            for (const setup::ScriptStatement &statement : setup::splitSqlScript(sql))
                connection().execText(statement.text);
            transaction.commit();
        }
    } catch (const db::DbError &e) {
        userInteraction().showMessage(QStringLiteral("Erreur : %1").arg(e.message()), MessageKind::Error);
    } catch (const std::exception &e) {
        userInteraction().showMessage(QStringLiteral("Erreur : %1").arg(QString::fromUtf8(e.what())),
                                      MessageKind::Error);
    }
}

} // namespace zelmo::salesimports
