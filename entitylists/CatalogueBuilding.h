#pragma once

#include "entitylists/SLField.h"

#include <initializer_list>

namespace zelmo::entitylists
{
class TSLStatementBuilder;
}

namespace zelmo::entitylists
{

// A catalogue of `fields` for the caption unit `unit` ("slh_titres"), with
// `keyField` flagged as the key. Each field's short and long texts are the
// registered "@<unit>.<field>_short/_long" texts in the current language,
// else the shared "@GlobalResourceStrings." ones, else the field's name.
TSLTablePtr buildCatalogue(const char *unit, const char *keyField,
                           std::initializer_list<const char *> fields);

// A field a catalogue's callback computes: its select-list text, the join
// of the outer SELECT and the common table expression (nullptr for none).
struct ComputedField {
    const char *name;
    const char *select;
    const char *join;
    const char *with;
};

// The field callbacks' common step: when `fieldname` is one of `fields`
// (compared exactly, case and all) it becomes the select text and the join
// and common table expression go to `Sender`; true then. Any other name is
// left as it is.
bool rewriteComputedField(TSLStatementBuilder &Sender, QString &fieldname,
                          std::initializer_list<ComputedField> fields);

} // namespace zelmo::entitylists
