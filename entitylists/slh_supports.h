#pragma once

#include "entitylists/SLField.h"

#include <QString>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_supports
{
// The fields a template of the supports lists may name (key `idsupport`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_supports

// The computed fields of the supports lists (alias s); any other name stays a
// plain column of the main table.
class TSmartListHelper_Supports
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
};

} // namespace zelmo::entitylists
