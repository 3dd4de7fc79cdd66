/*
 * Builds field descriptors and files them in a catalogue under their own fieldname, so that an
 * entry's key and name agree when added through addSLField.
 */
#include "entitylists/SLField.h"

namespace zelmo::entitylists
{

TSLField TSLField::create(const QString &Afieldname, const QString &AShort, const QString &ALong,
                          bool IsPrimaryKey)
{
    return createFull(Afieldname, AShort, ALong, QString(), QString(), QString(), QString(), IsPrimaryKey,
                      false);
}

TSLField TSLField::createFull(const QString &Afieldname, const QString &AShort, const QString &ALong,
                              const QString &ADisableLine_Fieldname, const QString &AHighlightLine_Fieldname,
                              const QString &Agreyoutitem_fieldname, const QString &Aerroritem_fieldname,
                              bool IsPrimaryKey, bool IsAlwaysIncluded)
{
    TSLField f;
    f.fieldname = Afieldname;
    f.descr_short = AShort;
    f.descr_long = ALong;
    f.disableline_fieldname = ADisableLine_Fieldname;
    f.highlightline_fieldname = AHighlightLine_Fieldname;
    f.greyoutitem_fieldname = Agreyoutitem_fieldname;
    f.erroritem_fieldname = Aerroritem_fieldname;
    f.primarykey = IsPrimaryKey;
    f.alwaysincluded = IsAlwaysIncluded;
    return f;
}

void addSLField(TSLTable &table, const TSLField &field)
{
    // A field added under a name already present replaces the earlier one.
    table.insert_or_assign(field.fieldname, field);
}

QString primaryKeyOf(const TSLTable &table)
{
    // Entries are walked in the order of their names: if "b" and then "a" were added, both flagged
    // as key, the result is "a".
    for (const auto &[name, field] : table) {
        if (field.primarykey)
            return name;
    }
    return QString();
}

} // namespace zelmo::entitylists
