#pragma once

#include "entitylists/SLField.h"

#include <QString>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_beneficiaires
{
// The fields a template of the beneficiaires lists may name (key `idbeneficiaire`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_beneficiaires

// The computed fields of the beneficiaires lists (alias b); any other name stays a
// plain column of the main table.
class TSmartListHelper_Beneficiaires
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
};

} // namespace zelmo::entitylists
