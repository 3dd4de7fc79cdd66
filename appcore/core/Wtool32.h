#pragma once

// The shared utility routines of Zelmo and Borvik: one include for them all.
// They are free functions without state, touch neither the database nor the
// user interface, and link Qt Core only.

#include "appcore/core/FieldExtraction.h"
#include "appcore/core/LenientNumbers.h"
#include "appcore/core/MoneyRounding.h"
#include "appcore/core/PathRoutines.h"
#include "appcore/core/TextRoutines.h"
#include "appcore/core/TimeSpans.h"
