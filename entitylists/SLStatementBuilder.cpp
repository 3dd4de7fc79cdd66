#include "entitylists/SLStatementBuilder.h"

#include <QSet>

namespace zelmo::entitylists
{

namespace
{

const QString kCrLf = QStringLiteral("\r\n");
const QString kHighlight = QStringLiteral("List_Highlight1");

bool containsCaseBlind(const QStringList &list, const QString &s)
{
    return list.contains(s, Qt::CaseInsensitive);
}

// The column a field that no callback rewrote stands for: a column of the
// main table, its case ignored as the server ignores an unquoted name's, or
// else an entry of the catalogue; empty for neither.
QString columnOf(const SLStatementInput &input, const QString &field)
{
    for (const QString &column : input.columns) {
        if (column.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    if (input.catalogue && input.catalogue->find(field) != input.catalogue->end())
        return field;
    return QString();
}

// A column of the main table in the select list: the name quoted, so that
// it means that column and nothing more.
QString quotedColumn(const SLStatementInput &input, const QString &column)
{
    return input.alias + u'.' + db::SqlFragment::identifierPart(column).text();
}

// The field callback's expression for `name`, with "A." before it when it
// holds no "."; empty when the callback leaves the name alone.
QString rewritten(const SLStatementInput &input, TSLStatementBuilder &builder, const QString &name)
{
    QString expr = name;
    if (input.addField)
        input.addField(builder, expr);
    if (expr == name)
        return QString();
    return expr.contains(u'.') ? expr : input.alias + u'.' + expr;
}

} // namespace

void TSLStatementBuilder::AddWhere(const QString &s)
{
    m_where << s;
}

void TSLStatementBuilder::AddParam(const QString &s, const Variant &value)
{
    m_params.insert(s, value);
}

void TSLStatementBuilder::AddWith(const QString &s)
{
    m_with << s;
}

void TSLStatementBuilder::AddJoin(const QString &s, bool AddToWith)
{
    if (!containsCaseBlind(m_join, s))
        m_join << s;
    if (AddToWith && !containsCaseBlind(m_withJoin, s))
        m_withJoin << s;
}

void TSLStatementBuilder::AddMacro(const QString &name, const db::SqlFragment &fragment)
{
    m_macros.insert(name, fragment);
}

void TSLStatementBuilder::Clear()
{
    m_where.clear();
    m_with.clear();
    m_join.clear();
    m_withJoin.clear();
    m_params.clear();
    m_macros.clear();
    m_select.clear();
    m_skipped.clear();
}

QString TSLStatementBuilder::fieldExpression(const SLStatementInput &input, TSLStatementBuilder &builder,
                                             const QString &field)
{
    if (QString expr = rewritten(input, builder, field); !expr.isEmpty())
        return expr;
    const QString column = columnOf(input, field);
    return column.isEmpty() ? QString() : quotedColumn(input, column);
}

QString TSLStatementBuilder::BuildStatement(const SLStatementInput &input)
{
    Clear();
    if (input.addFilter)
        input.addFilter(*this);

    // Template fields first, in their order; names compared with case.
    QSet<QString> taken;
    for (const QString &name : input.fields) {
        if (taken.contains(name))
            continue;
        taken.insert(name);
        const QString expr = fieldExpression(input, *this, name);
        if (expr.isEmpty()) {
            m_skipped << name;
            continue;
        }
        m_select << expr;
        if (!input.catalogue)
            continue;
        const auto entry = input.catalogue->find(name);
        if (entry == input.catalogue->end())
            continue;
        const TSLField &f = entry->second;
        for (const QString &style : {f.disableline_fieldname, f.highlightline_fieldname,
                                     f.greyoutitem_fieldname, f.erroritem_fieldname}) {
            // Named by the catalogue itself: the callback's expression, or a column.
            if (!style.isEmpty()) {
                const QString expr = rewritten(input, *this, style);
                m_select << (expr.isEmpty() ? quotedColumn(input, style) : expr);
            }
        }
    }
    // Then what the catalogue always wants: the key at least.
    if (input.catalogue) {
        for (const auto &[name, f] : *input.catalogue) {
            if ((f.alwaysincluded || f.primarykey) && !taken.contains(name)) {
                taken.insert(name);
                m_select << fieldExpression(input, *this, name);
            }
        }
    }
    QString highlight = kHighlight;
    if (input.addField)
        input.addField(*this, highlight);
    if (highlight != kHighlight)
        m_select << highlight;

    const QString conditions = m_where.join(kCrLf + QStringLiteral("  AND "));
    const QString A = input.alias;
    const QString K = input.primarykey;
    // The template's main table is stored text too: it goes in quoted.
    const QString M = db::SqlFragment::identifierPart(input.maintable).text();
    QString sql;
    auto line = [&sql](const QString &text) { sql += text + kCrLf; };
    line(QStringLiteral("WITH myselect AS ("));
    line(QStringLiteral("  SELECT "));
    if (input.distinct)
        line(QStringLiteral("DISTINCT "));
    line(A + u'.' + K);
    line(QStringLiteral("  FROM ") + M + u' ' + A);
    for (const QString &join : m_withJoin)
        line(join);
    if (!m_where.isEmpty())
        line(QStringLiteral("  WHERE ") + conditions);
    line(QStringLiteral(") "));
    if (!m_with.isEmpty())
        line(QStringLiteral(", ") + m_with.join(QStringLiteral(", ")));
    line(QStringLiteral("SELECT "));
    if (input.distinct)
        line(QStringLiteral("DISTINCT "));
    line(m_select.join(QStringLiteral(", ")));
    line(QStringLiteral("FROM ") + M + u' ' + A);
    line(QStringLiteral("JOIN myselect ON myselect.") + K + u'=' + A + u'.' + K);
    for (const QString &join : m_join)
        line(join);
    if (!m_where.isEmpty())
        line(QStringLiteral("WHERE ") + conditions);
    if (!input.orderField.isEmpty())
        line(QStringLiteral("ORDER BY ") + A + u'.' + input.orderField);
    return sql;
}

} // namespace zelmo::entitylists
