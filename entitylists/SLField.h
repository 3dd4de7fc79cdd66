#pragma once

#include <QString>

#include <map>
#include <memory>

namespace zelmo::entitylists
{

// One field of a list catalogue: the template field name (also its key in
// the catalogue), its captions in the current language, whether it is the
// main table's key or always selected, and the names of the Boolean result
// columns that style its row or its cell (empty for none).
struct TSLField {
    QString fieldname;
    QString descr_short;
    QString descr_long;
    bool primarykey = false;
    bool alwaysincluded = false;
    QString disableline_fieldname;
    QString highlightline_fieldname;
    QString greyoutitem_fieldname;
    QString erroritem_fieldname;

    static TSLField create(const QString &Afieldname, const QString &AShort, const QString &ALong,
                           bool IsPrimaryKey);
    static TSLField createFull(const QString &Afieldname, const QString &AShort, const QString &ALong,
                               const QString &ADisableLine_Fieldname, const QString &AHighlightLine_Fieldname,
                               const QString &Agreyoutitem_fieldname, const QString &Aerroritem_fieldname,
                               bool IsPrimaryKey, bool IsAlwaysIncluded);
};

// A field catalogue: field name -> descriptor; exactly one entry is the
// key. The order of a walk is the map's; no rule depends on it beyond the
// template's own order coming first.
using TSLTable = std::map<QString, TSLField>;
using TSLTablePtr = std::shared_ptr<const TSLTable>;

// Adds `field` under its own name.
void addSLField(TSLTable &table, const TSLField &field);

// Name of the first entry flagged as key; empty when there is none.
QString primaryKeyOf(const TSLTable &table);

// The catalogue of a list, made anew for the template editor.
using TSLTableCreatorCallback = TSLTablePtr (*)();

} // namespace zelmo::entitylists
