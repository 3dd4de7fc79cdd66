#pragma once

#include "entitylists/SLField.h"

#include <QString>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_titres
{
// The fields a template of the titres lists may name (key `idtitre`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_titres

// The computed fields of the titres lists (alias t); any other name stays a
// plain column of the main table.
class TSmartListHelper_Titres
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
};

} // namespace zelmo::entitylists
