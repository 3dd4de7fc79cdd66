#pragma once

#include "entitylists/SLField.h"

#include <QString>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_contrats
{
// The fields a template of the contrats lists may name (key `idcontrat`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_contrats

// The computed fields of the contrats lists (alias c); any other name stays a
// plain column of the main table.
class TSmartListHelper_Contrats
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
};

} // namespace zelmo::entitylists
