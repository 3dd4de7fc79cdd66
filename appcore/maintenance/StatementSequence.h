#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zelmo
{

class QueryHelpers;

// One repair statement and the name the user knows it by (its table).
struct LabelledStatement {
    QString label;
    QString sql;
};

// Runs the statements one by one through ExecRequete, each committing on its
// own, outside any transaction: a failure is shown by ExecRequete and the
// next statement still runs. Returns the labels of the statements that failed.
QStringList runEachStatement(QueryHelpers &helpers, const QList<LabelledStatement> &statements);

// The toast after such a run: `doneText` when nothing failed, otherwise a
// text that names what failed, so a partial repair is never reported as done.
void toastOutcome(QueryHelpers &helpers, const QString &title, const QString &doneText,
                  const QStringList &failedLabels);

} // namespace zelmo
