/*
 * Works out one column's total for a chosen summary kind. add() takes the values one by one and
 * keeps partial results; result() combines them without changing them, so it can be called between
 * additions. Two functions turn kinds into names and back.
 */
#include "appcore/data/Summary.h"

#include "appcore/data/VariantOrder.h"

namespace zelmo
{

QString summaryKindName(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::Sum:
        return QStringLiteral("sum");
    case SummaryKind::Count:
        return QStringLiteral("count");
    case SummaryKind::Min:
        return QStringLiteral("min");
    case SummaryKind::Max:
        return QStringLiteral("max");
    case SummaryKind::None:
        break;
    }
    return QStringLiteral("none");
}

// The comparison is exact, case included; an unknown name gives None.
SummaryKind summaryKindFromName(const QString &name)
{
    for (SummaryKind k : {SummaryKind::Sum, SummaryKind::Count, SummaryKind::Min, SummaryKind::Max}) {
        if (summaryKindName(k) == name)
            return k;
    }
    return SummaryKind::None;
}

void SummaryAccumulator::add(const Variant &value)
{
    if (value.isEmptyOrNull() || m_kind == SummaryKind::None)
        return;
    // Counted ahead of the switch: Count needs nothing more, and Min and Max see 1 for the first
    // value and take it without comparing it to the unset m_best.
    ++m_count;
    switch (m_kind) {
    case SummaryKind::Sum:
        switch (value.type()) {
        case Variant::Type::Integer:
        case Variant::Type::Int64:
            m_intSum += value.toInt64();
            break;
        case Variant::Type::Currency:
            m_hasMoney = true;
            m_moneySum += value.toMoney();
            break;
        default:
            m_hasFloat = true;
            m_floatSum += value.toDouble();
            break;
        }
        break;
    case SummaryKind::Min:
        if (m_count == 1 || compareVariants(value, m_best) < 0)
            m_best = value;
        break;
    case SummaryKind::Max:
        if (m_count == 1 || compareVariants(value, m_best) > 0)
            m_best = value;
        break;
    default:
        break;
    }
}

Variant SummaryAccumulator::result() const
{
    switch (m_kind) {
    case SummaryKind::Count:
        return Variant(m_count);
    case SummaryKind::Sum:
        if (m_count == 0)
            return Variant::null();
        // Integers, amounts and floats are summed apart and joined here, so their order of arrival
        // doesn't decide the type. Integer 2, amount 1.50 and float 0.5 give 0.5 + 1.5 + 2, the
        // float 4.0.
        if (m_hasFloat)
            return Variant(m_floatSum + m_moneySum.toDouble() + double(m_intSum));
        if (m_hasMoney)
            return Variant(m_moneySum + Money::fromUnits(m_intSum));
        return Variant(m_intSum);
    case SummaryKind::Min:
    case SummaryKind::Max:
        return m_count == 0 ? Variant::null() : m_best;
    case SummaryKind::None:
        break;
    }
    return Variant::null();
}

} // namespace zelmo
