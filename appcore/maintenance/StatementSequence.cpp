/*
 * Runs a list of repair statements through the shared query helper and turns the labels of those
 * that failed into one toast.
 */
#include "appcore/maintenance/StatementSequence.h"

#include "appcore/core/UserInteraction.h"
#include "appcore/db/QueryHelpers.h"

namespace zelmo
{

QStringList runEachStatement(QueryHelpers &helpers, const QList<LabelledStatement> &statements)
{
    QStringList failed;
    // A label is added once per failing statement, so two failures on one table name it twice.
    for (const LabelledStatement &s : statements)
        if (!helpers.ExecRequete(s.sql))
            failed << s.label;
    return failed;
}

void toastOutcome(QueryHelpers &helpers, const QString &title, const QString &doneText,
                  const QStringList &failedLabels)
{
    if (failedLabels.isEmpty()) {
        helpers.interaction().toast(title, doneText);
        return;
    }
    // With "codes" and "coffrets" failed, the text ends in "codes, coffrets".
    helpers.interaction().toast(title,
                                QStringLiteral("Échec pour : ") + failedLabels.join(QStringLiteral(", ")));
}

} // namespace zelmo
