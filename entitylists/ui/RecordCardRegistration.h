#pragma once

#include "appcore/ui/services/CardWindows.h"
#include "entitylists/ui/CardContext.h"

#include <functional>

namespace zelmo::entitylists
{

// Registers the openers of the subsystem's record cards (a record's key and
// a new record) for their key columns: idtitre (TFFicheTitre) and idsupport
// (TFFicheSupport). `context` and `area` are asked at each opening.
void registerRecordCards(std::function<CardContext()> context, ui::CardArea area);

} // namespace zelmo::entitylists
