#pragma once

#include "entitylists/SLField.h"

#include <QString>

namespace zelmo::entitylists
{

class TSLStatementBuilder;

namespace slh_projets
{
// The fields a template of the projets lists may name (key `idprojet`),
// with their texts in the current language; a new catalogue at each call.
TSLTablePtr BuildSLTable();
} // namespace slh_projets

// The projects lists (alias s): every project field is a plain column.
class TSmartListHelper_Projets
{
public:
    static void AddFieldCallback(TSLStatementBuilder &Sender, QString &fieldname);
};

} // namespace zelmo::entitylists
