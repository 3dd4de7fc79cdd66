/*
 * Builds the small table that several grid tests share. Those tests count on its values: two names
 * start with "alpha" in different case, three titles have an empty style, and Gamma's amount is
 * null. The caller owns the source and hands the grid a plain pointer.
 */
#pragma once

#include "appcore/data/MemoryRowSource.h"

#include <memory>

namespace zelmo::test
{

// Five titles: idtitre, nom, montant (an amount), style (a style name).
inline std::unique_ptr<MemoryRowSource> makeTitleRows()
{
    auto src = std::make_unique<MemoryRowSource>(QVector<FieldDef>{
        {QStringLiteral("idtitre"), Variant::Type::Integer, {}, true},
        {QStringLiteral("nom"), Variant::Type::Text},
        {QStringLiteral("montant"), Variant::Type::Currency, QStringLiteral("### ##0.00 €")},
        {QStringLiteral("style"), Variant::Type::Text},
    });
    // The parsed amount is dereferenced unchecked, so the text must be a valid number.
    auto money = [](const char *t) { return Variant(*Money::parse(t)); };
    src->setRows({
        {Variant(1), Variant("Alpha"), money("10.50"), Variant("")},
        {Variant(2), Variant("Beta"), money("20.25"), Variant("cxsGridError")},
        {Variant(3), Variant("alphabet"), money("1.00"), Variant("csGrise")},
        {Variant(4), Variant("Gamma"), Variant::null(), Variant("")},
        {Variant(5), Variant("Delta"), money("100"), Variant("")},
    });
    return src;
}

} // namespace zelmo::test
