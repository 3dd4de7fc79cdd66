#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

class TImpZoneField;

// When a zone starts a new record.
class TImpNewrecCondition
{
public:
    TImpZoneField *fField = nullptr;
    impNewrecConditionType fType = nrctAlways;
    QString fregex;
    int NthLineModulo = 0;
};

using TImpNewrecConditionList = TImpOwningList<TImpNewrecCondition>;

} // namespace zelmo::importengine
