#pragma once

#include "appcore/core/Variant.h"
#include "appcore/db/SqlFragment.h"
#include "entitylists/SLField.h"
#include "entitylists/SmartListCallbacks.h"

#include <QHash>
#include <QMap>
#include <QStringList>

namespace zelmo::entitylists
{

// What one list statement is built from.
struct SLStatementInput {
    QString maintable;  // M
    QString alias;      // A
    QString primarykey; // K
    QStringList fields; // the template's fields, in the order the server gave them
    // The main table's columns as the server names them: with the
    // catalogue's entries, what a template field may name.
    QStringList columns;
    const TSLTable *catalogue = nullptr;
    TAddFilterCallback addFilter;
    TAddFieldCallback addField;
    bool distinct = false;
    // Detail level: "ORDER BY A.<orderField>"; empty for none.
    QString orderField;
};

// The statement of a list: the keys chosen in the common table expression
// `myselect` (conditions and the joins they need), then the shown fields of
// those keys, computed columns joining their own common table expressions
// on `myselect`. The filter and field callbacks feed it through AddWhere,
// AddParam, AddWith, AddJoin (and AddMacro for key lists) while a build runs;
// every build starts from empty lists.
class TSLStatementBuilder
{
public:
    // A condition of both SELECTs; duplicates are kept.
    void AddWhere(const QString &s);
    // The value bound to `:s`; a later value replaces an earlier one.
    void AddParam(const QString &s, const Variant &value);
    // "name AS (SELECT ...)"; duplicates are kept.
    void AddWith(const QString &s);
    // A join of the outer SELECT, and with `AddToWith` of `myselect` too;
    // a text already there (case ignored) is not added again.
    void AddJoin(const QString &s, bool AddToWith = false);
    // Replaces `&name` in the statement: key lists (SqlFragment::integerList)
    // and fragments the program writes itself, never a user's value.
    void AddMacro(const QString &name, const db::SqlFragment &fragment);

    const QStringList &wherelist() const { return m_where; }
    const QStringList &withlist() const { return m_with; }
    const QStringList &joinlist() const { return m_join; }
    const QStringList &withjoinlist() const { return m_withJoin; }
    // Parameter values by name.
    const QMap<QString, Variant> &paramlist() const { return m_params; }
    const QHash<QString, db::SqlFragment> &macros() const { return m_macros; }
    // The select list of the last build.
    const QStringList &selectlist() const { return m_select; }
    // The template fields the last build left out: neither an entry of the
    // catalogue nor a column of the main table.
    const QStringList &skippedFields() const { return m_skipped; }

    void Clear();

    // Empties the lists, calls the filter callback, gathers the select list
    // and writes the statement, one CRLF-ended line per part. A template
    // field that is neither rewritten by the field callback, nor an entry of
    // the catalogue, nor a column of the main table is skipped (see
    // skippedFields()); no field's text goes into the statement as written.
    QString BuildStatement(const SLStatementInput &input);

    // The select-list entry of a field: the field callback's expression,
    // prefixed with "A." when it has no "."; else, for an entry of the
    // catalogue or a column of the main table, "A." and the column's name
    // quoted as an identifier. Empty for any other name.
    static QString fieldExpression(const SLStatementInput &input, TSLStatementBuilder &builder,
                                   const QString &field);

private:
    QStringList m_where;
    QStringList m_with;
    QStringList m_join;
    QStringList m_withJoin;
    QMap<QString, Variant> m_params;
    QHash<QString, db::SqlFragment> m_macros;
    QStringList m_select;
    QStringList m_skipped;
};

} // namespace zelmo::entitylists
