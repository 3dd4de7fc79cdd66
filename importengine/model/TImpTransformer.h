#pragma once

#include "importengine/model/ImportEnums.h"
#include "importengine/model/TImpOwningList.h"

#include <QString>

namespace zelmo::importengine
{

// A rule applied to each raw line before it is cut into values. It carries
// one effect: its action when Action is itaSkipLine, else AReplace when not
// empty, else AReplaceAll.
class TImpTransformer
{
public:
    impSectionType ASection = istHeadersOrBody;
    QString AFind; // a leading "!" negates it
    QString AReplace;
    QString AReplaceAll;
    impTransformerActions Action = itaNone;
};

using TImpTransformerList = TImpOwningList<TImpTransformer>;

} // namespace zelmo::importengine
