#pragma once

#include "entitylists/SLField.h"

#include <QString>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_ad
{
// The fields a template of the artists lists may name (key `idad`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_ad

// The computed fields of the artists lists (alias a); any other name stays a
// plain column of the main table.
class TSmartListHelper_Ad
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
};

} // namespace zelmo::entitylists
