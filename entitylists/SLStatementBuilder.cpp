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
}

QString TSLStatementBuilder::fieldExpression(const SLStatementInput &input, TSLStatementBuilder &builder,
                                             const QString &field)
{
    QString expr = field;
    if (input.addField)
        input.addField(builder, expr);
    if (!expr.contains(u'.'))
        expr = input.alias + u'.' + expr;
    return expr;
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
        m_select << fieldExpression(input, *this, name);
        if (!input.catalogue)
            continue;
        const auto entry = input.catalogue->find(name);
        if (entry == input.catalogue->end())
            continue;
        const TSLField &f = entry->second;
        for (const QString &style : {f.disableline_fieldname, f.highlightline_fieldname,
                                     f.greyoutitem_fieldname, f.erroritem_fieldname}) {
            if (!style.isEmpty())
                m_select << fieldExpression(input, *this, style);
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
    QString sql;
    auto line = [&sql](const QString &text) { sql += text + kCrLf; };
    line(QStringLiteral("WITH myselect AS ("));
    line(QStringLiteral("  SELECT "));
    if (input.distinct)
        line(QStringLiteral("DISTINCT "));
    line(A + u'.' + K);
    line(QStringLiteral("  FROM ") + input.maintable + u' ' + A);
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
    line(QStringLiteral("FROM ") + input.maintable + u' ' + A);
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
