#include "appcore/maintenance/StatementSequence.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/QueryHelpers.h"

namespace zelmo
{

QStringList runEachStatement(QueryHelpers &helpers, const QList<LabelledStatement> &statements)
{
    QStringList failed;
    for (const LabelledStatement &s : statements)
        if (!helpers.ExecRequete(s.sql))
            failed << s.label;
    return failed;
}

void toastOutcome(const QString &title, const QString &doneText, const QStringList &failedLabels)
{
    if (failedLabels.isEmpty()) {
        userInteraction().toast(title, doneText);
        return;
    }
    userInteraction().toast(title, QStringLiteral("Échec pour : ") + failedLabels.join(QStringLiteral(", ")));
}

} // namespace zelmo
