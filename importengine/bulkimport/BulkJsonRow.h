#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace zelmo::bulk
{

// Builds the JSON object of one source row: one member per column, in
// column order, each value a JSON string (numbers and dates included, an
// empty cell as ""). Names and values are escaped so that any cell content,
// control characters included, gives valid JSON.
class BulkJsonRow
{
public:
    // `names`: one per column; repeated names are made distinct first
    // (DistinctJsonKeys).
    explicit BulkJsonRow(const QStringList &names);

    // A row may hold more cells than there are names (a delimited line longer
    // than the header): a non-empty cell there is kept under the lower-case
    // letters of its column ("ab"), never under a name already in use.
    QString build(const std::vector<QStringView> &cells);

    const QStringList &keys() const { return m_keys; }

private:
    void addKeyFor(qsizetype column);

    QStringList m_keys;
    QSet<QString> m_used;
    std::vector<QString> m_prefixes; // ,"name":" per column
};

// Appends `text` escaped for a JSON string body (see EscapeJsonString),
// without a copy when nothing in it needs an escape.
void AppendJsonStringBody(QString &out, QStringView text);

} // namespace zelmo::bulk
