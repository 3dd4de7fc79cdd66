#pragma once

#include "importengine/run/SalesRecordDeclaration.h"

namespace zelmo::importengine::test
{
using zelmo::importengine::SalesRecordDeclaration;
} // namespace zelmo::importengine::test
