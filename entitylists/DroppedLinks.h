#pragma once

#include "appcore/core/UserInteraction.h"
#include "appcore/core/Variant.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

namespace zelmo::db
{
class Connection;
}

namespace zelmo::entitylists
{

// Links rows dropped on a card, one at a time: for each row `existsSql`
// runs first; when it finds a row, `alreadyLinked` (given that row's first
// value) names the error shown (without it the row is skipped silently)
// and the row is skipped; otherwise
// `insertSql` runs and counts one link. A failing insert shows the server's
// text as a plain message and the next row is still linked. Each row's
// values bind by name to the statements that use them. Returns the number
// of links inserted.
struct LinkStatements {
    QString existsSql;
    QString insertSql;
    std::function<QString(const Variant &found)> alreadyLinked;
};
using LinkRow = QHash<QString, Variant>;
int linkDroppedRows(db::Connection &connection, const LinkStatements &statements,
                    const QVector<LinkRow> &rows, UserInteraction &interaction);

// Adds releases to a box set in one statement: every key once, never the box
// set itself nor a release it already holds. Returns the rows inserted;
// errors are thrown and nothing is inserted.
int addReleasesToBoxSet(db::Connection &connection, qint64 idcoffret, const QVector<qint64> &idsupports);

} // namespace zelmo::entitylists
